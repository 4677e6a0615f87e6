// The configuration encoder with any field values and any run value.
// Input: the sixteen register fields, then the run value (ints).
// Checks: every byte is the low 8 bits of its expression on the signed 32-bit fields, worked out
// here in 64-bit arithmetic (shifts left as multiplications); bytes 17..64 are zero.
#include <cstdint>

#include "core/report.h"
#include "fuzz_input.h"

namespace {

unsigned char Low8(std::int64_t value) { return static_cast<unsigned char>(value & 0xFF); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const RegisterSet r = input.Registers();
    const std::int64_t run = input.Int();

    OutputReport report;
    report.fill(0xA5);
    EncodeConfiguration(r, static_cast<int>(run), report);

    const std::int64_t waitCol = r.WAITCOL, waitRow = r.WAITROW, sinf = r.SINF, sina = r.SINA, pwri = r.PWRI,
                       gco = r.GCO, dacref = r.DACREF, pco = r.PCO;
    const unsigned char expected[17] = {
        0,
        2,
        Low8(waitCol >> 4),
        Low8((waitCol * 16) | (waitRow >> 8)),
        Low8(waitRow),
        3,
        Low8((sinf * 4) | (sina >> 4)),
        Low8((sina * 16) | (pwri * 8)),
        Low8((gco * 16) | dacref),
        4,
        0,
        Low8(pco >> 8),
        Low8(pco),
        1,
        Low8(std::int64_t{r.COLSTART} - 1),
        Low8(((std::int64_t{r.ROWSTART} - 1) * 16) | (std::int64_t{r.COLEND} - 1)),
        Low8(((std::int64_t{r.ROWEND} - 1) * 16) | run),
    };
    for (int i = 0; i < 17; ++i) FUZZ_CHECK(report[static_cast<std::size_t>(i)] == expected[i]);
    for (int i = 17; i < kReportSize; ++i) FUZZ_CHECK(report[static_cast<std::size_t>(i)] == 0);
    return 0;
}
