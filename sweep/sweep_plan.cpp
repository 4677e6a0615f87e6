/*
 * Turns the text of a --sweep option into ranges of register values, and those ranges into the
 * list of register sets they describe. ParseSweepRanges cuts the text at commas and hands the
 * items to ParseRange, which checks name, numbers and limits. It also refuses a repeated register
 * and too many combinations; SweepSettings checks neither itself. The switches tie a register to
 * its name, limits, field and effect on the signal, so a new register needs a case in them as well
 * as an entry in kSweepRegisters.
 */
#include "sweep/sweep_plan.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

std::string Upper(std::string_view text) {
    std::string upper(text);
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return upper;
}

// The whole text must be one number: for "12x" from_chars stops at the x, so ptr falls short of
// the end and the result is false. A leading space or plus sign is refused too. After a failure
// value may still have been overwritten.
bool ParseInt(std::string_view text, int& value) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// Empty parts are kept, so "1::2" gives three parts and an empty text gives one. The result
// therefore has at least one element, which ParseRange needs for numbers[0]. The parts are views
// into the caller's text and must not outlive it.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

bool ParseRange(std::string_view item, SweepRange& range, std::string& error) {
    const std::string quoted = "'" + std::string(item) + "'";
    const std::size_t equals = item.find('=');
    if (equals == std::string_view::npos) {
        error = "--sweep takes NAME=FROM:TO[:STEP] items separated by commas, not " + quoted;
        return false;
    }
    const std::string name = Upper(item.substr(0, equals));
    const auto known = std::find_if(std::begin(kSweepRegisters), std::end(kSweepRegisters),
                                    [&name](SweepRegister reg) { return name == SweepRegisterName(reg); });
    if (known == std::end(kSweepRegisters)) {
        error = "--sweep: unknown register " + quoted + " (SINF, SINA, PCO, DACREF, GCO, PWRI, WAITROW or WAITCOL)";
        return false;
    }
    range.reg = *known;
    const std::vector<std::string_view> numbers = Split(item.substr(equals + 1), ':');
    range.step = 1;
    // The number of parts picks the form: "5" means 5 to 5, "5:9" steps by 1, and "5:9:2" gives 5,
    // 7, 9. A fourth part is refused.
    bool parsed = numbers.size() <= 3 && ParseInt(numbers[0], range.from);
    range.to = range.from;
    if (parsed && numbers.size() >= 2) parsed = ParseInt(numbers[1], range.to);
    if (parsed && numbers.size() == 3) parsed = ParseInt(numbers[2], range.step);
    if (!parsed) {
        error = "--sweep: " + quoted + " is not NAME=FROM:TO[:STEP] with whole numbers";
        return false;
    }
    const ControlRange limits = SweepRegisterLimits(range.reg);
    // With from at least min, to at most max and from not above to, the values between them are
    // within the limits too. A step wider than the range passes and leaves the single value from.
    if (range.from < limits.min || range.to > limits.max || range.from > range.to || range.step < 1) {
        error = "--sweep: " + quoted + " must go up from " + std::to_string(limits.min) + " to at most " +
                std::to_string(limits.max) + " in steps of at least 1";
        return false;
    }
    return true;
}

}  // namespace

const char* SweepRegisterName(SweepRegister reg) {
    switch (reg) {
    case SweepRegister::SINF: return "SINF";
    case SweepRegister::SINA: return "SINA";
    case SweepRegister::PCO: return "PCO";
    case SweepRegister::DACREF: return "DACREF";
    case SweepRegister::GCO: return "GCO";
    case SweepRegister::PWRI: return "PWRI";
    case SweepRegister::WAITROW: return "WAITROW";
    case SweepRegister::WAITCOL: return "WAITCOL";
    }
    return "";
}

ControlRange SweepRegisterLimits(SweepRegister reg) {
    switch (reg) {
    case SweepRegister::SINF: return kSinfSlider;
    case SweepRegister::SINA: return kSinaSlider;
    case SweepRegister::PCO: return kPcoSlider;
    case SweepRegister::DACREF: return kDacrefSlider;
    case SweepRegister::GCO: return kGcoSlider;
    case SweepRegister::PWRI: return kPwriChoice;
    case SweepRegister::WAITROW:
    case SweepRegister::WAITCOL: return kWaitTimeField;
    }
    return {};
}

int& SweepField(RegisterSet& registers, SweepRegister reg) {
    switch (reg) {
    case SweepRegister::SINF: return registers.SINF;
    case SweepRegister::SINA: return registers.SINA;
    case SweepRegister::PCO: return registers.PCO;
    case SweepRegister::DACREF: return registers.DACREF;
    case SweepRegister::GCO: return registers.GCO;
    case SweepRegister::PWRI: return registers.PWRI;
    case SweepRegister::WAITROW: return registers.WAITROW;
    case SweepRegister::WAITCOL: return registers.WAITCOL;
    }
    return registers.SINF;
}

// The copy is not const, so the call picks the overload that returns a reference instead of
// calling itself. That keeps the mapping from register to field in one switch.
int SweepField(const RegisterSet& registers, SweepRegister reg) {
    RegisterSet copy = registers;
    return SweepField(copy, reg);
}

// The division rounds down, so to need not be reached: 0 to 10 in steps of 4 gives 10 / 4 + 1 = 3
// values, namely 0, 4 and 8.
std::size_t SweepRange::Count() const {
    if (to < from || step < 1) return 0;
    // Widened: the difference of two ints may not fit one.
    return static_cast<std::size_t>((static_cast<long long>(to) - from) / step + 1);
}

// On failure ranges may still hold the items read before the mistake, so it counts only when the
// result is true. A trailing comma leaves an empty item, which has no '=' and is refused.
bool ParseSweepRanges(std::string_view text, std::vector<SweepRange>& ranges, std::string& error) {
    ranges.clear();
    if (text.empty()) {
        error = "--sweep needs at least one NAME=FROM:TO[:STEP]";
        return false;
    }
    std::size_t steps = 1;
    for (const std::string_view item : Split(text, ',')) {
        SweepRange range;
        if (!ParseRange(item, range, error)) return false;
        for (const SweepRange& earlier : ranges) {
            if (earlier.reg == range.reg) {
                error = std::string("--sweep names ") + SweepRegisterName(range.reg) + " twice";
                return false;
            }
        }
        // Each count is at most 4096, so the product is checked before it can overflow.
        steps *= range.Count();
        if (steps > kMaxSweepSteps) {
            error = "--sweep would take more than " + std::to_string(kMaxSweepSteps) + " settings";
            return false;
        }
        ranges.push_back(range);
    }
    return true;
}

// Starts from base alone and multiplies the list once per range. SINF 1 to 2 followed by PCO 5 to
// 6 gives (1,5), (1,6), (2,5), (2,6). Without ranges the result is just base; a range whose Count
// is 0 empties it.
std::vector<RegisterSet> SweepSettings(const RegisterSet& base, const std::vector<SweepRange>& ranges) {
    std::vector<RegisterSet> settings{base};
    for (const SweepRange& range : ranges) {
        std::vector<RegisterSet> next;
        next.reserve(settings.size() * range.Count());
        for (const RegisterSet& earlier : settings) {
            for (std::size_t index = 0; index < range.Count(); ++index) {
                RegisterSet registers = earlier;
                // The index stays below Count, so the value never passes range.to.
                SweepField(registers, range.reg) = range.from + static_cast<int>(index) * range.step;
                next.push_back(registers);
            }
        }
        settings = std::move(next);
    }
    return settings;
}

bool ChangesSignal(SweepRegister reg) {
    switch (reg) {
    case SweepRegister::SINF:
    case SweepRegister::SINA:
    case SweepRegister::PCO:
    case SweepRegister::GCO:
        return true;
    case SweepRegister::DACREF:
    case SweepRegister::PWRI:
    case SweepRegister::WAITROW:
    case SweepRegister::WAITCOL:
        return false;
    }
    return true;
}

// The names follow the order of kSweepRegisters, not that of the ranges. A register held at one
// value is left out, as it doesn't differ between settings.
std::string SignalChangingRegisters(const std::vector<SweepRange>& ranges) {
    std::string names;
    for (const SweepRegister reg : kSweepRegisters) {
        const bool varied = std::any_of(ranges.begin(), ranges.end(), [reg](const SweepRange& range) {
            return range.reg == reg && range.Count() > 1;
        });
        if (!varied || !ChangesSignal(reg)) continue;
        if (!names.empty()) names += ", ";
        names += SweepRegisterName(reg);
    }
    return names;
}
