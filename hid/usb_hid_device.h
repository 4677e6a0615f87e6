#pragma once

#include <memory>

#include "hid/hid_backend.h"

// The link to the Interface Board: finds it by identity, opens it and moves whole reports.
class UsbHidDevice {
public:
    // A read waits at most this long for an input report before it fails with ERROR_TIMEOUT_CODE;
    // well above a frame's time on the board at the usual settings, short enough that a board
    // that stops answering cannot hang the application.
    static constexpr int kReadTimeoutMs = 500;
    // Interfaces searched, by index.
    static constexpr int kMaxInterfaces = 100;

    explicit UsbHidDevice(std::shared_ptr<HidBackend> backend);
    ~UsbHidDevice();
    UsbHidDevice(const UsbHidDevice&) = delete;
    UsbHidDevice& operator=(const UsbHidDevice&) = delete;

    // Closes any open interface, then searches interfaces 0..99 for the first whose identity
    // matches every given value (null accepts any). True when the search stopped at a match or at
    // an interface whose attributes cannot be read (which counts as not found).
    bool Open(const int* vendorId, const int* productId, const int* version);
    bool IsConnected() const;
    int ReadReport(unsigned char* buffer, int length);
    // Waits at most timeoutMs (0: takes only a report already queued).
    int ReadReport(unsigned char* buffer, int length, int timeoutMs);
    int WriteReport(const unsigned char* buffer, int length);
    void Close();

private:
    std::shared_ptr<HidBackend> m_backend;
    std::unique_ptr<HidInterface> m_device;
    bool m_connected = false;
};
