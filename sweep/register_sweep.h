#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "core/cell_statistics.h"
#include "core/register_set.h"
#include "engine/measurement_engine.h"
#include "sweep/sweep_plan.h"

// What the sweep asks of the touch: down on a cell and held for about holdSeconds, or lifted.
// again: the touch went away during the touched pass and is asked for once more.
struct TouchAsk {
    bool down = true;
    bool again = false;
    int row = 4;  // 0..9, as the windows number the cells
    int col = 4;
    double holdSeconds = 0.0;
};

// How the sweep gets its touch for the signal: a finger the simulated board holds, or a person
// asked to touch and hold a real board.
class TouchSource {
public:
    virtual ~TouchSource() = default;
    // Puts the touch down or lifts it, as asked; returns when that is done. False: the touch will
    // not come (the user cancelled, did not answer in time, or nobody is left to answer).
    virtual bool Touch(const TouchAsk& ask) = 0;
};

// Where the sweep is: which pass, how far, and while the finger is held, the cell and the time left.
struct SweepPhase {
    enum class Pass { Untouched, Touched, DriftCheck };
    Pass pass = Pass::Untouched;
    std::size_t done = 0;   // settings measured in this pass
    std::size_t total = 0;  // ... of how many
    int holdRow = 4;
    int holdCol = 4;
    double secondsLeft = 0.0;  // of the hold, from the board's frame rate (touched pass only)
};
using SweepPhaseListener = std::function<void(const SweepPhase&)>;

struct SweepConfig {
    // The frames per setting and settling frames the sweep takes: the command line and the
    // Auto-tune window accept the same. One frame has no peak-to-peak noise to rank by.
    static constexpr std::uint64_t kMinFramesPerStep = 2;
    static constexpr std::uint64_t kMaxFramesPerStep = 1000000;
    static constexpr std::uint64_t kMaxSettleFrames = 10000;
    static constexpr double kMaxMinRate = 1e6;  // frames per second
    // A change of the first setting's untouched mean over a pass larger than this fraction of its
    // signal marks the pass's settings as drifted.
    static constexpr double kDriftFraction = 0.1;

    std::uint64_t framesPerStep = 64;  // untouched frames, and as many touched ones
    // Frames dropped after each change of the settings or of the touch: measured, or on the way,
    // before the change took effect.
    std::uint64_t settleFrames = 3;
    double minRate = 0.0;              // least board frame rate, frames per second
    std::optional<double> signalDelta;  // a given signal in counts instead of a touch
    // The cell the touch is asked for, 0..9 as the windows number them; outside the scan range the
    // range's middle cell is asked for instead.
    int holdRow = 4;
    int holdCol = 4;
    // The application's window takes the engine's events and snapshots for its display: the sweep
    // then only looks at the snapshot to learn of a lost board or missing frames.
    bool outputTakenElsewhere = false;
    // The sweep numbers its settings' generations after this one, so that the engine's owner can
    // tell them from its own (LastGeneration says where the sweep ended).
    std::uint64_t generationsAfter = 0;
    // A setting whose values saturate is left after its first frame that does (untouched or
    // touched): it cannot win, and the frames it would take are saved.
    bool leaveSaturated = false;
};

// The definitions the results are stated with.
inline constexpr const char* kSweepSignalDefinition =
    "the touch signal: the largest difference, over the cells of the scan range, between a cell's mean "
    "raw value untouched and touched (or the signal delta given)";
inline constexpr const char* kSweepSnrDefinition = kCellSnrDefinition;
inline constexpr const char* kSweepRateDefinition =
    "the board's frame rate: its scan time (WAITROW before each row, WAITCOL before each cell, 10 us "
    "steps) plus 1 ms for each report of a frame";
inline constexpr const char* kSweepSaturationDefinition =
    "the cells of the scan range that read 0 or 1023 (the ends of the ADC's range), untouched or touched";
inline constexpr const char* kSweepUncertaintyDefinition =
    "the worst cell's SNR's uncertainty: how much it falls with half a count more of peak-to-peak noise "
    "(each end of the range is rounded to a whole count)";
inline constexpr const char* kSweepRankDefinition =
    "the settings ranked by the worst cell's SNR, those that meet the least frame rate, do not "
    "saturate and kept the touch first, then those measured with more frames (measured again); worst "
    "SNRs closer than the better one's uncertainty are ties, the faster frame rate first";
inline constexpr const char* kSweepOrderDefinition =
    "every setting untouched first, then all of them touched in one hold of the finger, then the first "
    "setting untouched again for the drift";
inline constexpr const char* kSweepDriftDefinition =
    "the largest change of a cell's untouched mean between the first setting's measurement before the "
    "touch and again after the lift; drifted when larger than 10 % of that setting's signal";
inline constexpr const char* kSweepTouchLostDefinition =
    "the touched cell read within its untouched noise (mean plus or minus the peak-to-peak) in a touched "
    "frame, and so did the setting whose touch read clearest so far when measured again (else the signal "
    "is only weak): measured again after asking again; lost when it did so again";

// What one setting measured.
struct SweepStep {
    RegisterSet registers;
    std::uint64_t untouchedFrames = 0;
    std::uint64_t touchedFrames = 0;
    double signal = 0.0;
    double worstSnr = 0.0;
    double snrUncertainty = 0.0;  // kSweepUncertaintyDefinition
    double medianSnr = 0.0;
    int worstRow = 0;  // the cell of the worst SNR (0-based)
    int worstCol = 0;
    int worstPeakToPeak = 0;
    double medianPeakToPeak = 0.0;
    double largestDeviation = 0.0;  // the largest standard deviation of a cell
    double boardRate = 0.0;         // frames per second the board delivers at these settings
    double measuredRate = 0.0;      // frames per second from the frames' read times; 0 when unknown
    int saturatedCells = 0;
    bool meetsRate = false;
    double drift = 0.0;     // of the pass the setting was measured in (kSweepDriftDefinition)
    bool drifted = false;
    bool touchLost = false;  // the touch went away twice: no signal to rank by

    // Meets the least frame rate, does not saturate, and kept the touch.
    bool Eligible() const { return meetsRate && saturatedCells == 0 && !touchLost; }
};

enum class SweepEnd {
    Complete,
    Cancelled,  // by the caller
    BoardLost,
    NoFrames,   // the board sent no frame within the read time limit, again and again
    NoTouch,    // a touch or a lift asked for did not come: no answer in time, or nobody to answer
};

// "complete", "cancelled", "board-gone", "no-frames", "no-touch"
const char* SweepEndName(SweepEnd end);

struct SweepResult {
    std::vector<SweepStep> steps;  // in the order measured; a step cut short is not among them
    std::size_t plannedSteps = 0;
    SweepEnd end = SweepEnd::Complete;

    bool EndedEarly() const { return end != SweepEnd::Complete; }
    // The steps' indices, best first (kSweepRankDefinition): eligible ones, those measured with
    // more frames first, by worst SNR, ties within the uncertainty by board rate (then worst and
    // median SNR); then the others the same way.
    std::vector<std::size_t> Ranking() const;
    // The best eligible step, if any.
    std::optional<std::size_t> Best() const;
};

// Steps done, of how many, and the step just measured.
using SweepProgress = std::function<void(std::size_t done, std::size_t total, const SweepStep& last)>;

// Measures settings on a connected engine that keeps every frame (FrameKeeping::EveryFrame), in
// the order a person at a kit can follow (kSweepOrderDefinition): every setting untouched, then
// one ask to touch and hold while all of them are measured touched, one ask to lift, and the
// first setting untouched again for the drift. A touched setting whose touched cell reads within
// its untouched noise is measured again after asking again, unless the clearest touch so far,
// measured again, shows the finger still there (kSweepTouchLostDefinition). Each measurement: stop, apply the
// settings, measure again, drop the settling frames, take the frames. Every wait has a time limit;
// cancel ends the sweep within a poll interval.
class RegisterSweep {
public:
    // With EngineThreading::Manual the sweep runs the engine's cycles itself, back to back.
    RegisterSweep(MeasurementEngine& engine, EngineThreading threading, SweepConfig config, TouchSource* touch);

    SweepResult Run(const std::vector<RegisterSet>& settings, const std::atomic<bool>* cancel,
                    const SweepProgress& progress = {});
    // The generation of the last settings the sweep gave the engine.
    std::uint64_t LastGeneration() const { return m_generation; }
    // The auto-tune measures its coarse stages with fewer frames than its last one.
    void SetFramesPerStep(std::uint64_t frames);
    void SetLeaveSaturated(bool leave) { m_config.leaveSaturated = leave; }
    const SweepConfig& Config() const { return m_config; }
    // Told, on the sweep's thread, as each setting of each pass begins.
    void SetPhaseListener(SweepPhaseListener listener) { m_phaseListener = std::move(listener); }
    // How many times the touch was asked for or asked to lift.
    std::size_t TouchAsks() const { return m_touchAsks; }

private:
    struct Measurement {
        std::vector<CellStatistics::Cell> cells;
        std::uint64_t frames = 0;
        int saturatedCells = 0;
        double rate = 0.0;  // from the frames' read times; 0 when unknown
        // Frames whose watched cell read within the watched band.
        std::uint64_t framesInBand = 0;
    };
    // A cell whose frames are counted while they read within [low, high].
    struct Watch {
        int row = 0;
        int col = 0;
        double low = 0.0;
        double high = 0.0;
    };
    // The band of the touch cell's untouched noise, where a touched frame reads when the finger is
    // not there; none where it reaches an end of the ADC's range.
    std::optional<Watch> UntouchedBand(const RegisterSet& registers, const Measurement& untouched) const;
    // One setting of the touched pass: measured touched, its signal and SNR worked out. Sets
    // touchWentAway when the touched cell read within its untouched noise.
    std::optional<SweepEnd> MeasureTouched(SweepStep& step, const Measurement& untouched, const std::atomic<bool>* cancel,
                                           bool& touchWentAway);
    // Measures a setting whose touch read clear of its untouched noise again: stillThere when it
    // still does in every frame.
    std::optional<SweepEnd> TouchStillThere(const RegisterSet& registers, const Measurement& untouched,
                                            const std::atomic<bool>* cancel, bool& stillThere);
    // The frames of one setting, after applying it and dropping the settling frames; none when the
    // sweep must end.
    std::optional<SweepEnd> Measure(const RegisterSet& registers, const std::atomic<bool>* cancel, Measurement& measurement,
                                    const std::optional<Watch>& watch = std::nullopt);
    void Apply(const RegisterSet& registers);
    // Asks the touch source; the end when the answer did not come.
    std::optional<SweepEnd> Ask(const TouchAsk& ask, const std::atomic<bool>* cancel);
    // The cell the touch is asked for at these settings.
    std::pair<int, int> HoldCell(const RegisterSet& registers) const;
    double SecondsToMeasure(const RegisterSet& registers) const;
    void Tell(SweepPhase::Pass pass, std::size_t done, std::size_t total, const RegisterSet& registers,
              double secondsLeft);
    // Takes the engine's events and snapshot; true when they tell of a lost board.
    bool TakeOutputLostBoard();

    MeasurementEngine& m_engine;
    const bool m_manual;
    SweepConfig m_config;
    TouchSource* m_touch;
    SweepPhaseListener m_phaseListener;
    std::size_t m_touchAsks = 0;
    std::uint64_t m_generation;
    std::vector<MeasuredFrame> m_frames;
    std::vector<EngineEvent> m_events;
    EngineSnapshot m_snapshot;
};

// The search --auto-tune runs, stage after stage, each around the best setting so far:
//   1. SINF 0..7 with PCO 0..1024 in steps of 128 (the phase's peak is wide enough for a coarse grid);
//   2. PCO within 96 of the best, in steps of 16, at the two best SINF (the coarse phase grid can
//      cost a frequency a few per cent);
//   3. SINA 15, 31, 47, 63 with DACREF 0, 5, 10, 15 (more drive is more signal for the same noise);
//   4. GCO 0..7 with DACREF 0, 5, 10, 15 (gain against saturation, the reference DAC making room);
//   5. PWRI 0 and 1 with WAITCOL 1..12 (noise against settling time and frame rate), then
//   6. WAITROW 0..4;
//   7. GCO within 2 of the best with DACREF 0, 5, 10, 15 again, the waits now settled;
//   8. the kAutoTuneCandidates best settings measured again with more frames, the best of them named.
// The first stage takes a quarter of the frames per step, the next six half, the last twice
// as many; a setting that saturates is left after its first frame that does, one slower than the
// least rate is not measured unless the setting it varies is too. Until a setting qualifies, the
// most promising one leads the search on. A setting measured in an earlier stage is
// not measured again, but in the last. About 160 settings in all, a third of them left after a frame.
inline constexpr const char* kAutoTuneSearch =
    "auto-tune in stages, each around the best setting so far: SINF 0..7 with PCO 0..1024 step 128 (a quarter "
    "of the frames per step); PCO "
    "within 96 of the best, step 16, at the two best SINF; SINA 15, 31, 47, 63 with DACREF 0, 5, 10, 15; GCO 0..7 with DACREF 0, 5, "
    "10, 15; PWRI 0, 1 with WAITCOL 1..12; WAITROW 0..4; GCO within 2 of the best with DACREF 0, "
    "5, 10, 15 (half the frames per step); the best 3 "
    "measured again with twice the frames per step, the best of them named; a saturating setting left after "
    "its first frame; a setting below the least rate not measured; no other setting measured twice";
struct AutoTuneStage {
    std::vector<SweepRange> ranges;
    std::uint64_t framesPerStep = 0;
    // The stage searches around the best setting of this many frequencies (SINF), the best first.
    std::size_t frequencies = 1;
};
// The searching stages around best, for the frames per step asked for.
std::vector<AutoTuneStage> AutoTuneStages(const RegisterSet& best, std::uint64_t framesPerStep);
inline constexpr std::size_t kAutoTuneCandidates = 3;
// The searching stages and the last one that measures the candidates again.
inline constexpr std::size_t kAutoTuneStages = 8;
// The last stage takes this many times the frames per step.
inline constexpr std::uint64_t kAutoTuneFinalFrameFactor = 2;

struct AutoTuneResult {
    SweepResult sweep;                  // every setting measured, in order
    std::vector<std::size_t> stageOf;   // the stage (1-based) of each step
    std::optional<std::size_t> best;    // index into sweep.steps, a step of the last stage
};

// Runs the stages on the sweep, starting from start.
AutoTuneResult AutoTune(RegisterSweep& sweep, const RegisterSet& start, const std::atomic<bool>* cancel,
                        const SweepProgress& progress = {});
