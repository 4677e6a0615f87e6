#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// Results of transport operations, as the Windows API numbers them: callers act only on
// ERROR_DEVICE_NOT_CONNECTED and treat every other non-zero code as a failed transfer.
inline constexpr int ERROR_SUCCESS_CODE = 0;
inline constexpr int ERROR_INVALID_HANDLE_CODE = 6;   // the transport is closed
inline constexpr int ERROR_GEN_FAILURE_CODE = 31;     // the transfer failed for another reason
inline constexpr int ERROR_DEVICE_NOT_CONNECTED = 1167;
inline constexpr int ERROR_TIMEOUT_CODE = 1460;       // no report arrived within the time limit

// Input reports the host queues for each reader of a HID interface (Linux hidraw); reports that
// arrive while it is full are lost.
inline constexpr int kHostQueueCapacity = 64;

// Identity of a HID interface.
struct HidAttributes {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t version = 0;
};

// One opened HID interface. Buffers hold a whole report: byte 0 the report id, then the data.
class HidInterface {
public:
    virtual ~HidInterface() = default;
    // False when the interface's attributes cannot be read.
    virtual bool GetAttributes(HidAttributes& attributes) = 0;
    // Waits at most timeoutMs for an input report; returns 0 or an error code.
    virtual int Read(unsigned char* buffer, int length, int timeoutMs) = 0;
    virtual int Write(const unsigned char* buffer, int length) = 0;
    // Drops input reports that arrived before now, so the next read gets a fresh one.
    virtual void DiscardQueuedReports() = 0;
};

// A way to reach HID interfaces: the system's (hidapi) or a simulated bus.
class HidBackend {
public:
    virtual ~HidBackend() = default;
    // Opens the HID interface with the given index in the system's list; null when there is no
    // interface at that index or it cannot be opened for reading and writing.
    virtual std::unique_ptr<HidInterface> OpenInterface(int index) = 0;
    // The identities of the interfaces the system lists, also of those this process may not open:
    // tells a board that is absent from one that is there but not accessible.
    virtual std::vector<HidAttributes> ListInterfaces() = 0;
};
