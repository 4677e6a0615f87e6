#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/control_ranges.h"
#include "core/register_set.h"

// The registers a sweep may vary, with the names the command line and the results use.
enum class SweepRegister { SINF, SINA, PCO, DACREF, GCO, PWRI, WAITROW, WAITCOL };

inline constexpr SweepRegister kSweepRegisters[] = {SweepRegister::SINF,    SweepRegister::SINA, SweepRegister::PCO,
                                                    SweepRegister::DACREF,  SweepRegister::GCO,  SweepRegister::PWRI,
                                                    SweepRegister::WAITROW, SweepRegister::WAITCOL};

const char* SweepRegisterName(SweepRegister reg);
// The values the register may take: the control's range, 12 bits for the wait times.
ControlRange SweepRegisterLimits(SweepRegister reg);
int& SweepField(RegisterSet& registers, SweepRegister reg);
int SweepField(const RegisterSet& registers, SweepRegister reg);

// One register's values: from, from + step, ... up to to.
struct SweepRange {
    SweepRegister reg = SweepRegister::SINF;
    int from = 0;
    int to = 0;
    int step = 1;

    std::size_t Count() const;
    bool operator==(const SweepRange&) const = default;
};

// More settings than this is a mistake, not a sweep anybody waits for.
inline constexpr std::size_t kMaxSweepSteps = 100000;

// Reads "NAME=FROM:TO[:STEP],NAME=VALUE,..." (names as SweepRegisterName gives them, in any
// letter case; each at most once). On a mistake returns false with a message naming it.
bool ParseSweepRanges(std::string_view text, std::vector<SweepRange>& ranges, std::string& error);

// Every combination of the ranges' values on top of base, the first range varying slowest.
std::vector<RegisterSet> SweepSettings(const RegisterSet& base, const std::vector<SweepRange>& ranges);

// Whether the register changes the touch signal (the excitation's frequency, amplitude and phase,
// and the gain) rather than only the offset, the noise or the frame rate.
bool ChangesSignal(SweepRegister reg);
// The names of the ranges' registers that change the signal and take more than one value,
// separated by ", "; empty when none does.
std::string SignalChangingRegisters(const std::vector<SweepRange>& ranges);
