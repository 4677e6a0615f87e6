#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "hid/hid_backend.h"

// One virtual HID device on the simulated bus. Derived classes give it behaviour (the Interface
// Board's firmware); the base answers reads with a timeout and accepts writes.
class SimDevice {
public:
    explicit SimDevice(HidAttributes identity);
    virtual ~SimDevice() = default;

    const HidAttributes& Identity() const { return m_identity; }

    // Test controls: an unopenable interface is skipped by the search; one whose attributes cannot
    // be read ends it; an unplugged device answers every read and write with
    // ERROR_DEVICE_NOT_CONNECTED and cannot be opened again until plugged back.
    void SetOpenable(bool openable);
    void SetAttributesReadable(bool readable);
    void Unplug();
    void PlugIn();
    bool IsPluggedIn() const;
    bool IsOpenable() const;
    bool AttributesReadable() const;

    // Called by an open handle; buffers are whole 65-byte reports.
    virtual int HandleRead(unsigned char* buffer, int length, int timeoutMs);
    virtual int HandleWrite(const unsigned char* buffer, int length);
    virtual void HandleOpen() {}
    virtual void HandleDiscardQueued() {}

protected:
    mutable std::mutex m_mutex;

private:
    HidAttributes m_identity;
    bool m_openable = true;
    bool m_attributesReadable = true;
    bool m_pluggedIn = true;
};

// A bus of virtual HID devices; the interface index is the position in the bus.
class SimBus : public HidBackend {
public:
    void AddDevice(std::shared_ptr<SimDevice> device);
    std::unique_ptr<HidInterface> OpenInterface(int index) override;
    // The devices plugged in, openable or not.
    std::vector<HidAttributes> ListInterfaces() override;
    int DeviceCount() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<SimDevice>> m_devices;
};
