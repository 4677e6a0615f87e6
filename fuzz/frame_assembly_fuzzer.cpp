// The engine's frame assembly as the measurement session drives it, fed random report streams: a
// board that sends numbered frames of one to three reports, with stale reports (status bit 7),
// other status bits, time-outs, failed transfers, reports lost while the host's queue is full,
// unplugging and the session's commands mixed in.
// Input: the first byte says whether the board marks its continuation reports with bit 7; then
// steps, each a byte naming it and the bytes it takes. Every read and write the session makes
// takes one more byte, which says what happens meanwhile (see BoardLink).
// Checks: with a board that marks its continuation reports, every frame the session uses (a
// measured frame or a calibration pass) is one whole board frame, newer than the last one used;
// a completed calibration leaves a baseline of whole frames and a failed one keeps the old
// baseline; a frame read ends at its first failed read, and an interrupt ends waiting; nothing is
// read or written after the board was found unplugged; every read waits at most one read slice;
// without a link no measurement runs.
//
// The scan range changes only while no measurement runs, and a configuration report that fails
// never carries a new range: the reports tell nothing about the settings a frame was measured
// with, so only then does the session know them for every frame.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>

#include "core/baseline.h"
#include "core/board_identity.h"
#include "engine/measurement_session.h"
#include "fuzz_input.h"

namespace {

// Input reports the host keeps for a reader; later ones are lost.
constexpr std::size_t kQueueCapacity = kHostQueueCapacity;
// Every value of a frame is its number folded into 1..kFrameValues; stale reports hold kStaleValue.
constexpr int kFrameValues = 1022;
constexpr int kStaleValue = 1023;
constexpr int kGroups = 12;

// A report whose 48 values all hold value.
InputReport Filled(int value, unsigned char status) {
    InputReport report{};
    report[1] = status;
    const auto low = static_cast<unsigned char>(value & 0xFF);
    // The fifth byte of a group holds the high two bits of each of its four values.
    const auto high = static_cast<unsigned char>(((value >> 8) & 3) * 0x55);
    for (int group = 0; group < kGroups; ++group) {
        for (int position = 0; position < 4; ++position) report[static_cast<std::size_t>(2 + 5 * group + position)] = low;
        report[static_cast<std::size_t>(6 + 5 * group)] = high;
    }
    return report;
}

struct SentReport {
    InputReport report;
    long long frame;  // the board's frame number; 0 for a stale report
};

// The board and the host's queue. The board puts a report on the wire only when told to; a
// frame takes its settings when its first report goes out.
struct Board {
    bool marksContinuations = true;
    bool pluggedIn = true;
    bool answering = true;
    bool running = false;
    int reportsPerFrame = 3;
    int scanBytes[3] = {0, 0x09, 0x90};  // bytes 14..16 of the last configuration taken, run bit cleared
    int staleBeforeNextFrame = 0;
    int unplugBeforeRead = 0;
    int unplugBeforeWrite = 0;
    long long frames = 0;
    std::deque<SentReport> wire;   // the rest of the frame going out
    std::deque<SentReport> queue;  // arrived at the host, not yet read
    // For each value, the number of the newest frame holding it that the host has read.
    std::array<long long, kStaleValue + 1> read{};

    void Send() {
        if (wire.empty()) {
            if (!running) return;
            if (staleBeforeNextFrame > 0) {
                --staleBeforeNextFrame;
                wire.push_back({Filled(kStaleValue, kStatusNotFrameStart), 0});
            } else {
                ++frames;
                const int value = 1 + static_cast<int>(frames % kFrameValues);
                // The other status bits mean nothing; they vary.
                const auto unused = static_cast<unsigned char>((frames * 37) & 0x7F);
                for (int index = 0; index < reportsPerFrame; ++index) {
                    const bool marked = index > 0 && marksContinuations;
                    wire.push_back({Filled(value, marked ? unused | kStatusNotFrameStart : unused), frames});
                }
            }
        }
        if (queue.size() < kQueueCapacity) queue.push_back(wire.front());
        wire.pop_front();
    }
};

// What the checks need across steps.
struct Watch {
    std::atomic<bool> interrupt{false};
    bool readFailed = false;  // a read of this step failed (not a time-out)
};

// Counts a step of a countdown; true on the step it was set for.
bool CountDown(int& countdown) { return countdown > 0 && --countdown == 0; }

// One opened link to the board.
class BoardLink : public HidInterface {
public:
    BoardLink(Board& board, FuzzInput& input, Watch& watch) : m_board(board), m_input(input), m_watch(watch) {}

    bool GetAttributes(HidAttributes& attributes) override {
        attributes = {kBoardVendorId, kBoardProductId, kBoardVersion};
        return true;
    }

    // A read that does not wait may find one more report arrived (byte bit 0). One that waits
    // with nothing queued gets, by the byte: the next report, a time-out, a time-out during which
    // an interrupt is requested, or a failed transfer. Once the input is used up, the next report
    // comes; a board with nothing to send fails the read at once, standing in for the time limit
    // passing.
    int Read(unsigned char* buffer, int length, int timeoutMs) override {
        FUZZ_CHECK(!m_lost);
        FUZZ_CHECK(!m_watch.readFailed);
        FUZZ_CHECK(timeoutMs >= 0 && timeoutMs <= MeasurementSession::kReadSliceMs);
        FUZZ_CHECK(timeoutMs == 0 || !m_watch.interrupt.load());
        FUZZ_CHECK(length == kReportSize);
        if (CountDown(m_board.unplugBeforeRead)) m_board.pluggedIn = false;
        if (!m_board.pluggedIn) {
            m_lost = true;
            return ERROR_DEVICE_NOT_CONNECTED;
        }
        const bool scripted = !m_input.AtEnd();
        const unsigned char what = m_input.Byte();
        if (m_board.answering) {
            if (timeoutMs == 0) {
                if ((what & 1) != 0) m_board.Send();
            } else if (m_board.queue.empty()) {
                switch (scripted ? what % 4 : 0) {
                case 0: m_board.Send(); break;
                case 1: return ERROR_TIMEOUT_CODE;
                case 2: m_watch.interrupt = true; return ERROR_TIMEOUT_CODE;
                default: return Failed();
                }
            }
            if (!m_board.queue.empty()) {
                const SentReport sent = m_board.queue.front();
                m_board.queue.pop_front();
                std::copy(sent.report.begin(), sent.report.end(), buffer);
                if (sent.frame > 0) m_board.read[static_cast<std::size_t>(buffer[2] | ((buffer[6] & 3) << 8))] = sent.frame;
                return ERROR_SUCCESS_CODE;
            }
        }
        if (timeoutMs == 0) return ERROR_TIMEOUT_CODE;
        return Failed();
    }

    // By the byte, one write in eight fails without reaching the board (only one that keeps the
    // board's scan range).
    int Write(const unsigned char* buffer, int length) override {
        FUZZ_CHECK(!m_lost);
        FUZZ_CHECK(length == kReportSize && buffer[0] == 0);
        if (CountDown(m_board.unplugBeforeWrite)) m_board.pluggedIn = false;
        if (!m_board.pluggedIn) {
            m_lost = true;
            return ERROR_DEVICE_NOT_CONNECTED;
        }
        const int scan[3] = {buffer[14], buffer[15], buffer[16] & 0xF0};
        const bool sameRange = scan[0] == m_board.scanBytes[0] && scan[1] == m_board.scanBytes[1] &&
                               scan[2] == m_board.scanBytes[2];
        if (m_input.Byte() % 8 == 7 && sameRange) return ERROR_GEN_FAILURE_CODE;
        std::copy(scan, scan + 3, m_board.scanBytes);
        const int columns = (buffer[15] & 0x0F) - buffer[14] + 1;
        const int rows = (buffer[16] >> 4) - (buffer[15] >> 4) + 1;
        const int cells = columns > 0 && rows > 0 ? columns * rows : 0;
        m_board.reportsPerFrame = cells <= kValuesPerReport ? 1 : cells <= 2 * kValuesPerReport ? 2 : 3;
        m_board.running = (buffer[16] & 1) != 0;
        return ERROR_SUCCESS_CODE;
    }

    void DiscardQueuedReports() override { m_board.queue.clear(); }

private:
    int Failed() {
        m_watch.readFailed = true;
        return ERROR_GEN_FAILURE_CODE;
    }

    Board& m_board;
    FuzzInput& m_input;
    Watch& m_watch;
    bool m_lost = false;  // this link has answered that the board is gone
};

class BoardBus : public HidBackend {
public:
    BoardBus(Board& board, FuzzInput& input, Watch& watch) : m_board(board), m_input(input), m_watch(watch) {}

    std::unique_ptr<HidInterface> OpenInterface(int index) override {
        if (index != 0 || !m_board.pluggedIn) return nullptr;
        return std::make_unique<BoardLink>(m_board, m_input, m_watch);
    }
    std::vector<HidAttributes> ListInterfaces() override {
        if (!m_board.pluggedIn) return {};
        return {HidAttributes{kBoardVendorId, kBoardProductId, kBoardVersion}};
    }

private:
    Board& m_board;
    FuzzInput& m_input;
    Watch& m_watch;
};

class Run {
public:
    Run(const std::uint8_t* data, std::size_t size)
        : m_input(data, size), m_bus(std::make_shared<BoardBus>(m_board, m_input, m_watch)), m_session(m_bus) {
        m_board.marksContinuations = (m_input.Byte() & 1) == 0;
        m_session.SetInterruptFlag(&m_watch.interrupt);
        m_session.SetProgressHandler([this] { TakeEvents(); });
        m_session.SetRegisters(m_registers, m_generation);
    }

    void Go() {
        while (!m_input.AtEnd()) {
            m_watch.interrupt = false;
            m_watch.readFailed = false;
            m_baselineBefore = m_session.Snapshot().baseline;
            m_calibratedBefore = m_session.Snapshot().calibrated;
            Step(m_input.Byte());
            TakeEvents();
            FUZZ_CHECK(m_session.Snapshot().connected == m_session.IsConnected());
            FUZZ_CHECK(m_session.IsConnected() || !m_session.IsMeasuring());
        }
    }

private:
    void Step(unsigned char step) {
        switch (step % 15) {
        case 0: {
            const int count = m_input.Byte();
            for (int index = 0; index < count; ++index) m_board.Send();
            break;
        }
        case 1:
            // A board that never sets bit 7 sends no stale reports either.
            if (m_board.marksContinuations) m_board.staleBeforeNextFrame = m_input.Byte() % 8;
            break;
        case 2: m_session.RunCycle(); break;
        case 3: m_session.DrainQueuedReports(); break;
        case 4: m_session.StartContinuous(); break;
        case 5: m_session.StartSingle(); break;
        case 6: m_session.Stop(); break;
        case 7: m_session.Calibrate(); break;
        case 8: SetRegisters(); break;
        case 9: {
            const unsigned char when = m_input.Byte();
            if (when == 0) m_board.pluggedIn = false;
            if ((when & 0x80) != 0) {
                m_board.unplugBeforeWrite = when & 0x07;
            } else {
                m_board.unplugBeforeRead = when & 0x7F;
            }
            break;
        }
        case 10: m_board.pluggedIn = true; break;
        case 11: m_session.Connect(); break;
        case 12: m_session.Disconnect(); break;
        case 13: m_session.ClearCalibration(); break;
        default: m_board.answering = !m_board.answering; break;
        }
    }

    // New processing parameters at any time; a new scan range only while nothing is measured.
    void SetRegisters() {
        if (!m_session.IsMeasuring()) {
            const auto bound = [this] { return 1 + m_input.Byte() % kMatrixSize; };
            const int rows[2] = {bound(), bound()};
            const int columns[2] = {bound(), bound()};
            m_registers.ROWSTART = std::min(rows[0], rows[1]);
            m_registers.ROWEND = std::max(rows[0], rows[1]);
            m_registers.COLSTART = std::min(columns[0], columns[1]);
            m_registers.COLEND = std::max(columns[0], columns[1]);
        }
        m_registers.thresh = static_cast<signed char>(m_input.Byte());
        m_registers.stretch = m_input.Byte() % 8;
        m_registers.filt = m_input.Byte() % 8;
        m_session.SetRegisters(m_registers, ++m_generation);
    }

    void TakeEvents() {
        for (const EngineEvent& event : m_session.TakeEvents()) {
            switch (event.kind) {
            case EngineEvent::Kind::FrameMeasured: CheckFrameUsed(); break;
            case EngineEvent::Kind::CalibrationProgress:
                if (event.pass > 0) CheckFrameUsed();
                break;
            case EngineEvent::Kind::CalibrationDone: CheckWholeFrames(m_session.Snapshot().baseline); break;
            case EngineEvent::Kind::CalibrationFailed:
                FUZZ_CHECK(m_session.Snapshot().baseline == m_baselineBefore);
                FUZZ_CHECK(m_session.Snapshot().calibrated == m_calibratedBefore);
                break;
            case EngineEvent::Kind::Disconnected:
                if (event.cause == FailureCause::BoardLost) FUZZ_CHECK(!m_board.pluggedIn);
                break;
            default: break;
            }
        }
    }

    // The scan range holds one value; returns it. Only a board that marks its continuation
    // reports can be told apart from lost ones.
    int CheckWholeFrames(const ValueMatrix& values) const {
        const RegisterSet& r = m_registers;
        const int value = values[static_cast<std::size_t>(r.ROWSTART - 1)][static_cast<std::size_t>(r.COLSTART - 1)];
        if (!m_board.marksContinuations) return value;
        for (int row = r.ROWSTART - 1; row < r.ROWEND; ++row)
            for (int column = r.COLSTART - 1; column < r.COLEND; ++column)
                FUZZ_CHECK(values[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] == value);
        return value;
    }

    void CheckFrameUsed() {
        const int value = CheckWholeFrames(m_session.Snapshot().raw);
        if (!m_board.marksContinuations) return;
        FUZZ_CHECK(value >= 1 && value <= kFrameValues);
        const long long frame = m_board.read[static_cast<std::size_t>(value)];
        FUZZ_CHECK(frame > m_lastFrameUsed);
        m_lastFrameUsed = frame;
    }

    FuzzInput m_input;
    Board m_board;
    Watch m_watch;
    std::shared_ptr<BoardBus> m_bus;
    MeasurementSession m_session;
    RegisterSet m_registers;
    std::uint64_t m_generation = 0;
    long long m_lastFrameUsed = 0;
    ValueMatrix m_baselineBefore{};
    bool m_calibratedBefore = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Run run(data, size);
    run.Go();
    return 0;
}
