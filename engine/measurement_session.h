#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "core/register_set.h"
#include "core/report.h"
#include "engine/engine_types.h"
#include "engine/frame_assembler.h"
#include "hid/usb_hid_device.h"

// The measurement work on one thread, with no GUI: connecting, the configuration reports, the
// measurement cycle, calibration and losing the board. Every operation returns when its work is
// done or has failed; a failure is reported as an event, never as a call back into a window.
// Reads wait at most the frame read's time limit, in short slices, and an interrupt request ends
// a wait early.
class MeasurementSession {
public:
    // The Interface Board's identity on USB.
    static constexpr int kBoardVendorId = 0x1A7E;
    static constexpr int kBoardProductId = 0x3620;
    static constexpr int kBoardVersion = 1;
    // The longest single wait for a report: an interrupt request is seen at least this often.
    static constexpr int kReadSliceMs = 10;
    // Input reports the host queues for a reader (Linux hidraw); later ones are lost.
    static constexpr int kHostQueueCapacity = 64;
    // Reports taken from the host's queue at once: more than it can hold.
    static constexpr int kMaxDrainedReports = 4 * kHostQueueCapacity;
    // The tick counter runs through eight digits and starts again.
    static constexpr int kMaxFrameCount = 99999999;
    // Longest settling pause a command may ask for.
    static constexpr int kMaxSettleMs = 1000;
    // Complete frames that may wait for a cycle when every frame is kept; more are superseded.
    static constexpr int kMaxKeptFrames = 8192;

    explicit MeasurementSession(std::shared_ptr<HidBackend> backend);

    // While the flag is set, waits end early and a calibration is cancelled.
    void SetInterruptFlag(const std::atomic<bool>* flag) { m_interrupt = flag; }
    // Called in the middle of long work (a calibration) when its events should go out at once.
    void SetProgressHandler(std::function<void()> handler) { m_progressHandler = std::move(handler); }
    // For a recording: while a measurement runs, every complete frame is measured and processed,
    // in order, however many come between two cycles, and handed out by TakeMeasuredFrames.
    // Without it (the display's way) a cycle uses the newest frame and supersedes older ones.
    void KeepEveryFrame(bool keep);

    // Commands.
    void SetRegisters(const RegisterSet& registers, std::uint64_t generation);
    void ToggleConnection();
    void Connect();  // when not connected
    void Disconnect();
    void StartContinuous();
    void StartSingle();
    void Stop();
    void Calibrate();
    void ClearCalibration();
    void Settle(int milliseconds);
    void SetFrameCount(int count);

    // The cycle: reads the newest complete frame the board has sent (waiting only when nothing
    // newer than the last frame used has come), counts it, keeps the board going or stops it, and
    // processes the values. Does nothing while idle.
    void RunCycle();
    // Takes the reports the host has queued, keeping the newest complete frame for the next
    // cycle, so that the host's queue never overflows between cycles.
    void DrainQueuedReports();

    bool IsConnected() const { return m_hid.IsConnected(); }
    MeasurementMode Mode() const { return m_snapshot.mode; }
    bool IsMeasuring() const { return m_snapshot.mode != MeasurementMode::Idle; }
    // The period of the cycle in milliseconds, at least 1.
    int UpdateRateMs() const;

    const EngineSnapshot& Snapshot() const { return m_snapshot; }
    // Events since the last call, oldest first.
    std::vector<EngineEvent> TakeEvents();
    // Frames measured since the last call, oldest first, when every frame is kept.
    std::vector<MeasuredFrame> TakeMeasuredFrames();

private:
    enum class ReadOutcome { Frame, NoFrame, BoardLost, Interrupted };

    bool Interrupted() const;
    void Emit(EngineEvent event) { m_events.push_back(event); }
    void EmitFailure(EngineEvent::Kind kind, FailureCause cause, int pass, int timeLimitMs);
    // The "not connected" answer of the commands that need a board; true when one is connected.
    bool RequireConnection();
    // Sends the configuration report with the current registers; false when the board was lost.
    bool SendConfiguration(int run);
    void CloseLink(FailureCause cause);
    void BeginMeasuring(MeasurementMode mode);
    // Drops whatever the board queued before now: a new measurement shows what it measures now.
    void DiscardQueuedReports();
    // One report, waiting at most timeoutMs; an unplugged board closes the link.
    int ReadReport(InputReport& report, int timeoutMs);
    // Feeds a report to the assembler; true when it completed a frame, now the newest one.
    bool TakeReport(const InputReport& report);
    ReadOutcome ReadFreshFrame(int timeLimitMs);
    // The parts of a cycle that use a frame: unpacking and counting it (returns the count it
    // shows), then processing it.
    int MeasureFrame(const FrameReports& frame, const RegisterSet& frameRegisters);
    void ProcessMeasuredFrame(int frameCount, EngineClock::time_point readAt);

    UsbHidDevice m_hid;
    const std::atomic<bool>* m_interrupt = nullptr;
    std::function<void()> m_progressHandler;

    RegisterSet m_registers;             // as the controls last set them
    std::uint64_t m_registersGeneration = 0;
    RegisterSet m_boardRegisters;        // as the last configuration report sent them
    std::uint64_t m_boardGeneration = 0;

    FrameAssembler m_assembler;
    RegisterSet m_partialFrameRegisters;  // the board's settings when the partial frame began
    FrameReports m_newestFrame{};
    RegisterSet m_newestFrameRegisters;
    bool m_newestFrameUnused = false;
    EngineClock::time_point m_newestFrameReadAt{};

    // Every complete frame while a measurement runs, when every frame is kept.
    struct KeptFrame {
        FrameReports reports{};
        RegisterSet registers;
        EngineClock::time_point readAt{};
    };
    bool m_keepEveryFrame = false;
    std::deque<KeptFrame> m_keptFrames;
    std::vector<MeasuredFrame> m_measuredFrames;

    ValueMatrix m_filterState{};
    int m_frameCount = 0;
    EngineSnapshot m_snapshot;
    std::vector<EngineEvent> m_events;
};
