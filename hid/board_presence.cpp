/*
 * Sorts the listed interfaces that carry the board's USB id by version, without asking to open any
 * of them.
 */
#include "hid/board_presence.h"

#include "core/board_identity.h"

BoardPresence FindBoardPresence(HidBackend& backend) {
    BoardPresence presence;
    for (const HidAttributes& listed : backend.ListInterfaces()) {
        if (listed.vendorId != kBoardVendorId || listed.productId != kBoardProductId) continue;
        if (listed.version == kBoardVersion) {
            presence.listed = true;
        } else {
            // With several other versions listed, the last one stays.
            presence.otherVersion = listed.version;
        }
    }
    return presence;
}
