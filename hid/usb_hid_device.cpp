/*
 * Holds at most one open interface: Open searches the backend for it, reads and writes pass
 * through to it, and Close releases it. Without one, transfers return ERROR_INVALID_HANDLE_CODE.
 */
#include "hid/usb_hid_device.h"

#include <algorithm>
#include <utility>

UsbHidDevice::UsbHidDevice(std::shared_ptr<HidBackend> backend) : m_backend(std::move(backend)) {}

UsbHidDevice::~UsbHidDevice() { Close(); }

bool UsbHidDevice::Open(const int* vendorId, const int* productId, const int* version) {
    Close();
    if (!m_backend) return false;
    for (int index = 0; index < kMaxInterfaces; ++index) {
        std::unique_ptr<HidInterface> candidate = m_backend->OpenInterface(index);
        if (!candidate) continue;  // no interface at this index, or not ours to open
        HidAttributes attributes;
        // m_connected stays false here, so true alone does not prove a device is open; callers
        // need IsConnected as well.
        if (!candidate->GetAttributes(attributes)) return true;  // ends the search: not found
        const bool matches = (vendorId == nullptr || *vendorId == static_cast<int>(attributes.vendorId)) &&
                             (productId == nullptr || *productId == static_cast<int>(attributes.productId)) &&
                             (version == nullptr || *version == static_cast<int>(attributes.version));
        // A rejected candidate is destroyed on leaving scope, before the next index is tried.
        if (!matches) continue;
        // Reports the board queued before this open are old: the first frame read must be current.
        candidate->DiscardQueuedReports();
        m_device = std::move(candidate);
        m_connected = true;
        return true;
    }
    return false;
}

// A failed transfer does not clear this: after an unplug it stays true until Close or the next
// Open.
bool UsbHidDevice::IsConnected() const { return m_connected; }

int UsbHidDevice::ReadReport(unsigned char* buffer, int length) { return ReadReport(buffer, length, kReadTimeoutMs); }

int UsbHidDevice::ReadReport(unsigned char* buffer, int length, int timeoutMs) {
    if (!m_device) return ERROR_INVALID_HANDLE_CODE;
    // A negative limit becomes 0, which does not wait.
    return m_device->Read(buffer, length, std::max(timeoutMs, 0));
}

int UsbHidDevice::WriteReport(const unsigned char* buffer, int length) {
    if (!m_device) return ERROR_INVALID_HANDLE_CODE;
    return m_device->Write(buffer, length);
}

void UsbHidDevice::Close() {
    m_device.reset();
    m_connected = false;
}
