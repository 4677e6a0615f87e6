// Decimal parsing of any text.
// Input: the text itself.
// Checks: the value is the C library's strtoll of the text (which ends at a NUL byte) limited to
// the int range; the text counts as a whole integer exactly when strtoll took digits and only
// blanks follow them up to the end of the text.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/decimal.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    char* end = nullptr;
    errno = 0;
    const long long wide = std::strtoll(text.c_str(), &end, 10);
    const int expected = wide > INT_MAX ? INT_MAX : wide < INT_MIN ? INT_MIN : static_cast<int>(wide);
    FUZZ_CHECK(ParseDecimalInt(text) == expected);

    bool whole = end != text.c_str();
    for (std::size_t at = static_cast<std::size_t>(end - text.c_str()); whole && at < text.size(); ++at)
        whole = std::isspace(static_cast<unsigned char>(text[at])) != 0;
    int value = 12345;
    FUZZ_CHECK(ParseWholeDecimalInt(text, value) == whole);
    FUZZ_CHECK(value == (whole ? expected : 12345));
    return 0;
}
