#include "sim/interface_board.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "core/board_identity.h"
#include "core/frame_timing.h"

namespace {

using TimePoint = Clock::TimePoint;
using Duration = std::chrono::steady_clock::duration;
using std::chrono::microseconds;
using std::chrono::milliseconds;

// An input report takes one interrupt interval of a full-speed USB endpoint.
constexpr Duration kReportTime = milliseconds(1);
// A waiting read looks at the board again at least this often.
constexpr Duration kPollStep = milliseconds(10);

constexpr int kValuesPerInputReport = 48;
constexpr int kValuesPerGroup = 4;
constexpr int kBytesPerGroup = 5;
constexpr int kFirstValueByte = 2;
constexpr unsigned char kStatusContinuation = 0x80;
constexpr int kMaxValue = 1023;
constexpr int kLastIndex = kMatrixSize - 1;

// The time of an unpaced board: it stands still until the board waits for its next report,
// and then jumps there.
class JumpingClock : public Clock {
public:
    TimePoint Now() override { return m_now; }
    void SleepUntil(TimePoint when) override { m_now = std::max(m_now, when); }

private:
    TimePoint m_now{};
};

int CellCount(const BoardSettings& settings) {
    const int columns = settings.colEnd - settings.colStart + 1;
    const int rows = settings.rowEnd - settings.rowStart + 1;
    return columns > 0 && rows > 0 ? columns * rows : 0;
}

int ReportsFor(int cells) { return cells <= kValuesPerInputReport ? 1 : cells <= 2 * kValuesPerInputReport ? 2 : 3; }

// The ASIC waits WAITROW before each row and WAITCOL before each cell of the scan range; a slower
// converter adds its extra time to each cell, up to what makes the frame take twice the formula's
// time (the formula allows 2 ms for each report, which take 1 ms).
Duration ScanTime(const BoardSettings& settings, microseconds extraPerCell) {
    const int cells = CellCount(settings);
    if (cells == 0) return Duration::zero();
    const long long rows = settings.rowEnd - settings.rowStart + 1;
    const long long steps = rows * settings.waitRow + cells * static_cast<long long>(settings.waitCol);
    const microseconds scan(kWaitStepMicroseconds * steps);
    const microseconds formulaFrame = scan + ReportsFor(cells) * microseconds(2000);
    const microseconds longest = 2 * formulaFrame - ReportsFor(cells) * microseconds(1000);
    return std::min<microseconds>(scan + cells * extraPerCell, longest);
}

unsigned Group(const unsigned char* data) {
    return (static_cast<unsigned>(data[0]) << 16) | (static_cast<unsigned>(data[1]) << 8) | data[2];
}

// Applies the groups of a configuration report (byte 0 is the report id, then four groups of a
// group number and three data bytes, most significant first). Unknown group numbers are ignored;
// scan positions beyond the matrix are taken as its last row or column.
void Decode(const OutputReport& report, BoardSettings& settings) {
    for (int slot = 0; slot < 4; ++slot) {
        const unsigned char* group = report.data() + 1 + 4 * slot;
        const unsigned bits = Group(group + 1);
        switch (group[0]) {
        case 1:
            settings.colStart = std::min(static_cast<int>((bits >> 16) & 0xFF), kLastIndex);
            settings.rowStart = std::min(static_cast<int>((bits >> 12) & 0x0F), kLastIndex);
            settings.colEnd = std::min(static_cast<int>((bits >> 8) & 0x0F), kLastIndex);
            settings.rowEnd = std::min(static_cast<int>((bits >> 4) & 0x0F), kLastIndex);
            settings.run = (bits & 0x01) != 0;
            break;
        case 2:
            settings.waitCol = static_cast<int>((bits >> 12) & 0xFFF);
            settings.waitRow = static_cast<int>(bits & 0xFFF);
            break;
        case 3:
            settings.sinf = static_cast<int>((bits >> 18) & 0x07);
            settings.sina = static_cast<int>((bits >> 12) & 0x3F);
            settings.pwri = static_cast<int>((bits >> 11) & 0x01);
            settings.gco = static_cast<int>((bits >> 4) & 0x07);
            settings.dacref = static_cast<int>(bits & 0x0F);
            break;
        case 4:
            settings.pco = static_cast<int>(bits & 0xFFFF);
            break;
        default:
            break;
        }
    }
}

// Packs the scan range's cells, columns from the last to the first and rows from the first to the
// last within each column, 48 values of 10 bits per report. Only the first report may start a frame.
std::deque<InputReport> PackFrame(const BoardSettings& settings, const ValueMatrix& cells) {
    std::deque<InputReport> reports(static_cast<size_t>(ReportsFor(CellCount(settings))), InputReport{});
    for (size_t index = 1; index < reports.size(); ++index) reports[index][1] = kStatusContinuation;
    int number = 0;
    for (int column = settings.colEnd; column >= settings.colStart; --column) {
        for (int row = settings.rowStart; row <= settings.rowEnd; ++row, ++number) {
            const int value = std::clamp(cells[static_cast<size_t>(row)][static_cast<size_t>(column)], 0, kMaxValue);
            InputReport& report = reports[static_cast<size_t>(number / kValuesPerInputReport)];
            const int inReport = number % kValuesPerInputReport;
            const int groupStart = kFirstValueByte + kBytesPerGroup * (inReport / kValuesPerGroup);
            const int position = inReport % kValuesPerGroup;
            report[static_cast<size_t>(groupStart + position)] = static_cast<unsigned char>(value & 0xFF);
            report[static_cast<size_t>(groupStart + kValuesPerGroup)] |=
                static_cast<unsigned char>(((value >> 8) & 0x03) << (2 * position));
        }
    }
    return reports;
}

InputReport StaleReport() {
    InputReport report{};
    report[1] = kStatusContinuation;
    return report;
}

// Counts a step of a test control's countdown; true on the step it was set for.
bool CountDown(int& countdown) { return countdown > 0 && --countdown == 0; }

}  // namespace

// The firmware's state. The board measures a frame (scan time, see ScanTime), then puts its
// reports on the wire one per kReportTime; a frame's duration is its scan time plus its reports'
// time, and the next frame starts when the last report is out. Nothing runs by itself: every
// call first brings the production up to the clock's now.
struct SimInterfaceBoard::State {
    std::mutex mutex;
    std::shared_ptr<ValueSource> source;
    BoardPacing pacing = BoardPacing::None;
    std::shared_ptr<Clock> clock;
    TimePoint epoch;

    BoardSettings settings;
    std::deque<InputReport> queue;  // arrived at the host, not yet read

    // The frame on the wire: first its stale reports, then its own; the next one is due at pendingDue.
    int pendingStale = 0;
    std::deque<InputReport> pendingReports;
    TimePoint pendingDue;
    TimePoint nextFrameStart;

    int staleBeforeNextFrame = 0;
    bool answering = true;
    bool markEveryReport = false;
    bool continuationsUnmarked = false;
    int unplugBeforeRead = 0;
    int unplugBeforeWrite = 0;
    Duration stallHost = Duration::zero();
    microseconds extraConversionPerCell{0};
    Duration wakeReaderLate = Duration::zero();
    int framesSent = 0;

    bool FrameOnWire() const { return pendingStale > 0 || !pendingReports.empty(); }

    void StartFrame() {
        const TimePoint start = nextFrameStart;
        ValueMatrix cells{};
        if (source) {
            const BoardSettings measured = settings;
            source->Measure(measured, BoardSeconds(start), cells);
        }
        pendingReports = PackFrame(settings, cells);
        pendingStale = staleBeforeNextFrame;
        staleBeforeNextFrame = 0;
        const Duration scan = ScanTime(settings, extraConversionPerCell);
        pendingDue = start + scan + kReportTime;
        const long long reports = static_cast<long long>(pendingStale) + static_cast<long long>(pendingReports.size());
        nextFrameStart = start + scan + reports * kReportTime;
        ++framesSent;
    }

    InputReport TakePending() {
        pendingDue += kReportTime;
        if (pendingStale > 0) {
            --pendingStale;
            return StaleReport();
        }
        InputReport report = pendingReports.front();
        pendingReports.pop_front();
        if (markEveryReport) report[1] |= kStatusContinuation;
        if (continuationsUnmarked) report[1] &= static_cast<unsigned char>(~kStatusContinuation);
        return report;
    }

    // With the host's queue full, the reports of the frame on the wire that are due by now are lost.
    void DropDue(TimePoint now) {
        long long due = (now - pendingDue) / kReportTime + 1;
        const long long stale = std::min<long long>(due, pendingStale);
        pendingStale -= static_cast<int>(stale);
        due -= stale;
        const long long own = std::min<long long>(due, static_cast<long long>(pendingReports.size()));
        pendingReports.erase(pendingReports.begin(), pendingReports.begin() + own);
        pendingDue += (stale + own) * kReportTime;
    }

    // With the host's queue full, frames that would be over by now are lost whole: skip them
    // unmeasured, so catching up after a long pause costs no more than a frame.
    void SkipLostFrames(TimePoint now) {
        const Duration frame = ScanTime(settings, extraConversionPerCell) + ReportsFor(CellCount(settings)) * kReportTime;
        const auto lost = (now - nextFrameStart) / frame;
        if (lost > 0) nextFrameStart += lost * frame;
    }

    double BoardSeconds(TimePoint time) const { return std::chrono::duration<double>(time - epoch).count(); }

    // When the next frame starts, if one will: when the board is free, or later when the source
    // sets the pace.
    std::optional<TimePoint> NextFrameStart(TimePoint now) const {
        if (!settings.run) return std::nullopt;
        if (!source) return nextFrameStart;
        const std::optional<double> due = source->NextFrameDue(BoardSeconds(now));
        if (!due) return std::nullopt;
        // Beyond a day ahead is as good as never for a read; the limit keeps the conversion in range.
        const double latest = BoardSeconds(now) + 86400.0;
        const double seconds = *due > 0.0 ? std::min(*due, latest) : 0.0;  // NaN too: at once
        const TimePoint sourceStart = epoch + std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds));
        return std::max(nextFrameStart, sourceStart);
    }

    // Brings the production up to now: every report due by then is on the host's queue or lost.
    void Advance(TimePoint now) {
        for (;;) {
            if (!FrameOnWire()) {
                // A stopped board lets the frame on the wire finish and starts no other.
                if (!settings.run || nextFrameStart >= now) return;
                if (queue.size() >= static_cast<size_t>(kHostQueueCapacity) && staleBeforeNextFrame == 0) SkipLostFrames(now);
                const std::optional<TimePoint> start = NextFrameStart(now);
                if (!start || *start >= now) return;
                nextFrameStart = *start;
                StartFrame();
                continue;
            }
            if (pendingDue > now) return;
            if (queue.size() >= static_cast<size_t>(kHostQueueCapacity)) {
                DropDue(now);
                continue;
            }
            queue.push_back(TakePending());
        }
    }

    // When the next report will arrive, if one will.
    std::optional<TimePoint> NextDue(TimePoint now) const {
        if (FrameOnWire()) return pendingDue;
        const std::optional<TimePoint> start = NextFrameStart(now);
        if (start) return *start + ScanTime(settings, extraConversionPerCell) + kReportTime;
        return std::nullopt;
    }
};

SimInterfaceBoard::SimInterfaceBoard(std::shared_ptr<ValueSource> source, BoardPacing pacing)
    : SimInterfaceBoard(std::move(source), pacing, nullptr) {}

SimInterfaceBoard::SimInterfaceBoard(std::shared_ptr<ValueSource> source, BoardPacing pacing,
                                     std::shared_ptr<Clock> clock)
    : SimDevice(HidAttributes{kBoardVendorId, kBoardProductId, kBoardVersion}), m_state(std::make_shared<State>()) {
    State& state = *m_state;
    state.source = std::move(source);
    state.pacing = pacing;
    if (clock) {
        state.clock = std::move(clock);
    } else if (pacing == BoardPacing::None) {
        state.clock = std::make_shared<JumpingClock>();
    } else {
        state.clock = SteadyClock();
    }
    state.epoch = state.clock->Now();
    state.nextFrameStart = state.epoch;
    state.pendingDue = state.epoch;
}

BoardSettings SimInterfaceBoard::Settings() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->settings;
}

void SimInterfaceBoard::SendStaleReportsBeforeNextFrame(int count) {
    std::lock_guard lock(m_state->mutex);
    m_state->staleBeforeNextFrame = std::max(count, 0);
}

void SimInterfaceBoard::SetAnswering(bool answering) {
    std::lock_guard lock(m_state->mutex);
    m_state->answering = answering;
}

void SimInterfaceBoard::MarkEveryReport(bool mark) {
    std::lock_guard lock(m_state->mutex);
    m_state->markEveryReport = mark;
}

void SimInterfaceBoard::LeaveContinuationsUnmarked(bool unmarked) {
    std::lock_guard lock(m_state->mutex);
    m_state->continuationsUnmarked = unmarked;
}

void SimInterfaceBoard::UnplugBeforeRead(int n) {
    std::lock_guard lock(m_state->mutex);
    m_state->unplugBeforeRead = n;
}

void SimInterfaceBoard::UnplugBeforeWrite(int n) {
    std::lock_guard lock(m_state->mutex);
    m_state->unplugBeforeWrite = n;
}

void SimInterfaceBoard::SetExtraConversionTime(std::chrono::microseconds perCell) {
    std::lock_guard lock(m_state->mutex);
    m_state->extraConversionPerCell = std::max(perCell, microseconds(0));
}

void SimInterfaceBoard::WakeReaderLate(std::chrono::milliseconds late) {
    std::lock_guard lock(m_state->mutex);
    m_state->wakeReaderLate = std::max<Duration>(late, Duration::zero());
}

void SimInterfaceBoard::StallHost(std::chrono::milliseconds duration) {
    std::lock_guard lock(m_state->mutex);
    m_state->stallHost = std::max<Duration>(duration, Duration::zero());
}

int SimInterfaceBoard::FramesSent() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->framesSent;
}

int SimInterfaceBoard::HandleRead(unsigned char* buffer, int length, int timeoutMs) {
    if (buffer == nullptr || length < kReportSize) return ERROR_GEN_FAILURE_CODE;
    State& state = *m_state;
    std::unique_lock lock(state.mutex);
    if (CountDown(state.unplugBeforeRead)) Unplug();
    if (state.stallHost > Duration::zero()) {
        const TimePoint until = state.clock->Now() + state.stallHost;
        state.stallHost = Duration::zero();
        lock.unlock();
        state.clock->SleepUntil(until);
        lock.lock();
    }
    const bool paced = state.pacing == BoardPacing::RealTime;
    const TimePoint deadline = state.clock->Now() + milliseconds(std::max(timeoutMs, 0));
    // Ends: an unpaced board jumps straight to its next report or fails at once; a paced one
    // sleeps towards the deadline, which its clock reaches.
    for (;;) {
        if (!IsPluggedIn()) return ERROR_DEVICE_NOT_CONNECTED;
        const TimePoint now = state.clock->Now();
        std::optional<TimePoint> due;
        if (state.answering) {
            state.Advance(now);
            if (!state.queue.empty()) {
                std::memcpy(buffer, state.queue.front().data(), kReportSize);
                state.queue.pop_front();
                if (timeoutMs > 0 && state.wakeReaderLate > Duration::zero()) {
                    const TimePoint wake = now + state.wakeReaderLate;
                    state.wakeReaderLate = Duration::zero();
                    lock.unlock();
                    state.clock->SleepUntil(wake);
                }
                return ERROR_SUCCESS_CODE;
            }
            due = state.NextDue(now);
        }
        if (!paced) {
            // A zero time limit takes only what has arrived; the unpaced board produces on demand.
            if (timeoutMs <= 0) return ERROR_TIMEOUT_CODE;
            if (!due) {
                // Nothing will come: the read waits out its time limit.
                state.clock->SleepUntil(deadline);
                return ERROR_TIMEOUT_CODE;
            }
            state.clock->SleepUntil(*due);
            continue;
        }
        if (now >= deadline) return ERROR_TIMEOUT_CODE;
        TimePoint wake = std::min(deadline, now + kPollStep);
        if (due) wake = std::min(wake, *due);
        lock.unlock();
        state.clock->SleepUntil(wake);
        lock.lock();
    }
}

int SimInterfaceBoard::HandleWrite(const unsigned char* buffer, int length) {
    if (buffer == nullptr || length != kReportSize) return ERROR_GEN_FAILURE_CODE;
    State& state = *m_state;
    std::lock_guard lock(state.mutex);
    if (CountDown(state.unplugBeforeWrite)) Unplug();
    if (!IsPluggedIn()) return ERROR_DEVICE_NOT_CONNECTED;
    OutputReport report;
    std::memcpy(report.data(), buffer, kReportSize);

    // What was produced so far was produced under the old settings.
    const TimePoint now = state.clock->Now();
    state.Advance(now);
    const bool wasRunning = state.settings.run;
    Decode(report, state.settings);
    if (state.settings.run && !wasRunning) state.nextFrameStart = std::max(state.nextFrameStart, now);
    return ERROR_SUCCESS_CODE;
}

void SimInterfaceBoard::HandleOpen() {
    State& state = *m_state;
    std::lock_guard lock(state.mutex);
    state.settings.run = false;
    state.queue.clear();
    state.pendingStale = 0;
    state.pendingReports.clear();
}

void SimInterfaceBoard::HandleDiscardQueued() {
    State& state = *m_state;
    std::lock_guard lock(state.mutex);
    state.Advance(state.clock->Now());
    state.queue.clear();
}
