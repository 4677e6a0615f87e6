#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "core/clock.h"
#include "core/report.h"
#include "core/value_matrix.h"
#include "sim/sim_bus.h"

// The settings the board's firmware decoded from the last configuration report; the scan range is
// 0-based and inclusive, as sent on the wire.
struct BoardSettings {
    int colStart = 0;
    int rowStart = 0;
    int colEnd = 9;
    int rowEnd = 9;
    int waitCol = 5;
    int waitRow = 1;
    int pwri = 1;
    int sinf = 7;
    int sina = 63;
    int pco = 151;
    int dacref = 2;
    int gco = 2;
    bool run = false;
};

// Where the board's measured values come from: scripted values in tests, a touch-matrix model in
// the demo program. Measure is called once per frame with the board's own clock.
class ValueSource {
public:
    virtual ~ValueSource() = default;
    // Fills every cell of cells (10-bit values); the firmware sends the scan range's cells.
    virtual void Measure(const BoardSettings& settings, double boardTimeSeconds, ValueMatrix& cells) = 0;
    // The earliest board time at which the next frame may start, for a source that sets the
    // board's pace (a recording played back); nothing while it has no frame to give, and then no
    // frame starts. The default lets the board measure at its own pace.
    virtual std::optional<double> NextFrameDue(double boardNowSeconds) {
        (void)boardNowSeconds;
        return 0.0;
    }
};

// How the board paces its reports.
enum class BoardPacing {
    None,      // a waiting read gets the next report at once, one that does not wait finds none (tests, benchmarks)
    RealTime,  // about 1 ms per report on the wire plus the scan time of each frame (the demo)
};

// The simulated Interface Board: decodes configuration reports, measures while the run bit is 1
// and sends each frame as 1 to 3 input reports packed as the real firmware packs them.
class SimInterfaceBoard : public SimDevice {
public:
    explicit SimInterfaceBoard(std::shared_ptr<ValueSource> source, BoardPacing pacing = BoardPacing::None);
    // With BoardPacing::RealTime the board runs on the given clock (null: the steady clock). With
    // BoardPacing::None its time moves only when a read waits for its next report: its own, or
    // the given clock, which must then be one that jumps when slept on (tests share it with the
    // engine).
    SimInterfaceBoard(std::shared_ptr<ValueSource> source, BoardPacing pacing, std::shared_ptr<Clock> clock);

    // Test controls. (A test that needs a record of what reached the board wraps it: the board
    // keeps none.)
    BoardSettings Settings() const;                        // as decoded from the last configuration report
    void SendStaleReportsBeforeNextFrame(int count);       // that many reports with status bit 7 before the next frame start
    void SetAnswering(bool answering);                     // false: reads time out
    void MarkEveryReport(bool mark);                       // true: every report sent has status bit 7, so none starts a frame
    void LeaveContinuationsUnmarked(bool unmarked);        // true: no report sent has status bit 7, as a board that never marks its continuation reports
    void UnplugBeforeRead(int n);                          // unplugs just before the n-th read from now (1 = next)
    void UnplugBeforeWrite(int n);                         // unplugs just before the n-th write from now (1 = next)
    void StallHost(std::chrono::milliseconds duration);   // the next read returns only after this long, as a reader held up elsewhere: the host's queue fills and reports are lost
    // Extra conversion time per cell of the scan range, as a board slower than the frame-time
    // formula; limited so that a frame takes at most twice what the formula says.
    void SetExtraConversionTime(std::chrono::microseconds perCell);
    void WakeReaderLate(std::chrono::milliseconds late);  // the next read that waits and gets a report returns this long after it arrived, as a reader woken late on a loaded host
    int FramesSent() const;                                // frames measured and put on the wire

    int HandleRead(unsigned char* buffer, int length, int timeoutMs) override;
    int HandleWrite(const unsigned char* buffer, int length) override;
    void HandleOpen() override;
    void HandleDiscardQueued() override;

private:
    struct State;
    std::shared_ptr<State> m_state;
};
