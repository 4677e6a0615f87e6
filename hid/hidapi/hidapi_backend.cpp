#include "hid/hidapi/hidapi_backend.h"

#include <hidapi.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/report.h"

namespace {

class HidapiInterface : public HidInterface {
public:
    HidapiInterface(hid_device* device, std::string path, HidAttributes attributes)
        : m_device(device), m_path(std::move(path)), m_attributes(attributes) {}
    ~HidapiInterface() override { hid_close(m_device); }
    HidapiInterface(const HidapiInterface&) = delete;
    HidapiInterface& operator=(const HidapiInterface&) = delete;

    bool GetAttributes(HidAttributes& attributes) override {
        attributes = m_attributes;
        return true;
    }

    int Read(unsigned char* buffer, int length, int timeoutMs) override {
        if (buffer == nullptr || length < 2) return ERROR_GEN_FAILURE_CODE;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
        // The board's reports are unnumbered: hidraw delivers the data alone, which go after
        // byte 0, the report id 0. A signal that interrupts the wait is no failure: the wait goes
        // on for the time left.
        for (int attempt = 0;; ++attempt) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            errno = 0;
            const int received = hid_read_timeout(m_device, buffer + 1, static_cast<size_t>(length - 1),
                                                  static_cast<int>(std::max<long long>(left.count(), 0)));
            if (received < 0 && errno == EINTR && attempt < kMaxInterruptedReads) continue;
            if (received == 0) return ERROR_TIMEOUT_CODE;
            if (received < 0) return FailureCode(errno);
            // A report is always whole; fewer bytes are a broken transfer, not a report.
            if (received < length - 1) return ERROR_GEN_FAILURE_CODE;
            buffer[0] = 0;
            return ERROR_SUCCESS_CODE;
        }
    }

    int Write(const unsigned char* buffer, int length) override {
        if (buffer == nullptr || length < 1) return ERROR_GEN_FAILURE_CODE;
        // hidapi takes byte 0 as the report id and, for id 0, sends only the data after it.
        errno = 0;
        if (hid_write(m_device, buffer, static_cast<size_t>(length)) >= 0) return ERROR_SUCCESS_CODE;
        return FailureCode(errno);
    }

    void DiscardQueuedReports() override {
        unsigned char scratch[kMaxReportBytes];
        // Bounded: the kernel queues at most kHostQueueCapacity reports per reader, and a board
        // that keeps sending must not hold the caller here.
        for (int read = 0; read < kMaxDiscardedReports; ++read) {
            if (hid_read_timeout(m_device, scratch, sizeof scratch, 0) <= 0) return;
        }
    }

private:
    static constexpr int kMaxReportBytes = kReportSize - 1;  // the data after the report id
    // Signals arriving faster than this are a storm, not an interrupted wait.
    static constexpr int kMaxInterruptedReads = 16;
    static constexpr int kMaxDiscardedReports = 4 * kHostQueueCapacity;

    // hidraw answers writes to an unplugged device with ENODEV; reads see a hang-up, after which
    // the device node is gone.
    int FailureCode(int error) const {
        struct stat node;
        if (error == ENODEV || stat(m_path.c_str(), &node) != 0) return ERROR_DEVICE_NOT_CONNECTED;
        return ERROR_GEN_FAILURE_CODE;
    }

    hid_device* m_device;
    std::string m_path;
    HidAttributes m_attributes;
};

class HidapiBackend : public HidBackend {
public:
    HidapiBackend() {
        static std::once_flag initialised;
        std::call_once(initialised, [] { hid_init(); });
    }

    std::vector<HidAttributes> ListInterfaces() override {
        // Listing reads the system's device information, not the device nodes: it needs no
        // permission on them.
        std::vector<HidAttributes> identities;
        for (const Listed& listed : ListSystem()) identities.push_back(listed.attributes);
        return identities;
    }

    std::unique_ptr<HidInterface> OpenInterface(int index) override {
        // A search walks the indexes from 0: the system's list is read once per search rather
        // than once per index.
        if (index == 0 || m_interfaces.empty()) m_interfaces = ListSystem();
        if (index < 0 || index >= static_cast<int>(m_interfaces.size())) return nullptr;
        const Listed& listed = m_interfaces[static_cast<size_t>(index)];
        hid_device* device = hid_open_path(listed.path.c_str());
        if (device == nullptr) return nullptr;
        return std::make_unique<HidapiInterface>(device, listed.path, listed.attributes);
    }

private:
    struct Listed {
        std::string path;
        HidAttributes attributes;
    };

    static std::vector<Listed> ListSystem() {
        std::vector<Listed> interfaces;
        hid_device_info* all = hid_enumerate(0, 0);
        for (const hid_device_info* entry = all; entry != nullptr; entry = entry->next) {
            if (entry->path == nullptr) continue;
            interfaces.push_back({entry->path, {entry->vendor_id, entry->product_id, entry->release_number}});
        }
        hid_free_enumeration(all);
        return interfaces;
    }

    std::vector<Listed> m_interfaces;
};

}  // namespace

std::shared_ptr<HidBackend> CreateHidapiBackend() { return std::make_shared<HidapiBackend>(); }
