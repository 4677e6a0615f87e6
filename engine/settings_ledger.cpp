#include "engine/settings_ledger.h"

#include <algorithm>

#include "core/report.h"

namespace {

// Whether two register sets tell the board the same: the configuration reports they make, run
// bit aside, are equal.
bool SameBoardSettings(const RegisterSet& a, const RegisterSet& b) {
    OutputReport first;
    OutputReport second;
    EncodeConfiguration(a, 0, first);
    EncodeConfiguration(b, 0, second);
    return first == second;
}

}  // namespace

void SettingsLedger::Set(const RegisterSet& registers, std::uint64_t generation) {
    m_registers = registers;
    m_registersGeneration = generation;
}

bool SettingsLedger::BoardHasNewest() const { return SameBoardSettings(m_registers, m_boardRegisters); }

SettingsLedger::FrameSettings SettingsLedger::SettingsOfFramesNow() const {
    if (BoardHasNewest()) return {m_registers, m_registersGeneration};
    // The board did not take the newest settings (a failed write): its frames carry what it has.
    FrameSettings settings{m_boardRegisters, m_boardGeneration};
    settings.registers.updateRate = m_registers.updateRate;
    settings.registers.thresh = m_registers.thresh;
    settings.registers.stretch = m_registers.stretch;
    settings.registers.filt = m_registers.filt;
    return settings;
}

void SettingsLedger::Connected() {
    m_boardSettingsKnown = false;
    m_boardRunning = false;
    m_boardQuietAfter = {};
}

SettingsLedger::Sent SettingsLedger::ConfigurationSent(int run, TimePoint writtenFrom, TimePoint writtenAt,
                                                       const BoardPace& pace) {
    Sent sent;
    sent.changed = !m_boardSettingsKnown || !BoardHasNewest();
    const bool mayBeSending = BoardMaySend(writtenFrom);
    if (sent.changed) {
        // The frame the board is scanning was begun with the old settings: it may end as late as
        // a whole frame of them from now. The front end may have been asked time to settle.
        if (mayBeSending) {
            const RegisterSet& old = m_boardSettingsKnown ? m_boardRegisters : m_registers;
            m_oldFramesUntil = std::max(m_oldFramesUntil, writtenAt + pace.FrameTime(old) + kReportSlack);
            m_settling = true;
        }
        if (m_settleAfterChange > Clock::Duration::zero()) {
            // A frame is used only if it began after the settling time: its last report comes a
            // whole frame after it began.
            m_oldFramesUntil = std::max(m_oldFramesUntil,
                                        writtenAt + m_settleAfterChange + pace.FrameTime(m_registers) + kReportSlack);
            m_settling = true;
            m_settleAfterChange = Clock::Duration::zero();
        }
        m_lastChangeAt = writtenAt;
    }
    m_boardRegisters = m_registers;
    m_boardGeneration = m_registersGeneration;
    m_boardSettingsKnown = true;
    if (run == 1) {
        sent.startedQuiet = !mayBeSending;
        m_boardRunning = true;
    } else if (m_boardRunning) {
        m_boardRunning = false;
        m_boardQuietAfter = writtenAt + pace.FrameTime(m_boardRegisters) + kReportSlack;
    }
    return sent;
}

bool SettingsLedger::Settle(int milliseconds, TimePoint now, const BoardPace& pace) {
    const std::chrono::milliseconds time(std::clamp(milliseconds, 0, kMaxSettleMs));
    // Settings not yet on the board settle from when they reach it; so do the first ones after
    // connecting, whatever the board held before.
    if (!m_boardSettingsKnown || !BoardHasNewest()) {
        m_settleAfterChange = time;
        return false;
    }
    // A frame is used only if it began after the settling time: its reports end a whole frame
    // after it began.
    const TimePoint until = m_lastChangeAt + time + pace.FrameTime(m_boardRegisters) + kReportSlack;
    if (until <= now || until <= m_oldFramesUntil) return false;
    m_oldFramesUntil = until;
    m_settling = true;
    return true;
}
