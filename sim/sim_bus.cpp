#include "sim/sim_bus.h"

#include <utility>

namespace {

// An open handle on a simulated device: every call goes to the device, which answers as its
// firmware would.
class SimInterface : public HidInterface {
public:
    explicit SimInterface(std::shared_ptr<SimDevice> device) : m_device(std::move(device)) {}

    bool GetAttributes(HidAttributes& attributes) override {
        if (!m_device->AttributesReadable()) return false;
        attributes = m_device->Identity();
        return true;
    }
    int Read(unsigned char* buffer, int length, int timeoutMs) override {
        return m_device->HandleRead(buffer, length, timeoutMs);
    }
    int Write(const unsigned char* buffer, int length) override { return m_device->HandleWrite(buffer, length); }
    void DiscardQueuedReports() override { m_device->HandleDiscardQueued(); }

private:
    std::shared_ptr<SimDevice> m_device;
};

}  // namespace

SimDevice::SimDevice(HidAttributes identity) : m_identity(identity) {}

void SimDevice::SetOpenable(bool openable) {
    std::lock_guard lock(m_mutex);
    m_openable = openable;
}

void SimDevice::SetAttributesReadable(bool readable) {
    std::lock_guard lock(m_mutex);
    m_attributesReadable = readable;
}

void SimDevice::Unplug() {
    std::lock_guard lock(m_mutex);
    m_pluggedIn = false;
}

void SimDevice::PlugIn() {
    std::lock_guard lock(m_mutex);
    m_pluggedIn = true;
}

bool SimDevice::IsPluggedIn() const {
    std::lock_guard lock(m_mutex);
    return m_pluggedIn;
}

bool SimDevice::IsOpenable() const {
    std::lock_guard lock(m_mutex);
    return m_openable;
}

bool SimDevice::AttributesReadable() const {
    std::lock_guard lock(m_mutex);
    return m_attributesReadable;
}

// A device without firmware of its own never sends a report; its reads fail at once rather than
// after the time limit, which keeps tests that search past it fast.
int SimDevice::HandleRead(unsigned char*, int, int) {
    return IsPluggedIn() ? ERROR_TIMEOUT_CODE : ERROR_DEVICE_NOT_CONNECTED;
}

int SimDevice::HandleWrite(const unsigned char*, int) {
    return IsPluggedIn() ? ERROR_SUCCESS_CODE : ERROR_DEVICE_NOT_CONNECTED;
}

void SimBus::AddDevice(std::shared_ptr<SimDevice> device) {
    if (!device) return;
    std::lock_guard lock(m_mutex);
    m_devices.push_back(std::move(device));
}

std::unique_ptr<HidInterface> SimBus::OpenInterface(int index) {
    std::shared_ptr<SimDevice> device;
    {
        std::lock_guard lock(m_mutex);
        if (index < 0 || index >= static_cast<int>(m_devices.size())) return nullptr;
        device = m_devices[static_cast<size_t>(index)];
    }
    // An unplugged device has left the system's list: its index has no interface.
    if (!device->IsPluggedIn() || !device->IsOpenable()) return nullptr;
    device->HandleOpen();
    return std::make_unique<SimInterface>(std::move(device));
}

std::vector<HidAttributes> SimBus::ListInterfaces() {
    std::lock_guard lock(m_mutex);
    std::vector<HidAttributes> identities;
    for (const std::shared_ptr<SimDevice>& device : m_devices) {
        if (device->IsPluggedIn()) identities.push_back(device->Identity());
    }
    return identities;
}

int SimBus::DeviceCount() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_devices.size());
}
