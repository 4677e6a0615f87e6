#pragma once

#include <cstdint>

// The Interface Board's identity on USB: the one interface the application opens among the
// system's HID interfaces. The build reads the ids and the version from here to make the udev
// rule, the metainfo's hardware match and the capture program's manual page, so each keeps the
// form "kName = 0xHHHH" (the version "kBoardVersion = N").
inline constexpr std::uint16_t kBoardVendorId = 0x1A7E;
inline constexpr std::uint16_t kBoardProductId = 0x3620;
inline constexpr std::uint16_t kBoardVersion = 1;  // the device release (bcdDevice 0.01)
