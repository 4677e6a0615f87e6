// The settings ledger alone, on times the test gives: where the boundary of old frames falls after
// a configuration report, a stop or a settling time, and which settings a frame carries.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "engine/settings_ledger.h"

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using TimePoint = SettingsLedger::TimePoint;

// A whole-matrix frame with the default waits takes 11.1 ms by the board's schedule (5.1 ms of
// waits, three reports of 2 ms); its last report may come 2 ms after that.
constexpr microseconds kFrameAndSlack{13100};

const TimePoint t0 = TimePoint{} + std::chrono::hours(1);
TimePoint At(milliseconds time) { return t0 + time; }

RegisterSet WithSina(int sina) {
    RegisterSet r;
    r.SINA = sina;
    return r;
}

// A new link and the first configuration report at t0, which starts the board with SINA 63.
SettingsLedger::Sent Start(SettingsLedger& ledger) {
    ledger.Connected();
    ledger.Set(WithSina(63), 1);
    return ledger.ConfigurationSent(1, t0, t0, BoardPace{});
}

struct BoundaryRow {
    const char* name;
    // The steps from a new link on; returns what the last configuration report did.
    std::function<SettingsLedger::Sent(SettingsLedger&)> steps;
    std::optional<microseconds> oldFramesUntil;  // after t0; none: no frame is old
    bool settling;
    bool changed;
    bool startedQuiet;
};

class LedgerBoundary : public testing::TestWithParam<BoundaryRow> {};

TEST_P(LedgerBoundary, FallsWhereTheBoardMayStillSendOldOrUnsettledFrames) {
    const BoundaryRow& row = GetParam();
    SettingsLedger ledger;
    const SettingsLedger::Sent sent = row.steps(ledger);
    if (row.oldFramesUntil) {
        EXPECT_EQ(ledger.OldFramesUntil() - t0, *row.oldFramesUntil);
    } else {
        EXPECT_LE(ledger.OldFramesUntil(), t0) << "no frame is old";
    }
    EXPECT_EQ(ledger.Settling(), row.settling);
    EXPECT_EQ(sent.changed, row.changed);
    EXPECT_EQ(sent.startedQuiet, row.startedQuiet);
}

const BoundaryRow kBoundaryRows[] = {
    {"TheFirstReportStartsAQuietBoard", [](SettingsLedger& l) { return Start(l); }, std::nullopt, false, true, true},
    {"NewSettingsReachAMeasuringBoard",
     [](SettingsLedger& l) {
         Start(l);
         l.Set(WithSina(20), 2);
         return l.ConfigurationSent(1, At(milliseconds(50)), At(milliseconds(50)), BoardPace{});
     },
     milliseconds(50) + kFrameAndSlack, true, true, false},
    {"AChangeOfTheProcessingAloneLeavesEveryFrame",
     [](SettingsLedger& l) {
         Start(l);
         RegisterSet r = WithSina(63);
         r.thresh = 3;
         l.Set(r, 2);
         return l.ConfigurationSent(1, At(milliseconds(50)), At(milliseconds(50)), BoardPace{});
     },
     std::nullopt, false, false, false},
    {"ABoardJustStoppedMaySendTheFrameItWasScanning",
     [](SettingsLedger& l) {
         Start(l);
         l.ConfigurationSent(0, At(milliseconds(50)), At(milliseconds(50)), BoardPace{});
         l.Set(WithSina(20), 2);
         return l.ConfigurationSent(1, At(milliseconds(55)), At(milliseconds(55)), BoardPace{});
     },
     milliseconds(55) + kFrameAndSlack, true, true, false},
    {"ABoardQuietSinceItsStopSendsNothingOld",
     [](SettingsLedger& l) {
         Start(l);
         l.ConfigurationSent(0, At(milliseconds(50)), At(milliseconds(50)), BoardPace{});
         l.Set(WithSina(20), 2);
         return l.ConfigurationSent(1, At(milliseconds(70)), At(milliseconds(70)), BoardPace{});
     },
     std::nullopt, false, true, true},
    {"ASettleAskedBeforeTheChangeCountsFromIt",
     [](SettingsLedger& l) {
         Start(l);
         l.Set(WithSina(20), 2);
         EXPECT_FALSE(l.Settle(100, At(milliseconds(10)), BoardPace{})) << "the board has the old settings";
         return l.ConfigurationSent(1, At(milliseconds(50)), At(milliseconds(50)), BoardPace{});
     },
     milliseconds(150) + kFrameAndSlack, true, true, false},
    {"ASettleAskedAfterTheChangeCountsFromIt",
     [](SettingsLedger& l) {
         Start(l);
         l.Set(WithSina(20), 2);
         const SettingsLedger::Sent sent = l.ConfigurationSent(1, At(milliseconds(50)), At(milliseconds(50)), BoardPace{});
         EXPECT_TRUE(l.Settle(100, At(milliseconds(60)), BoardPace{})) << "the frames under way are old";
         return sent;
     },
     milliseconds(150) + kFrameAndSlack, true, true, false},
    {"ASettleIsAtMostASecond",
     [](SettingsLedger& l) {
         Start(l);
         l.Set(WithSina(20), 2);
         const SettingsLedger::Sent sent = l.ConfigurationSent(1, At(milliseconds(50)), At(milliseconds(50)), BoardPace{});
         l.Settle(5000, At(milliseconds(60)), BoardPace{});
         return sent;
     },
     milliseconds(1050) + kFrameAndSlack, true, true, false},
    {"ASettleAlreadyOverMakesNoFrameOld",
     [](SettingsLedger& l) {
         const SettingsLedger::Sent sent = Start(l);
         EXPECT_FALSE(l.Settle(5, At(milliseconds(500)), BoardPace{}));
         return sent;
     },
     std::nullopt, false, true, true},
    {"AfterANewLinkASettleWaitsForTheFirstReport",
     [](SettingsLedger& l) {
         Start(l);
         l.Connected();  // the same settings, but what the board holds is not known
         EXPECT_FALSE(l.Settle(100, At(milliseconds(50)), BoardPace{}));
         return l.ConfigurationSent(1, At(milliseconds(60)), At(milliseconds(60)), BoardPace{});
     },
     milliseconds(160) + kFrameAndSlack, true, true, true},
    {"TheFirstCompleteFrameEndsTheSettlingNotTheBoundary",
     [](SettingsLedger& l) {
         Start(l);
         l.Set(WithSina(20), 2);
         const SettingsLedger::Sent sent = l.ConfigurationSent(1, At(milliseconds(50)), At(milliseconds(50)), BoardPace{});
         l.FrameCompleted();
         return sent;
     },
     milliseconds(50) + kFrameAndSlack, false, true, false},
};

INSTANTIATE_TEST_SUITE_P(Rows, LedgerBoundary, testing::ValuesIn(kBoundaryRows),
                         [](const testing::TestParamInfo<BoundaryRow>& info) { return std::string(info.param.name); });

// A board that did not take the newest settings (a failed write) measures with what it has; the
// processing and the update rate are the host's, and apply at once.
TEST(SettingsLedger, FramesCarryWhatTheBoardMeasuresWithProcessedAsTheNewestSetSays) {
    SettingsLedger ledger;
    Start(ledger);
    RegisterSet newest = WithSina(20);
    newest.thresh = 4;
    newest.stretch = 2;
    newest.filt = 3;
    newest.updateRate = 7;
    ledger.Set(newest, 2);
    EXPECT_FALSE(ledger.BoardHasNewest());
    SettingsLedger::FrameSettings frames = ledger.SettingsOfFramesNow();
    EXPECT_EQ(frames.registers.SINA, 63);
    EXPECT_EQ(frames.registers.thresh, 4);
    EXPECT_EQ(frames.registers.stretch, 2);
    EXPECT_EQ(frames.registers.filt, 3);
    EXPECT_EQ(frames.registers.updateRate, 7);
    EXPECT_EQ(frames.generation, 1u);

    ledger.ConfigurationSent(1, At(milliseconds(50)), At(milliseconds(50)), BoardPace{});
    frames = ledger.SettingsOfFramesNow();
    EXPECT_EQ(frames.registers, newest);
    EXPECT_EQ(frames.generation, 2u);
}

}  // namespace
