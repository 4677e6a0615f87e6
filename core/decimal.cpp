#include "core/decimal.h"

#include <climits>
#include <cstddef>

namespace {

// The white space that strtol skips in the "C" locale.
bool IsSpace(char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r'; }

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// Reads blanks, a sign and digits from pos on; pos ends after the last digit taken (or where
// the text was before the sign when there are no digits). Returns whether any digit was read.
bool ReadNumber(std::string_view text, std::size_t& pos, int& value) {
    std::size_t at = pos;
    while (at < text.size() && IsSpace(text[at])) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    if (at >= text.size() || !IsDigit(text[at])) {
        value = 0;
        return false;
    }
    // The magnitude stops growing once it is past the int range, so it cannot overflow.
    constexpr long long kLimit = static_cast<long long>(INT_MAX) + 1;
    long long magnitude = 0;
    for (; at < text.size() && IsDigit(text[at]); ++at) {
        if (magnitude <= kLimit) magnitude = magnitude * 10 + (text[at] - '0');
    }
    const long long signedValue = negative ? -magnitude : magnitude;
    if (signedValue > INT_MAX) {
        value = INT_MAX;
    } else if (signedValue < INT_MIN) {
        value = INT_MIN;
    } else {
        value = static_cast<int>(signedValue);
    }
    pos = at;
    return true;
}

}  // namespace

int ParseDecimalInt(std::string_view text) {
    std::size_t pos = 0;
    int value = 0;
    ReadNumber(text, pos, value);
    return value;
}

bool ParseWholeDecimalInt(std::string_view text, int& value) {
    std::size_t pos = 0;
    int parsed = 0;
    if (!ReadNumber(text, pos, parsed)) return false;
    while (pos < text.size() && IsSpace(text[pos])) ++pos;
    if (pos != text.size()) return false;
    value = parsed;
    return true;
}
