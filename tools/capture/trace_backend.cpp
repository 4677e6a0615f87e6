/*
 * Wraps a HID back end so that the reports passing through it are also told to a sink as lines of
 * text. Each interface opened is wrapped in turn, and the wrapper hands back the inner results
 * unchanged. The sink is shared, so an interface may outlive the back end that opened it. It runs
 * on the thread that reads or writes, before the call returns, so a slow sink delays the
 * transfer's caller.
 */
#include "tools/capture/trace_backend.h"

#include <utility>

namespace {

// The bytes 0x0a 0xff give "0a ff"; a length of zero or less gives an empty text.
std::string Hex(const unsigned char* bytes, int length) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(static_cast<size_t>(length > 0 ? length : 0) * 3);
    for (int i = 0; i < length; ++i) {
        if (i > 0) text += ' ';
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return text;
}

class TracingInterface : public HidInterface {
public:
    TracingInterface(std::unique_ptr<HidInterface> inner, std::shared_ptr<TracingBackend::Sink> sink)
        : m_inner(std::move(inner)), m_sink(std::move(sink)) {}

    bool GetAttributes(HidAttributes& attributes) override { return m_inner->GetAttributes(attributes); }

    int Read(unsigned char* buffer, int length, int timeoutMs) override {
        const int result = m_inner->Read(buffer, length, timeoutMs);
        // The buffer is shown only after a successful read, and then over the whole length asked
        // for, as the result is a status and not a byte count.
        if (result == ERROR_SUCCESS_CODE) {
            (*m_sink)("in " + Hex(buffer, length));
        } else if (result != ERROR_TIMEOUT_CODE) {
            (*m_sink)("in error " + std::to_string(result));
        }
        return result;
    }

    int Write(const unsigned char* buffer, int length) override {
        const int result = m_inner->Write(buffer, length);
        // A failed write still shows its bytes, with the error code after them.
        const std::string failure = result == ERROR_SUCCESS_CODE ? "" : " error " + std::to_string(result);
        (*m_sink)("out " + Hex(buffer, length) + failure);
        return result;
    }

    void DiscardQueuedReports() override { m_inner->DiscardQueuedReports(); }

private:
    std::unique_ptr<HidInterface> m_inner;
    std::shared_ptr<TracingBackend::Sink> m_sink;
};

}  // namespace

TracingBackend::TracingBackend(std::shared_ptr<HidBackend> inner, Sink sink)
    : m_inner(std::move(inner)), m_sink(std::make_shared<Sink>(std::move(sink))) {}

std::unique_ptr<HidInterface> TracingBackend::OpenInterface(int index) {
    std::unique_ptr<HidInterface> inner = m_inner->OpenInterface(index);
    if (!inner) return nullptr;
    return std::make_unique<TracingInterface>(std::move(inner), m_sink);
}

std::vector<HidAttributes> TracingBackend::ListInterfaces() { return m_inner->ListInterfaces(); }
