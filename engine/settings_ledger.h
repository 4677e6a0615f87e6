#pragma once

#include <chrono>
#include <cstdint>

#include "core/clock.h"
#include "core/register_set.h"
#include "engine/board_pace.h"

// The board's settings on both sides of the link: the newest set the controls made, and the set
// the board has (as the last configuration report that went through sent it), each with its
// generation. From them follows which reports are old: the board may have begun their frame before
// its settings last changed, or while its front end settled after the change, when they arrive
// before the boundary of old frames. Reports skipped until the first frame after a change are no
// loss.
class SettingsLedger {
public:
    using TimePoint = Clock::TimePoint;

    // Longest settling pause a command may ask for.
    static constexpr int kMaxSettleMs = 1000;
    // How late after its due time a board's last report of a frame may still arrive.
    static constexpr std::chrono::microseconds kReportSlack{2000};

    // The settings a frame carries, with the generation of that set.
    struct FrameSettings {
        RegisterSet registers;
        std::uint64_t generation = 0;
    };
    // What a configuration report that went through did.
    struct Sent {
        bool changed = false;       // it changed what the board measures: the frames under way are old
        bool startedQuiet = false;  // it started a quiet board: its first frame ends a frame period later
    };

    void Set(const RegisterSet& registers, std::uint64_t generation);
    const RegisterSet& Registers() const { return m_registers; }
    const RegisterSet& BoardRegisters() const { return m_boardRegisters; }
    // The board measures as the newest set says (processing aside).
    bool BoardHasNewest() const;
    // The settings a frame measured now carries: what the board has, processed as the newest set
    // says, with the generation of that set.
    FrameSettings SettingsOfFramesNow() const;
    // The last run bit that went through was 1.
    bool BoardRunning() const { return m_boardRunning; }
    // A board told to stop (or found connected) may still send its last frame.
    bool BoardMaySend(TimePoint now) const { return m_boardRunning || now < m_boardQuietAfter; }

    // A new link: what the board holds, and whether it measures, is not known until the first
    // configuration report.
    void Connected();
    // The link closed: the board sends nothing more.
    void LinkClosed() { m_boardRunning = false; }
    // A configuration report with the newest settings and this run bit went through; it was
    // written after writtenFrom and before writtenAt.
    Sent ConfigurationSent(int run, TimePoint writtenFrom, TimePoint writtenAt, const BoardPace& pace);
    // Frames the board begins within this many milliseconds (at most kMaxSettleMs) of the last
    // change of its settings, or of the next one when the newest set has not reached it yet, are
    // old. True when that moved the boundary on: the frames under way are old.
    bool Settle(int milliseconds, TimePoint now, const BoardPace& pace);

    // Reports that arrive before this time may belong to a frame begun with older settings, or
    // before the front end settled.
    TimePoint OldFramesUntil() const { return m_oldFramesUntil; }
    // From a change until the first complete frame after it.
    bool Settling() const { return m_settling; }
    void FrameCompleted() { m_settling = false; }

private:
    RegisterSet m_registers;             // as the controls last set them
    std::uint64_t m_registersGeneration = 0;
    RegisterSet m_boardRegisters;        // as the last configuration report sent them
    std::uint64_t m_boardGeneration = 0;
    bool m_boardSettingsKnown = false;   // false until the first configuration report since connecting
    bool m_boardRunning = false;
    TimePoint m_boardQuietAfter{};
    TimePoint m_oldFramesUntil{};
    bool m_settling = false;
    TimePoint m_lastChangeAt{};               // the last change of the board's settings
    Clock::Duration m_settleAfterChange{};    // asked for the next change
};
