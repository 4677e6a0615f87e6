#pragma once

#include <functional>
#include <memory>
#include <string>

#include "hid/hid_backend.h"

// A back end that passes everything to another one and tells of every report that goes through:
// each written report, each report read, and each transfer that failed (a read that only timed
// out is no event). The line is "out" or "in" and the report's bytes in hex, or "in error CODE".
class TracingBackend : public HidBackend {
public:
    using Sink = std::function<void(const std::string& line)>;

    TracingBackend(std::shared_ptr<HidBackend> inner, Sink sink);

    std::unique_ptr<HidInterface> OpenInterface(int index) override;
    std::vector<HidAttributes> ListInterfaces() override;

private:
    std::shared_ptr<HidBackend> m_inner;
    std::shared_ptr<Sink> m_sink;
};
