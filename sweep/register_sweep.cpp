#include "sweep/register_sweep.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <tuple>

#include "core/cell_statistics.h"
#include "core/cell_range.h"
#include "core/frame_timing.h"

namespace {

using Kind = EngineEvent::Kind;

// How often the sweep looks at the engine's output when the engine runs on its own thread.
constexpr std::chrono::milliseconds kPollInterval{2};
// Cycles in a row without a frame that end the sweep: each waited the full read time limit.
constexpr std::uint64_t kNoFrameCyclesInARow = 3;
constexpr int kMaxValue = 1023;

CellRange ScanRangeOf(const RegisterSet& r) { return ScanCells(r.COLEND, r.ROWEND, r.COLSTART, r.ROWSTART); }

// The cells of the scan range that read 0 or 1023 in this frame are marked; true when there are any.
bool MarkSaturation(const ValueMatrix& raw, const CellRange& range, std::vector<bool>& saturated) {
    bool any = false;
    const int width = range.endCol - range.firstCol;
    for (int row = range.firstRow; row < range.endRow; ++row) {
        for (int col = range.firstCol; col < range.endCol; ++col) {
            const int value = raw[static_cast<size_t>(row)][static_cast<size_t>(col)];
            if (value <= 0 || value >= kMaxValue) {
                saturated[static_cast<size_t>((row - range.firstRow) * width + (col - range.firstCol))] = true;
                any = true;
            }
        }
    }
    return any;
}

// The ranking's order before ties: a better step comes first. Steps compare by SNR only with
// steps measured with as many frames: the peak-to-peak noise grows with the frames measured.
auto RankKey(const SweepStep& step) {
    return std::make_tuple(step.Eligible(), step.untouchedFrames, step.worstSnr, step.medianSnr, step.boardRate);
}

// Within a tie the faster board comes first.
auto TieKey(const SweepStep& step) { return std::make_tuple(step.boardRate, step.worstSnr, step.medianSnr); }

}  // namespace

const char* SweepEndName(SweepEnd end) {
    switch (end) {
    case SweepEnd::Complete: return "complete";
    case SweepEnd::Cancelled: return "cancelled";
    case SweepEnd::BoardLost: return "board-gone";
    case SweepEnd::NoFrames: return "no-frames";
    case SweepEnd::NoTouch: return "no-touch";
    }
    return "";
}

std::vector<std::size_t> SweepResult::Ranking() const {
    std::vector<std::size_t> order(steps.size());
    for (std::size_t index = 0; index < order.size(); ++index) order[index] = index;
    std::stable_sort(order.begin(), order.end(),
                     [this](std::size_t a, std::size_t b) { return RankKey(steps[a]) > RankKey(steps[b]); });
    // Each tie: the steps after a leader, measured alike, whose worst SNR is within its uncertainty.
    for (auto leader = order.begin(); leader != order.end();) {
        const SweepStep& first = steps[*leader];
        const auto end = std::find_if(leader + 1, order.end(), [&](std::size_t index) {
            const SweepStep& step = steps[index];
            return step.Eligible() != first.Eligible() || step.untouchedFrames != first.untouchedFrames ||
                   step.worstSnr <= first.worstSnr - first.snrUncertainty;
        });
        std::stable_sort(leader, end, [this](std::size_t a, std::size_t b) { return TieKey(steps[a]) > TieKey(steps[b]); });
        leader = end;
    }
    return order;
}

std::optional<std::size_t> SweepResult::Best() const {
    const std::vector<std::size_t> order = Ranking();
    if (order.empty() || !steps[order.front()].Eligible()) return std::nullopt;
    return order.front();
}

namespace {

SweepConfig Limited(SweepConfig config) {
    config.framesPerStep =
        std::clamp(config.framesPerStep, SweepConfig::kMinFramesPerStep, SweepConfig::kMaxFramesPerStep);
    config.settleFrames = std::min(config.settleFrames, SweepConfig::kMaxSettleFrames);
    return config;
}

const CellStatistics::Cell* CellAt(const std::vector<CellStatistics::Cell>& cells, int row, int col) {
    for (const CellStatistics::Cell& cell : cells) {
        if (cell.row == row && cell.col == col) return &cell;
    }
    return nullptr;
}

// The largest change of a cell's mean between two measurements of one setting.
double LargestChange(const std::vector<CellStatistics::Cell>& before, const std::vector<CellStatistics::Cell>& after) {
    double change = 0.0;
    for (std::size_t cell = 0; cell < before.size() && cell < after.size(); ++cell) {
        change = std::max(change, std::abs(before[cell].mean - after[cell].mean));
    }
    return change;
}

}  // namespace

RegisterSweep::RegisterSweep(MeasurementEngine& engine, EngineThreading threading, SweepConfig config, TouchSource* touch)
    : m_engine(engine), m_manual(threading == EngineThreading::Manual), m_config(Limited(config)), m_touch(touch),
      m_generation(config.generationsAfter) {}

void RegisterSweep::SetFramesPerStep(std::uint64_t frames) {
    m_config.framesPerStep = frames;
    m_config = Limited(m_config);
}

bool RegisterSweep::TakeOutputLostBoard() {
    if (m_config.outputTakenElsewhere) {
        m_engine.PeekSnapshot(m_snapshot);
        return !m_snapshot.connected;
    }
    m_engine.TakeOutput(m_events, m_snapshot);
    return std::any_of(m_events.begin(), m_events.end(), [](const EngineEvent& event) {
        return event.kind == Kind::Disconnected || event.kind == Kind::NotConnected;
    });
}

void RegisterSweep::Apply(const RegisterSet& registers) {
    // Stopped and started again, the engine drops what the board queued under the old settings.
    m_engine.Stop();
    m_engine.SetRegisters(registers, ++m_generation);
    m_engine.StartContinuous();
}

std::pair<int, int> RegisterSweep::HoldCell(const RegisterSet& registers) const {
    const CellRange range = ScanRangeOf(registers);
    if (m_config.holdRow >= range.firstRow && m_config.holdRow < range.endRow && m_config.holdCol >= range.firstCol &&
        m_config.holdCol < range.endCol) {
        return {m_config.holdRow, m_config.holdCol};
    }
    return {(range.firstRow + std::max(range.endRow - 1, range.firstRow)) / 2,
            (range.firstCol + std::max(range.endCol - 1, range.firstCol)) / 2};
}

double RegisterSweep::SecondsToMeasure(const RegisterSet& registers) const {
    const double rate = BoardFrameRate(registers);
    return rate > 0.0 ? static_cast<double>(m_config.settleFrames + m_config.framesPerStep) / rate : 0.0;
}

void RegisterSweep::Tell(SweepPhase::Pass pass, std::size_t done, std::size_t total, const RegisterSet& registers,
                         double secondsLeft) {
    if (!m_phaseListener) return;
    SweepPhase phase;
    phase.pass = pass;
    phase.done = done;
    phase.total = total;
    std::tie(phase.holdRow, phase.holdCol) = HoldCell(registers);
    phase.secondsLeft = secondsLeft;
    m_phaseListener(phase);
}

std::optional<SweepEnd> RegisterSweep::Ask(const TouchAsk& ask, const std::atomic<bool>* cancel) {
    ++m_touchAsks;
    if (m_touch != nullptr && m_touch->Touch(ask)) return std::nullopt;
    return cancel != nullptr && cancel->load() ? SweepEnd::Cancelled : SweepEnd::NoTouch;
}

std::optional<SweepEnd> RegisterSweep::Measure(const RegisterSet& registers, const std::atomic<bool>* cancel,
                                               Measurement& measurement, const std::optional<Watch>& watch) {
    Apply(registers);
    const CellRange range = ScanRangeOf(registers);
    CellStatistics statistics(registers);
    const int width = std::max(range.endCol - range.firstCol, 0);
    std::vector<bool> saturated(static_cast<size_t>(width * std::max(range.endRow - range.firstRow, 0)), false);
    std::uint64_t settled = 0;
    std::uint64_t taken = 0;
    std::uint64_t wanted = m_config.framesPerStep;
    std::uint64_t inBand = 0;
    EngineClock::time_point first{};
    EngineClock::time_point last{};
    // A frame each read time limit at the least, or the board is not sending.
    const auto limit = std::chrono::milliseconds(FrameReadTimeLimitMs(registers)) *
                       static_cast<long long>(m_config.settleFrames + m_config.framesPerStep + kNoFrameCyclesInARow);
    const auto deadline = EngineClock::now() + limit;
    // Cycles without a frame since the last frame of these settings (the engine merges the events
    // of such cycles when nobody looks in between, so they are counted from the snapshot).
    if (TakeOutputLostBoard()) return SweepEnd::BoardLost;
    std::uint64_t cyclesAtLastFrame = m_snapshot.losses.cyclesWithoutFrame;
    while (taken < wanted) {
        if (m_manual) m_engine.RunCycleNow();
        m_engine.TakeMeasuredFrames(m_frames);
        for (const MeasuredFrame& frame : m_frames) {
            // Frames measured before the change carry an older generation.
            if (taken >= wanted || frame.generation != m_generation) continue;
            cyclesAtLastFrame = frame.losses.cyclesWithoutFrame;
            if (settled < m_config.settleFrames) {
                ++settled;
                continue;
            }
            statistics.Add(frame.raw);
            const bool saturatedNow = MarkSaturation(frame.raw, range, saturated);
            if (watch) {
                const int value = frame.raw[static_cast<size_t>(watch->row)][static_cast<size_t>(watch->col)];
                if (value >= watch->low && value <= watch->high) ++inBand;
            }
            if (taken == 0) first = frame.readAt;
            last = frame.readAt;
            ++taken;
            if (saturatedNow && m_config.leaveSaturated) wanted = taken;
        }
        if (TakeOutputLostBoard()) return SweepEnd::BoardLost;
        const std::uint64_t cycles = m_snapshot.losses.cyclesWithoutFrame;
        if (cycles >= cyclesAtLastFrame + kNoFrameCyclesInARow) return SweepEnd::NoFrames;
        if (cancel != nullptr && cancel->load()) return SweepEnd::Cancelled;
        if (taken >= wanted) break;
        if (EngineClock::now() >= deadline) return SweepEnd::NoFrames;
        if (!m_manual) std::this_thread::sleep_for(kPollInterval);
    }
    measurement.cells = statistics.Cells();
    measurement.frames = taken;
    measurement.framesInBand = inBand;
    measurement.saturatedCells = static_cast<int>(std::count(saturated.begin(), saturated.end(), true));
    measurement.rate = taken > 1 && last > first
                           ? static_cast<double>(taken - 1) / std::chrono::duration<double>(last - first).count()
                           : 0.0;
    return std::nullopt;
}

namespace {

// The signal's SNR over the untouched cells' noise.
void WorkOutSnr(SweepStep& step, const std::vector<CellStatistics::Cell>& untouched) {
    std::vector<double> snrs;
    std::vector<double> peaks;
    step.worstSnr = 0.0;
    step.worstPeakToPeak = 0;
    step.largestDeviation = 0.0;
    for (const CellStatistics::Cell& cell : untouched) {
        const double snr = CellSnr(step.signal, cell.peakToPeak);
        if (snrs.empty() || snr < step.worstSnr) {
            step.worstSnr = snr;
            // Each end of the peak-to-peak range is rounded to a whole count.
            step.snrUncertainty = snr - step.signal / (std::max(cell.peakToPeak, 1) + 0.5);
            step.worstRow = cell.row;
            step.worstCol = cell.col;
        }
        snrs.push_back(snr);
        peaks.push_back(cell.peakToPeak);
        step.worstPeakToPeak = std::max(step.worstPeakToPeak, cell.peakToPeak);
        step.largestDeviation = std::max(step.largestDeviation, cell.standardDeviation);
    }
    step.medianSnr = MedianOf(snrs);
    step.medianPeakToPeak = MedianOf(peaks);
}

}  // namespace

std::optional<RegisterSweep::Watch> RegisterSweep::UntouchedBand(const RegisterSet& registers,
                                                                  const Measurement& untouched) const {
    const auto [row, col] = HoldCell(registers);
    const CellStatistics::Cell* held = CellAt(untouched.cells, row, col);
    if (held == nullptr) return std::nullopt;
    // Within the untouched noise: the finger is not there. A band that reaches an end of the
    // ADC's range cannot tell: the touch may read the same saturated value.
    const double noise = std::max(held->peakToPeak, 1);
    if (held->mean - noise <= 0 || held->mean + noise >= kMaxValue) return std::nullopt;
    return Watch{row, col, held->mean - noise, held->mean + noise};
}

std::optional<SweepEnd> RegisterSweep::MeasureTouched(SweepStep& step, const Measurement& untouched,
                                                      const std::atomic<bool>* cancel, bool& touchWentAway) {
    const std::optional<Watch> watch = UntouchedBand(step.registers, untouched);
    Measurement touched;
    if (const std::optional<SweepEnd> end = Measure(step.registers, cancel, touched, watch)) return end;
    touchWentAway = watch && touched.framesInBand > 0;
    step.touchedFrames = touched.frames;
    // Saturation untouched or touched counts alike; the step shows the larger count.
    step.saturatedCells = std::max(untouched.saturatedCells, touched.saturatedCells);
    step.signal = 0.0;
    for (std::size_t cell = 0; cell < touched.cells.size() && cell < untouched.cells.size(); ++cell) {
        step.signal = std::max(step.signal, std::abs(untouched.cells[cell].mean - touched.cells[cell].mean));
    }
    WorkOutSnr(step, untouched.cells);
    return std::nullopt;
}

std::optional<SweepEnd> RegisterSweep::TouchStillThere(const RegisterSet& registers, const Measurement& untouched,
                                                       const std::atomic<bool>* cancel, bool& stillThere) {
    stillThere = false;
    const std::optional<Watch> band = UntouchedBand(registers, untouched);
    if (!band) return std::nullopt;
    Measurement check;
    if (const std::optional<SweepEnd> end = Measure(registers, cancel, check, band)) return end;
    stillThere = check.frames > 0 && check.framesInBand == 0;
    return std::nullopt;
}

SweepResult RegisterSweep::Run(const std::vector<RegisterSet>& settings, const std::atomic<bool>* cancel,
                               const SweepProgress& progress) {
    SweepResult result;
    result.plannedSteps = settings.size();
    const auto finish = [&](std::optional<SweepEnd> end) {
        if (end) result.end = *end;
        m_engine.Stop();
        return result;
    };
    const bool touching = !m_config.signalDelta;
    // The untouched pass. Without a touch, a setting is done here.
    std::vector<SweepStep> steps;
    std::vector<Measurement> untouched;
    for (std::size_t index = 0; index < settings.size(); ++index) {
        Tell(SweepPhase::Pass::Untouched, index, settings.size(), settings[index], 0.0);
        SweepStep step;
        step.registers = settings[index];
        step.boardRate = BoardFrameRate(step.registers);
        step.meetsRate = step.boardRate >= m_config.minRate;
        Measurement measurement;
        // Without their touched pass the settings measured so far have no signal: none is kept.
        if (const std::optional<SweepEnd> end = Measure(step.registers, cancel, measurement)) return finish(end);
        step.untouchedFrames = measurement.frames;
        step.measuredRate = measurement.rate;
        step.saturatedCells = measurement.saturatedCells;
        if (!touching) {
            step.signal = *m_config.signalDelta;
            WorkOutSnr(step, measurement.cells);
            result.steps.push_back(step);
            if (progress) progress(result.steps.size(), settings.size(), result.steps.back());
        } else {
            steps.push_back(step);
        }
        untouched.push_back(std::move(measurement));
    }
    if (settings.empty()) return finish(std::nullopt);

    if (touching) {
        // The touched pass: one hold for every setting. A setting whose touched cell read within its
        // untouched noise is measured again after asking again; a second time, it lost its touch.
        std::vector<double> seconds(settings.size());
        double secondsLeft = 0.0;
        for (std::size_t index = 0; index < settings.size(); ++index) {
            seconds[index] = SecondsToMeasure(settings[index]);
            secondsLeft += seconds[index];
        }
        TouchAsk ask;
        std::tie(ask.row, ask.col) = HoldCell(settings.front());
        ask.holdSeconds = secondsLeft;
        if (const std::optional<SweepEnd> end = Ask(ask, cancel)) return finish(end);
        // An early end keeps the settings measured both ways, without their drift.
        const auto keepMeasured = [&](std::size_t count, SweepEnd end) {
            result.steps.assign(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(count));
            return finish(end);
        };
        const auto endWithoutTouch = [&](std::size_t count, SweepEnd end) {
            // Nobody holds a finger for a sweep that ended.
            if (end != SweepEnd::Cancelled) Ask({.down = false}, cancel);
            return keepMeasured(count, end);
        };
        std::size_t index = 0;
        bool askedAgain = false;  // for the setting at index
        // A setting with a weak signal reads within its untouched noise even under the finger. The
        // setting whose touch read clearest so far, measured again, tells whether the finger is
        // still there; before one read clear, such settings wait for the first that does.
        std::optional<std::size_t> clearest;
        double clearestMargin = 0.0;
        std::vector<std::size_t> unconfirmed;
        while (index < settings.size()) {
            // A setting left at its first saturating frame cannot win: it is not measured touched.
            if (m_config.leaveSaturated && steps[index].saturatedCells > 0) {
                secondsLeft = std::max(secondsLeft - seconds[index], 0.0);
                ++index;
                if (progress) progress(index, settings.size(), steps[index - 1]);
                continue;
            }
            Tell(SweepPhase::Pass::Touched, index, settings.size(), settings[index], secondsLeft);
            bool wentAway = false;
            if (const std::optional<SweepEnd> end = MeasureTouched(steps[index], untouched[index], cancel, wentAway)) {
                return endWithoutTouch(index, *end);
            }
            if (!wentAway) {
                unconfirmed.clear();
                if (const std::optional<Watch> band = UntouchedBand(settings[index], untouched[index])) {
                    const double margin = steps[index].signal / (band->high - band->low);
                    if (!clearest || margin > clearestMargin) {
                        clearest = index;
                        clearestMargin = margin;
                    }
                }
            } else if (!askedAgain && !clearest) {
                unconfirmed.push_back(index);
                wentAway = false;
            } else if (!askedAgain) {
                bool stillThere = false;
                if (const std::optional<SweepEnd> end =
                        TouchStillThere(settings[*clearest], untouched[*clearest], cancel, stillThere)) {
                    return endWithoutTouch(index, *end);
                }
                if (!stillThere) {
                    TouchAsk again;
                    again.again = true;
                    std::tie(again.row, again.col) = HoldCell(settings[index]);
                    again.holdSeconds = secondsLeft;
                    if (const std::optional<SweepEnd> end = Ask(again, cancel)) return keepMeasured(index, *end);
                    askedAgain = true;
                    continue;
                }
                wentAway = false;
            }
            steps[index].touchLost = wentAway;
            secondsLeft = std::max(secondsLeft - seconds[index], 0.0);
            askedAgain = false;
            ++index;
            if (progress) progress(index, settings.size(), steps[index - 1]);
        }
        // No setting read clear of its noise after those: the finger is asked for once more and
        // they are measured again.
        if (!unconfirmed.empty()) {
            TouchAsk again;
            again.again = true;
            std::tie(again.row, again.col) = HoldCell(settings[unconfirmed.front()]);
            for (const std::size_t setting : unconfirmed) again.holdSeconds += seconds[setting];
            if (const std::optional<SweepEnd> end = Ask(again, cancel)) return keepMeasured(index, *end);
            for (const std::size_t setting : unconfirmed) {
                Tell(SweepPhase::Pass::Touched, setting, settings.size(), settings[setting], 0.0);
                bool wentAway = false;
                if (const std::optional<SweepEnd> end =
                        MeasureTouched(steps[setting], untouched[setting], cancel, wentAway)) {
                    return endWithoutTouch(index, *end);
                }
                steps[setting].touchLost = wentAway;
            }
        }
        if (const std::optional<SweepEnd> end = Ask({.down = false}, cancel)) return keepMeasured(index, *end);
    }

    // The drift: the first setting untouched again, after the touch.
    Tell(SweepPhase::Pass::DriftCheck, 0, 1, settings.front(), 0.0);
    Measurement again;
    if (const std::optional<SweepEnd> end = Measure(settings.front(), cancel, again)) {
        // Measured whole but for the drift: the settings are kept, unmarked.
        if (touching) result.steps = std::move(steps);
        return finish(*end);
    }
    const double drift = LargestChange(untouched.front().cells, again.cells);
    std::vector<SweepStep>& done = touching ? steps : result.steps;
    const double signal = done.empty() ? 0.0 : done.front().signal;
    for (SweepStep& step : done) {
        step.drift = drift;
        step.drifted = drift > SweepConfig::kDriftFraction * signal;
    }
    if (touching) result.steps = std::move(steps);
    return finish(std::nullopt);
}

std::vector<AutoTuneStage> AutoTuneStages(const RegisterSet& best, std::uint64_t framesPerStep) {
    const int pco = std::clamp(best.PCO, kPcoSlider.min, kPcoSlider.max);
    const int pcoFrom = std::max(pco - 96, kPcoSlider.min);
    const int pcoTo = std::min(pco + 96, kPcoSlider.max);
    // The coarse stage only needs to tell a good region from a poor one.
    const std::uint64_t coarse = std::max<std::uint64_t>(framesPerStep / 4, 1);
    const std::uint64_t fine = std::max<std::uint64_t>(framesPerStep / 2, 1);
    return {
        {{{SweepRegister::SINF, 0, 7, 1}, {SweepRegister::PCO, 0, 1024, 128}}, coarse},
        {{{SweepRegister::PCO, pcoFrom, pcoTo, 16}}, fine, 2},
        // The drive before the gain: more drive is more signal for the same noise.
        {{{SweepRegister::SINA, 15, 63, 16}, {SweepRegister::DACREF, 0, 15, 5}}, fine},
        {{{SweepRegister::GCO, 0, 7, 1}, {SweepRegister::DACREF, 0, 15, 5}}, fine},
        // Together: the low-current front end is quieter but needs the longer waits.
        {{{SweepRegister::PWRI, 0, 1, 1}, {SweepRegister::WAITCOL, 1, 12, 1}}, fine},
        {{{SweepRegister::WAITROW, 0, 4, 1}}, fine},
        // The gain again, near the best, now that the front end settles as it will: its noise
        // grows with the gain.
        {{{SweepRegister::GCO, std::max(best.GCO - 2, kGcoSlider.min), std::min(best.GCO + 2, kGcoSlider.max), 1},
          {SweepRegister::DACREF, 0, 15, 5}},
         fine},
    };
}

AutoTuneResult AutoTune(RegisterSweep& sweep, const RegisterSet& start, const std::atomic<bool>* cancel,
                        const SweepProgress& progress) {
    AutoTuneResult tune;
    const SweepConfig asked = sweep.Config();
    RegisterSet best = start;
    // Measures the settings as the given stage (1-based); false when the sweep ended early.
    const auto measure = [&](const std::vector<RegisterSet>& settings, std::size_t stage) {
        const std::size_t before = tune.sweep.steps.size();
        const SweepResult part = sweep.Run(settings, cancel, [&](std::size_t done, std::size_t, const SweepStep& last) {
            if (progress) progress(before + done, before + settings.size(), last);
        });
        tune.sweep.plannedSteps = before + settings.size();
        tune.sweep.steps.insert(tune.sweep.steps.end(), part.steps.begin(), part.steps.end());
        tune.stageOf.insert(tune.stageOf.end(), part.steps.size(), stage);
        tune.sweep.end = part.end;
        return !part.EndedEarly();
    };
    sweep.SetLeaveSaturated(true);
    bool complete = true;
    for (std::size_t stage = 0; complete && stage + 1 < kAutoTuneStages; ++stage) {
        const std::size_t frequencies = AutoTuneStages(best, asked.framesPerStep)[stage].frequencies;
        // The best setting of each frequency, the best first.
        std::vector<RegisterSet> bases{best};
        for (const std::size_t index : tune.sweep.Ranking()) {
            if (bases.size() >= frequencies) break;
            const RegisterSet& registers = tune.sweep.steps[index].registers;
            const bool known = std::any_of(bases.begin(), bases.end(),
                                           [&registers](const RegisterSet& base) { return base.SINF == registers.SINF; });
            if (!known) bases.push_back(registers);
        }
        std::vector<RegisterSet> fresh;
        std::uint64_t frames = 0;
        for (const RegisterSet& base : bases) {
            // Each stage's ranges depend on the best setting so far.
            const AutoTuneStage plan = AutoTuneStages(base, asked.framesPerStep)[stage];
            frames = plan.framesPerStep;
            for (const RegisterSet& registers : SweepSettings(base, plan.ranges)) {
                const auto same = [&registers](const RegisterSet& other) { return other == registers; };
                const bool measured = std::any_of(tune.sweep.steps.begin(), tune.sweep.steps.end(),
                                                  [&same](const SweepStep& step) { return same(step.registers); });
                // Slower than the least rate it cannot win, unless the setting it varies is too.
                const bool tooSlow = BoardFrameRate(registers) < asked.minRate && BoardFrameRate(base) >= asked.minRate;
                if (!measured && !tooSlow && std::none_of(fresh.begin(), fresh.end(), same)) fresh.push_back(registers);
            }
        }
        sweep.SetFramesPerStep(frames);
        complete = measure(fresh, stage + 1);
        // Until a setting qualifies, the most promising one leads the search on.
        const std::vector<std::size_t> ranking = tune.sweep.Ranking();
        if (!ranking.empty()) best = tune.sweep.steps[ranking.front()].registers;
    }
    if (complete) {
        // The best few again, with more frames: near-equal settings are told apart, or found tied.
        std::vector<RegisterSet> candidates;
        for (const std::size_t index : tune.sweep.Ranking()) {
            if (candidates.size() == kAutoTuneCandidates || !tune.sweep.steps[index].Eligible()) break;
            candidates.push_back(tune.sweep.steps[index].registers);
        }
        sweep.SetFramesPerStep(asked.framesPerStep * kAutoTuneFinalFrameFactor);
        const std::size_t first = tune.sweep.steps.size();
        if (measure(candidates, kAutoTuneStages)) {
            // Measured with the most frames, the candidates rank first.
            const std::optional<std::size_t> found = tune.sweep.Best();
            if (found && *found >= first) tune.best = found;
        }
    }
    sweep.SetFramesPerStep(asked.framesPerStep);
    sweep.SetLeaveSaturated(asked.leaveSaturated);
    return tune;
}
