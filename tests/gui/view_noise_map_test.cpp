// The "Noise Map" window: per-cell noise of the frames in the engine's history, its colours, the
// worst cell, the SNR, and the numbers it copies and saves.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <array>

#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/settings.h>
#include <wx/spinctrl.h>
#include <wx/testing.h>
#include <wx/uiaction.h>

#include "contrast.h"
#include "controller_fixture.h"
#include "engine/frame_history.h"
#include "gui_test_support.h"
#include "views/display_hub.h"
#include "views/noise_map.h"
#include "core/cell_statistics.h"
#include "support/temp_path.h"
#include "recording/capture_file.h"
#include "engine/measurement_engine.h"
#include "sim/sim_bus.h"
#include "sim/touch_model.h"
#include "support/board_doubles.h"

// Last: the X headers define None, a name the simulated board uses too.
#include "screen_pixels.h"
#undef None

namespace {

// The window's controls, reachable from the tests.
class TestNoiseMap : public noise_map {
public:
    using noise_map::noise_map;
    using frame_noise::m_buttonSaveCsv;
    using frame_noise::m_checkLeaveOutTouched;
    using frame_noise::m_choiceQuantity;
    using frame_noise::m_spinFrames;
    using frame_noise::m_staticTextCounted;
    using frame_noise::m_textDefinitions;
    using frame_noise::m_staticTextSignalNote;
    using frame_noise::m_staticTextSnr;
    using frame_noise::m_staticTextWorst;
    using frame_noise::m_textSignal;
    using frame_noise::m_toggleMeasureSignal;
    using frame_noise::m_panel;
};

// The scan range of most tests: rows 0..1 and columns 1..3 (1-based registers ROWSTART 1 ..
// ROWEND 2, COLSTART 2 .. COLEND 4).
RegisterSet SmallRange() {
    RegisterSet r;
    r.ROWSTART = 1;
    r.ROWEND = 2;
    r.COLSTART = 2;
    r.COLEND = 4;
    return r;
}

ValueMatrix Filled(int value) {
    ValueMatrix m;
    for (auto& row : m) row.fill(value);
    return m;
}

// Display values of an untouched panel (above the untouched level: no touch weighs anything).
const ValueMatrix kUntouched = Filled(600);

// Display values with a finger on cell (1, 2).
ValueMatrix Touched() {
    ValueMatrix display = kUntouched;
    display[1][2] = 300;
    return display;
}

MeasuredFrame Frame(std::uint64_t generation, const RegisterSet& registers, const ValueMatrix& raw,
                    const ValueMatrix& display = kUntouched) {
    MeasuredFrame frame;
    frame.calibrated = true;
    frame.generation = generation;
    frame.registers = registers;
    frame.raw = raw;
    frame.display = display;
    return frame;
}

// Four frames whose cells of the small range have these raw values, frame by frame; every cell
// outside the range changes wildly and must not show.
//   cell   values               mean   p2p  squared differences       std (population)
//   (0,1)  100 104  98 102      101      6  1 + 9 + 9 + 1 = 20        sqrt(5)    = 2.236
//   (0,2)  500 500 500 500      500      0  0                         0
//   (0,3)   10  20  10  20       15     10  4 x 25 = 100              sqrt(25)   = 5
//   (1,1)    0 1023  0 1023    511.5  1023  4 x 511.5^2               511.5
//   (1,2)    7   7   7   8     7.25      1  3 x 0.0625 + 0.5625 = .75 sqrt(.1875) = 0.433
//   (1,3)  200 190 210 200      200     20  0 + 100 + 100 + 0 = 200   sqrt(50)   = 7.071
std::vector<ValueMatrix> KnownFrames() {
    const int cells[6][4] = {{100, 104, 98, 102}, {500, 500, 500, 500}, {10, 20, 10, 20},
                             {0, 1023, 0, 1023},  {7, 7, 7, 8},         {200, 190, 210, 200}};
    std::vector<ValueMatrix> frames;
    for (int f = 0; f < 4; ++f) {
        ValueMatrix raw = Filled(37 * f * f + 3);
        for (int i = 0; i < 6; ++i) raw[i / 3][1 + i % 3] = cells[i][f];
        frames.push_back(raw);
    }
    return frames;
}

struct CellNumbers {
    int row;
    int col;
    const char* p2p;
    const char* std;
    const char* snr100;  // with a signal of 100 counts: 100 / max(p2p, 1)
};
const CellNumbers kKnownCells[] = {
    {0, 1, "6", "2.24", "16.7"},       {0, 2, "0", "0.00", "100.0"}, {0, 3, "10", "5.00", "10.0"},
    {1, 1, "1023", "511.50", "0.1"}, {1, 2, "1", "0.43", "100.0"}, {1, 3, "20", "7.07", "5.0"},
};

wxColour Pixel(const wxImage& image, int x, int y) {
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

// The colour most pixels of the area have: a cell's fill, whatever its number covers.
wxColour MostCommonColour(const wxImage& image, const wxRect& area) {
    std::map<unsigned long, int> counts;
    for (int y = area.y; y <= area.GetBottom(); ++y) {
        for (int x = area.x; x <= area.GetRight(); ++x) ++counts[Pixel(image, x, y).GetRGB()];
    }
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    wxColour colour;
    colour.SetRGB(static_cast<wxUint32>(most->first));
    return colour;
}

class NoiseMapView : public testing::Test {
protected:
    void SetUp() override { window->ReadFrom(history); }

    void TearDown() override {
        window->Destroy();
        PumpEvents();
    }

    // Adds the frames to the history and lets the window read them.
    void Measure(const std::vector<MeasuredFrame>& frames) {
        for (const MeasuredFrame& frame : frames) history.Add(frame);
        window->FramesMeasured();
        window->BringUpToDate();
    }

    void MeasureKnownFrames(std::uint64_t generation = 1) {
        std::vector<MeasuredFrame> frames;
        for (const ValueMatrix& raw : KnownFrames()) frames.push_back(Frame(generation, SmallRange(), raw));
        Measure(frames);
    }

    void Choose(int item) {
        window->m_choiceQuantity->SetSelection(item);
        wxCommandEvent event(wxEVT_CHOICE, window->m_choiceQuantity->GetId());
        event.SetInt(item);
        window->m_choiceQuantity->GetEventHandler()->ProcessEvent(event);
    }

    void Check(wxCheckBox* box, bool checked) {
        box->SetValue(checked);
        wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
        event.SetInt(checked ? 1 : 0);
        box->GetEventHandler()->ProcessEvent(event);
    }

    void PressMeasureSignal(bool down) {
        window->m_toggleMeasureSignal->SetValue(down);
        wxCommandEvent event(wxEVT_TOGGLEBUTTON, window->m_toggleMeasureSignal->GetId());
        event.SetInt(down ? 1 : 0);
        window->m_toggleMeasureSignal->GetEventHandler()->ProcessEvent(event);
    }

    void SetFrameCount(int frames) {
        window->m_spinFrames->SetValue(frames);
        wxSpinEvent event(wxEVT_SPINCTRL, window->m_spinFrames->GetId());
        event.SetPosition(frames);
        window->m_spinFrames->GetEventHandler()->ProcessEvent(event);
    }

    // The canvas's picture as the window paints it.
    wxImage Painted() const {
        const wxSize size = window->Canvas()->GetClientSize();
        wxBitmap bitmap(size, 24);
        {
            wxMemoryDC dc(bitmap);
            window->PaintPicture(dc);
        }
        return bitmap.ConvertToImage();
    }

    NoiseMapLayout Layout() const {
        wxBitmap bitmap(1, 1, 24);
        wxMemoryDC dc(bitmap);
        dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
        return LayOutNoiseMap(window->Canvas()->GetClientSize(), dc);
    }

    // The texts the map shows, by cell.
    std::map<std::pair<int, int>, wxString> ShownTexts() const {
        std::map<std::pair<int, int>, wxString> texts;
        const NoiseMapPicture& picture = window->Picture();
        for (int row = 0; row < kMatrixSize; ++row) {
            for (int col = 0; col < kMatrixSize; ++col) {
                if (picture.values[row][col]) texts[{row, col}] = NoiseCellText(picture.quantity, *picture.values[row][col]);
            }
        }
        return texts;
    }

    FrameHistory history;
    TestNoiseMap* window = new TestNoiseMap(nullptr);
};

TEST_F(NoiseMapView, ShowsEachCellsPeakToPeakStandardDeviationAndSnrAsComputedByHand) {
    window->Show(true);
    MeasureKnownFrames();
    window->m_textSignal->SetValue("100");
    const struct {
        int item;
        const char* CellNumbers::*text;
        int worstRow;
        int worstCol;
    } quantities[] = {
        {frame_noise::kPeakToPeakItem, &CellNumbers::p2p, 1, 1},
        {frame_noise::kStandardDeviationItem, &CellNumbers::std, 1, 1},
        {frame_noise::kSnrItem, &CellNumbers::snr100, 1, 1},
    };
    for (const auto& q : quantities) {
        SCOPED_TRACE(q.item);
        Choose(q.item);
        std::map<std::pair<int, int>, wxString> expected;
        for (const CellNumbers& cell : kKnownCells) expected[{cell.row, cell.col}] = cell.*q.text;
        EXPECT_EQ(ShownTexts(), expected) << "only the cells of the scan range show a number";
        EXPECT_EQ(window->Picture().worstRow, q.worstRow);
        EXPECT_EQ(window->Picture().worstCol, q.worstCol);
    }
    EXPECT_EQ(window->m_staticTextCounted->GetLabel(),
              "4 of 100 frames counted; 0 with a touch or near one left out.");
    // The SNRs sorted: 0.098, 5, 10, 16.7, 100, 100; the median halfway between 10 and 16.7.
    EXPECT_EQ(window->m_staticTextSignalNote->GetLabel(), "Signal: 100.0 counts, given.");
    EXPECT_EQ(window->m_staticTextSnr->GetLabel(), "SNR: worst 0.1 at row 1, col 1; median 13.3.");
    Choose(frame_noise::kStandardDeviationItem);
    EXPECT_EQ(window->m_staticTextWorst->GetLabel(), "Worst cell: row 1, col 1, standard deviation 511.50 counts.");
}

TEST_F(NoiseMapView, StatesItsDefinitionsThePopulationStandardDeviationAmongThem) {
    const wxString definitions = window->m_textDefinitions->GetValue();
    for (const char* words : {"largest raw value minus the smallest", "divided by the number of frames",
                              "population form", "the noise taken as at least 1 count", "frames with a touch against"}) {
        SCOPED_TRACE(words);
        EXPECT_NE(definitions.Find(words), wxNOT_FOUND);
    }
}

// Peak-to-peak 0, 10, 20 and 40 lie at 0, a quarter, half and all of the scale, which starts at 0
// and tops at the largest value.
TEST_F(NoiseMapView, ColoursCellsBlueToRedAlongTheScaleAndRingsTheWorstCell) {
    window->Show(true);
    const int spreads[] = {0, 10, 20, 40};
    std::vector<MeasuredFrame> frames;
    for (int f = 0; f < 2; ++f) {
        ValueMatrix raw = Filled(100);
        for (int i = 0; i < 4; ++i) raw[0][i] = 100 + f * spreads[i];
        RegisterSet r;
        r.ROWEND = 1;
        r.COLEND = 4;
        frames.push_back(Frame(1, r, raw));
    }
    Measure(frames);
    ASSERT_TRUE(WaitFor([&] { return window->Canvas()->GetClientSize().x > 200; }));
    const wxImage image = Painted();
    const NoiseMapLayout layout = Layout();
    const wxColour expected[] = {wxColour(0x21, 0x66, 0xac), wxColour(0xab, 0xd9, 0xe9), wxColour(0xff, 0xff, 0xbf),
                                 wxColour(0xb2, 0x18, 0x2b)};
    for (int col = 0; col < 4; ++col) {
        SCOPED_TRACE(col);
        const wxRect cell = layout.CellRect(0, col);
        // Inside the worst cell's ring.
        EXPECT_EQ(MostCommonColour(image, wxRect(cell).Deflate(6)), expected[col]);
        const bool worst = col == 3;
        EXPECT_EQ(Pixel(image, cell.x + 2, cell.y + cell.height / 2) == wxColour(0, 0, 0), worst);
        EXPECT_EQ(Pixel(image, cell.x + 3, cell.y + cell.height / 2) == wxColour(255, 255, 255), worst);
    }
    EXPECT_EQ(window->m_staticTextWorst->GetLabel(), "Worst cell: row 0, col 3, peak-to-peak 40 counts.");
    // Outside the scan range: the canvas's background in the middle of the cell.
    const wxRect outside = layout.CellRect(1, 0);
    EXPECT_EQ(Pixel(image, outside.x + outside.width / 2, outside.y + outside.height / 2),
              wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));

    // With the SNR the colours turn round: the least SNR is the worst and red.
    window->m_textSignal->SetValue("80");
    Choose(frame_noise::kSnrItem);
    const wxImage snr = Painted();
    // 80 / max(p2p, 1): 80, 8, 4, 2; the scale tops at 80. SNR 4 lies 0.95 of the way to red:
    // four fifths from orange (253, 174, 97) to red (178, 24, 43).
    EXPECT_EQ(MostCommonColour(snr, layout.CellRect(0, 0).Deflate(6)), expected[0]);
    EXPECT_EQ(MostCommonColour(snr, layout.CellRect(0, 2).Deflate(6)), wxColour(193, 54, 54));
    EXPECT_EQ(window->Picture().worstCol, 3);
}

// A frame that changes one cell's noise, and not the top of the scale, repaints that cell only; the
// screen then shows the new picture.
TEST_F(NoiseMapView, ANewValueRepaintsItsCellAndTheScreenShowsTheNewPicture) {
    window->Move(0, 0);
    window->Show(true);
    MeasureKnownFrames();
    const auto screenShowsPicture = [&] {
        const wxImage screen = ScreenPixels(*window->Canvas());
        const wxImage painted = Painted();
        if (!screen.IsOk() || screen.GetSize() != painted.GetSize()) return false;
        long differing = 0;
        for (int y = 0; y < screen.GetHeight(); ++y) {
            for (int x = 0; x < screen.GetWidth(); ++x) {
                const wxColour a = Pixel(screen, x, y);
                const wxColour b = Pixel(painted, x, y);
                if (std::abs(a.Red() - b.Red()) > 40 || std::abs(a.Green() - b.Green()) > 40 ||
                    std::abs(a.Blue() - b.Blue()) > 40) {
                    ++differing;
                }
            }
        }
        return differing * 100 < static_cast<long>(screen.GetWidth()) * screen.GetHeight();
    };
    ASSERT_TRUE(WaitFor(screenShowsPicture));

    wxRegion repainted;
    window->Canvas()->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
        repainted.Union(window->Canvas()->GetUpdateRegion());
        event.Skip();
    });
    // Cell (0, 3) read 10 and 20; 40 makes its peak-to-peak 30, below the top of 1023.
    ValueMatrix raw = KnownFrames()[3];
    raw[0][3] = 40;
    Measure({Frame(1, SmallRange(), raw)});
    ASSERT_EQ(ShownTexts()[std::make_pair(0, 3)], "30");
    const wxRect cell = Layout().CellRect(0, 3);
    ASSERT_TRUE(WaitFor([&] { return repainted.Contains(cell) == wxInRegion; }));
    EXPECT_EQ(repainted.Contains(Layout().CellRect(1, 1)), wxOutRegion) << "an unchanged cell is not painted again";
    EXPECT_TRUE(WaitFor(screenShowsPicture));
}

// The worst cell's ring moves to another cell of the same row while the scale and the old cell's
// number stay: the old cell is painted again, without its ring.
TEST_F(NoiseMapView, AWorstCellRingMovingWithinARowLeavesNoOldRingBehind) {
    window->Move(0, 0);
    window->Show(true);
    window->m_textSignal->SetValue("100");
    Choose(frame_noise::kSnrItem);
    // Row by row: (0,1) (0,2) (0,3) (1,1) (1,2) (1,3).
    const auto frame = [&](std::array<int, 6> cells) {
        ValueMatrix raw = Filled(0);
        for (int i = 0; i < 6; ++i) raw[i / 3][1 + i % 3] = cells[static_cast<size_t>(i)];
        return Frame(1, SmallRange(), raw);
    };
    // Peak-to-peak 6, 0, 4, 2, 1, 3: the least SNR (16.7) at (0,1), the largest (100) at (0,2).
    Measure({frame({100, 500, 10, 50, 7, 200}), frame({106, 500, 14, 52, 8, 203})});
    ASSERT_EQ(window->Picture().worstRow, 0);
    ASSERT_EQ(window->Picture().worstCol, 1);
    ASSERT_TRUE(WaitFor([&] { return window->Canvas()->IsShownOnScreen(); }));
    PumpEvents();

    wxRegion repainted;
    window->Canvas()->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
        repainted.Union(window->Canvas()->GetUpdateRegion());
        event.Skip();
    });
    // (0,3) goes to a peak-to-peak of 14, the worst now; no other cell's number changes.
    Measure({frame({103, 500, 24, 51, 7, 201})});
    ASSERT_EQ(window->Picture().worstRow, 0);
    ASSERT_EQ(window->Picture().worstCol, 3);
    ASSERT_TRUE(WaitFor([&] { return repainted.Contains(Layout().CellRect(0, 3)) == wxInRegion; }));
    EXPECT_EQ(repainted.Contains(Layout().CellRect(0, 1)), wxInRegion) << "the old ring stays on the screen";
    EXPECT_EQ(repainted.Contains(Layout().CellRect(1, 2)), wxOutRegion) << "an unchanged cell is not painted again";
}

TEST_F(NoiseMapView, ChangedSettingsOrScanRangeStartTheStatisticsAgain) {
    const struct {
        const char* name;
        std::uint64_t generation;
        bool otherRange;
        size_t counted;  // after a fifth frame
        const char* p2p;  // of cell (0, 1); the fifth frame reads 300 there
    } cases[] = {
        {"same settings", 1, false, 5, "202"},
        {"new generation", 2, false, 1, "0"},
        {"other scan range, same generation", 1, true, 1, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MeasureKnownFrames(1);
        ASSERT_EQ(window->Noise().FramesCounted(), 4u);
        RegisterSet registers = SmallRange();
        if (c.otherRange) registers.ROWEND = 3;
        ValueMatrix raw = KnownFrames()[0];
        raw[0][1] = 300;
        Measure({Frame(c.generation, registers, raw)});
        EXPECT_EQ(window->Noise().FramesCounted(), c.counted);
        EXPECT_EQ(ShownTexts()[std::make_pair(0, 1)], c.p2p);
        EXPECT_TRUE(window->m_staticTextCounted->GetLabel().StartsWith(wxString::Format("%zu of 100 frames", c.counted)));
        // The next case starts from settings of its own.
        Measure({Frame(99, SmallRange(), raw)});
    }
}

TEST_F(NoiseMapView, LeavesOutFramesWithATouchWhenAsked) {
    const auto measureWithOneTouch = [&](std::uint64_t generation) {
        ValueMatrix touchedRaw = Filled(100);
        touchedRaw[1][2] = 300;
        std::vector<MeasuredFrame> frames = {Frame(generation, SmallRange(), Filled(100)),
                                             Frame(generation, SmallRange(), touchedRaw, Touched()),
                                             Frame(generation, SmallRange(), Filled(100))};
        // A second apart: farther from the touch than its margin.
        for (std::size_t i = 0; i < frames.size(); ++i) frames[i].readAt = EngineClock::time_point(std::chrono::seconds(i + 1));
        Measure(frames);
    };
    ASSERT_TRUE(window->m_checkLeaveOutTouched->GetValue()) << "left out unless the user says otherwise";
    measureWithOneTouch(1);
    EXPECT_EQ(window->Noise().FramesCounted(), 2u);
    EXPECT_EQ(ShownTexts()[std::make_pair(1, 2)], "0");
    EXPECT_EQ(window->m_staticTextCounted->GetLabel(),
              "2 of 100 frames counted; 1 with a touch or near one left out.");

    // Counted again, from the frames that come after the change.
    Check(window->m_checkLeaveOutTouched, false);
    EXPECT_EQ(window->Noise().FramesCounted(), 0u);
    measureWithOneTouch(1);
    EXPECT_EQ(window->Noise().FramesCounted(), 3u);
    EXPECT_EQ(ShownTexts()[std::make_pair(1, 2)], "200");
    EXPECT_EQ(window->m_staticTextCounted->GetLabel(), "3 of 100 frames counted.");
}

// Frames 10 ms apart, a touch in frames 50 to 59: the frames within 300 ms before and after it
// are left out with it (a finger comes and goes weaker than a touch), the others count; those
// that may still be near a touch to come wait until its margin has passed.
TEST(NoiseTouchMargin, FramesNearATouchAreLeftOutWithIt) {
    RecentNoise noise;
    noise.SetFrameCount(RecentNoise::kMostFrames);
    const auto at = [](int frame) { return EngineClock::time_point(std::chrono::milliseconds(1000 + 10 * frame)); };
    for (int k = 0; k < 120; ++k) {
        MeasuredFrame frame = Frame(1, SmallRange(), Filled(100), (k >= 50 && k < 60) ? Touched() : kUntouched);
        frame.readAt = at(k);
        noise.Add(frame);
    }
    // Frames 0..19 lie more than 300 ms before frame 50; 20..49 within. After the touch, frames
    // 60..89 lie within 300 ms of frame 59, and 90..119 beyond; of these, the last 30 are within
    // 300 ms of the newest frame and wait.
    EXPECT_EQ(noise.FramesCounted(), 20u);
    EXPECT_EQ(noise.TouchedLeftOut(), 30u + 10u + 30u);
    EXPECT_EQ(noise.FramesWaiting(), 30u);
    noise.CountFramesBefore(at(119) + std::chrono::milliseconds(1));
    EXPECT_EQ(noise.FramesCounted(), 50u);
    EXPECT_EQ(noise.FramesWaiting(), 0u);
}

// Frames just measured wait for their margin; when no frame comes after them (the board
// stopped), the window counts them once it has passed, without being asked.
TEST_F(NoiseMapView, FramesWaitingForTheirMarginCountOnceItHasPassedWithoutNewFrames) {
    window->Show(true);
    std::vector<MeasuredFrame> frames;
    for (const int value : {100, 104, 98}) {
        MeasuredFrame frame = Frame(1, SmallRange(), Filled(value));
        frame.readAt = EngineClock::now() + std::chrono::milliseconds(200);
        frames.push_back(frame);
    }
    Measure(frames);
    EXPECT_EQ(window->Noise().FramesCounted(), 0u) << "a touch may yet come within the margin";
    EXPECT_TRUE(WaitFor([&] { return window->Noise().FramesCounted() == 3u; }));
    EXPECT_EQ(window->m_staticTextCounted->GetLabel(), "3 of 100 frames counted; 0 with a touch or near one left out.");
    EXPECT_EQ(ShownTexts()[std::make_pair(0, 1)], "6");
}

// The demo's automatic fingers glide over the panel, come and go: with frames with a touch left
// out, after a calibration, the worst cell's peak-to-peak noise over the newest 100 frames stays
// within 1.5 times the worst cell's noise of the untouched panel, looked at every 0.5 s over 24 s.
TEST(NoiseTouchMargin, MovingFingersNeverReachTheStatistics) {
    const auto worstOverLooks = [](bool fingers) {
        auto clock = std::make_shared<ManualClock>();
        auto model = std::make_shared<TouchMatrixModel>(7);
        model->SetScriptEnabled(fingers);
        model->HoldScriptOff(true);
        auto bus = std::make_shared<SimBus>();
        bus->AddDevice(std::make_shared<SimInterfaceBoard>(model, BoardPacing::RealTime, clock));
        MeasurementEngine engine(bus, EngineThreading::Manual, FrameKeeping::EveryFrame, clock);
        engine.Connect();
        engine.Calibrate();
        model->HoldScriptOff(false);
        engine.StartContinuous();
        RecentNoise noise;
        std::vector<MeasuredFrame> frames;
        int worst = 0;
        const auto start = clock->now;
        auto nextLook = start + std::chrono::milliseconds(2000);
        for (int cycle = 0; cycle < 1000000 && clock->now - start < std::chrono::seconds(26); ++cycle) {
            engine.RunCycleNow();
            engine.TakeMeasuredFrames(frames);
            for (const MeasuredFrame& frame : frames) noise.Add(frame);
            if (clock->now < nextLook) continue;
            nextLook += std::chrono::milliseconds(500);
            noise.CountFramesBefore(clock->now - RecentNoise::kTouchMargin);
            for (const CellStatistics::Cell& cell : noise.Cells()) worst = std::max(worst, cell.peakToPeak);
        }
        EXPECT_TRUE(noise.Calibrated());
        if (fingers) EXPECT_GT(noise.TouchedLeftOut(), 500u) << "the fingers came";
        return worst;
    };
    const int untouched = worstOverLooks(false);
    const int withFingers = worstOverLooks(true);
    ASSERT_GT(untouched, 0);
    EXPECT_LE(withFingers, 1.5 * untouched) << "untouched " << untouched;
}

// Without a baseline the display values are the raw ones: at a low gain (raw below 460) touch
// location would find a touch in every frame. No touch is looked for then: every frame counts,
// and the window says so.
TEST_F(NoiseMapView, WithoutABaselineEveryFrameCountsAtAnyGain) {
    std::vector<MeasuredFrame> frames;
    for (const int raw : {300, 304, 298}) {
        MeasuredFrame frame = Frame(1, SmallRange(), Filled(raw), Filled(raw));
        frame.calibrated = false;
        frames.push_back(frame);
    }
    Measure(frames);
    EXPECT_EQ(window->Noise().FramesCounted(), 3u);
    EXPECT_EQ(ShownTexts()[std::make_pair(1, 2)], "6");
    EXPECT_EQ(window->m_staticTextCounted->GetLabel(), "3 of 100 frames counted; no baseline: none left out.");
}

TEST_F(NoiseMapView, CountsOnlyTheNewestFramesOfTheNumberSet) {
    SetFrameCount(3);
    std::vector<MeasuredFrame> frames;
    for (int value : {0, 100, 1, 2, 4}) frames.push_back(Frame(1, SmallRange(), Filled(value)));
    Measure(frames);
    // The newest three: 1, 2, 4.
    EXPECT_EQ(ShownTexts()[std::make_pair(0, 1)], "3");
    EXPECT_EQ(window->m_staticTextCounted->GetLabel().BeforeFirst(';'), "3 of 3 frames counted");
    // Fewer frames drop the oldest at once.
    SetFrameCount(2);
    EXPECT_EQ(ShownTexts()[std::make_pair(0, 1)], "2");
    // The window never takes fewer than two.
    SetFrameCount(1);
    EXPECT_EQ(window->Noise().FrameCount(), 2);
}

TEST_F(NoiseMapView, SignalDeltaFieldTakesPositiveNumbersOnly) {
    MeasureKnownFrames();
    const struct {
        const char* text;
        bool taken;
    } cases[] = {{"100", true}, {" 2.5 ", true}, {"", false}, {"abc", false}, {"0", false}, {"-3", false}, {"inf", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        window->m_textSignal->SetValue(c.text);
        EXPECT_EQ(window->Noise().Signal().has_value(), c.taken);
        EXPECT_EQ(window->m_staticTextSnr->GetLabel().StartsWith("SNR: worst"), c.taken);
    }
    window->m_textSignal->SetValue("abc");
    EXPECT_EQ(window->m_staticTextSignalNote->GetLabel(), "Signal: the delta is not a number of counts above 0.");
    EXPECT_EQ(window->m_staticTextSnr->GetLabel(), "SNR: needs a signal.");
    Choose(frame_noise::kSnrItem);
    EXPECT_TRUE(ShownTexts().empty()) << "no SNR without a signal";
}

// Untouched frames first; then, with the button down, frames with a finger on cell (1, 2) that
// lower its raw value by 150 and cell (0, 1)'s by 30.
TEST_F(NoiseMapView, MeasuresTheSignalAsTheLargestChangeOfACellsMeanWhileTouched) {
    Measure({Frame(1, SmallRange(), Filled(500)), Frame(1, SmallRange(), Filled(502))});
    PressMeasureSignal(true);
    ASSERT_TRUE(window->Noise().MeasuringSignal());
    std::vector<MeasuredFrame> touched;
    for (int f = 0; f < RecentNoise::kSignalFrames; ++f) {
        ValueMatrix raw = Filled(501);
        raw[1][2] = 351;
        raw[0][1] = 471;
        touched.push_back(Frame(1, SmallRange(), raw, Touched()));
        if (f == 0) touched.push_back(Frame(1, SmallRange(), Filled(501)));  // no touch: not taken
    }
    Measure({touched.begin(), touched.begin() + 5});
    EXPECT_EQ(window->m_staticTextSignalNote->GetLabel(), "Touch and hold a cell: 4 of 20 frames with a touch.");
    Measure({touched.begin() + 5, touched.end()});
    ASSERT_FALSE(window->Noise().MeasuringSignal());
    EXPECT_FALSE(window->m_toggleMeasureSignal->GetValue()) << "the button comes up when the signal is in";
    ASSERT_TRUE(window->Noise().Signal());
    // The untouched means were 501 when the button went down.
    EXPECT_DOUBLE_EQ(window->Noise().Signal()->counts, 150.0);
    EXPECT_EQ(window->m_textSignal->GetValue(), "150.0");
    EXPECT_EQ(window->m_staticTextSignalNote->GetLabel(), "Signal: 150.0 counts, measured at row 1, col 2 (20 frames).");
    EXPECT_TRUE(window->m_staticTextSnr->GetLabel().StartsWith("SNR: worst"));

    // The signal belongs to its settings.
    Measure({Frame(2, SmallRange(), Filled(500))});
    EXPECT_FALSE(window->Noise().Signal());
    EXPECT_EQ(window->m_textSignal->GetValue(), "");
}

TEST_F(NoiseMapView, TheSignalButtonNeedsUntouchedFramesAndCancelsWhenPressedAgain) {
    PressMeasureSignal(true);
    EXPECT_FALSE(window->m_toggleMeasureSignal->GetValue()) << "no untouched means yet";
    MeasureKnownFrames();
    PressMeasureSignal(true);
    EXPECT_TRUE(window->Noise().MeasuringSignal());
    PressMeasureSignal(false);
    EXPECT_FALSE(window->Noise().MeasuringSignal());
    EXPECT_EQ(window->m_staticTextSignalNote->GetLabel(), "Signal: none; type a delta or touch and hold a cell.");

    // Without a baseline the display values show no touch: the window says what to do.
    PressMeasureSignal(true);
    MeasuredFrame uncalibrated = Frame(1, SmallRange(), KnownFrames()[0], Touched());
    uncalibrated.calibrated = false;
    Measure({uncalibrated});
    EXPECT_EQ(window->m_staticTextSignalNote->GetLabel(), "Calibrate first: touches are found in calibrated values only.");
}

// The text parses back, cell for cell, into the numbers the map shows.
std::vector<std::vector<std::string>> ParseTable(const wxString& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text.utf8_string());
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> cells;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, '\t');) cells.push_back(field);
        rows.push_back(cells);
    }
    return rows;
}

TEST_F(NoiseMapView, CopiesTheShownNumbersAsTabSeparatedRows) {
    window->Show(true);
    MeasureKnownFrames();
    Choose(frame_noise::kStandardDeviationItem);
    const std::vector<std::vector<std::string>> expected = {{"2.24", "0.00", "5.00"}, {"511.50", "0.43", "7.07"}};
    EXPECT_EQ(ParseTable(NoiseMapText(window->Picture())), expected);

    ASSERT_TRUE(window->CopyToClipboard());
    wxTextDataObject data;
    {
        wxClipboardLocker clipboard;
        ASSERT_FALSE(!clipboard);
        ASSERT_TRUE(wxTheClipboard->GetData(data));
    }
    EXPECT_EQ(ParseTable(data.GetText()), expected);
    EXPECT_TRUE(data.GetText().EndsWith("\n"));

    // The context menu offers the same.
    const std::unique_ptr<wxMenu> menu(window->CreateContextMenu());
    ASSERT_NE(menu->FindItem(wxID_COPY), nullptr);
    EXPECT_EQ(menu->FindItem(wxID_COPY)->GetItemLabel(), "&Copy\tCtrl+C");
    ASSERT_NE(menu->FindItem(wxID_SAVEAS), nullptr);
}

// Pressed for real: Tab reaches the map, and Ctrl+C there copies its numbers; in the signal field
// Ctrl+C stays the field's own.
TEST_F(NoiseMapView, MapTakesTheFocusAndCopiesWithCtrlCByKeyboard) {
    window->Show(true);
    window->Raise();
    MeasureKnownFrames();
    wxTheClipboard->Clear();
    EXPECT_TRUE(window->Canvas()->AcceptsFocusFromKeyboard());
    window->m_toggleMeasureSignal->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return window->m_toggleMeasureSignal->HasFocus(); }));
    wxUIActionSimulator keyboard;
    keyboard.Char(WXK_TAB);
    ASSERT_TRUE(WaitFor([&] { return window->Canvas()->HasFocus(); }));
    keyboard.Char('C', wxMOD_CONTROL);
    const auto clipboardText = [] {
        wxTextDataObject data;
        wxClipboardLocker clipboard;
        if (!clipboard || !wxTheClipboard->GetData(data)) return wxString();
        return data.GetText();
    };
    EXPECT_TRUE(WaitFor([&] { return clipboardText() == "6\t0\t10\n1023\t1\t20\n"; })) << clipboardText();

    window->m_textSignal->SetValue("123");
    window->m_textSignal->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return window->m_textSignal->HasFocus(); }));
    window->m_textSignal->SelectAll();
    keyboard.Char('C', wxMOD_CONTROL);
    EXPECT_TRUE(WaitFor([&] { return clipboardText() == "123"; })) << clipboardText();
}

std::vector<std::string> Lines(const std::string& path) {
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

class TempFolder {
public:
    TempFolder() {
        char name[] = "/tmp/noise_map_test_XXXXXX";
        m_path = mkdtemp(name);
    }
    ~TempFolder() {
        for (const std::string& file : m_files) std::remove(file.c_str());
        std::remove(m_path.c_str());
    }
    std::string File(const std::string& name) {
        m_files.push_back(m_path + "/" + name);
        return m_files.back();
    }

private:
    std::string m_path;
    std::vector<std::string> m_files;
};

TEST_F(NoiseMapView, SavesEveryCellsStatisticsAsCsvThatReadsBack) {
    TempFolder folder;
    const std::string path = folder.File("noise.csv");
    wxString error;
    EXPECT_FALSE(window->SaveCsv(path, &error)) << "nothing counted yet";
    EXPECT_FALSE(wxFileName::FileExists(path));

    MeasureKnownFrames();
    window->m_textSignal->SetValue("100");
    ASSERT_TRUE(window->SaveCsv(path, &error)) << error;
    std::vector<std::string> rows;
    for (const std::string& line : Lines(path)) {
        if (!line.empty() && line[0] != '#') rows.push_back(line);
    }
    const std::vector<std::string> expected = {
        "row,col,mean,std,p2p,snr",
        "0,1,101.000,2.236,6,16.667",
        "0,2,500.000,0.000,0,100.000",
        "0,3,15.000,5.000,10,10.000",
        "1,1,511.500,511.500,1023,0.098",
        "1,2,7.250,0.433,1,100.000",
        "1,3,200.000,7.071,20,5.000",
    };
    EXPECT_EQ(rows, expected);

    // Without a signal there is no snr column.
    window->m_textSignal->SetValue("");
    ASSERT_TRUE(window->SaveCsv(path, &error)) << error;
    const std::vector<std::string> withoutSignal = Lines(path);
    EXPECT_NE(std::find(withoutSignal.begin(), withoutSignal.end(), "row,col,mean,std,p2p"), withoutSignal.end());
}

TEST_F(NoiseMapView, SaveCsvReportsAFileItCannotWriteAndLeavesNothingBehind) {
    MeasureKnownFrames();
    TempFolder folder;
    const std::string missing = folder.File("no such folder") + "/noise.csv";
    wxString error;
    EXPECT_FALSE(window->SaveCsv(missing, &error));
    EXPECT_FALSE(error.empty());

    // Through the button: the chosen file is written, or the failure is shown.
    const std::string good = folder.File("chosen.csv");
    wxString proposed;
    window->SetCsvPathChooser([&](wxWindow*, const wxString& name) {
        proposed = name;
        return wxString::FromUTF8(good);
    });
    wxCommandEvent press(wxEVT_BUTTON, window->m_buttonSaveCsv->GetId());
    window->m_buttonSaveCsv->GetEventHandler()->ProcessEvent(press);
    EXPECT_TRUE(wxFileName::FileExists(good));
    EXPECT_TRUE(proposed.StartsWith("NoiseMap_"));
    EXPECT_TRUE(proposed.EndsWith(".csv"));

    window->SetCsvPathChooser([&](wxWindow*, const wxString&) { return wxString::FromUTF8(missing); });
    wxTEST_DIALOG(window->m_buttonSaveCsv->GetEventHandler()->ProcessEvent(press),
                  wxExpectModal<wxMessageDialog>(wxID_OK));
}

// In a light and a dark theme: labels and numbers stand out from what is behind them.
TEST_F(NoiseMapView, LabelsAndCellNumbersAreReadable) {
    window->Show(true);
    MeasureKnownFrames();
    ASSERT_TRUE(WaitFor([&] { return window->Canvas()->GetClientSize().x > 200; }));
    const wxImage image = Painted();
    const NoiseMapLayout layout = Layout();
    // The strongest contrast any pixel of the area has against the colour given.
    const auto strongest = [&](const wxRect& area, const wxColour& behind) {
        double best = 1.0;
        for (int y = area.y; y < area.GetBottom(); ++y) {
            for (int x = area.x; x < area.GetRight(); ++x) best = std::max(best, ContrastRatio(Pixel(image, x, y), behind));
        }
        return best;
    };
    const wxColour background = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    EXPECT_EQ(Pixel(image, 1, 1), background);
    const wxRect firstColumn = layout.CellRect(0, 0);
    EXPECT_GE(strongest(wxRect(firstColumn.x, firstColumn.y - firstColumn.height, firstColumn.width, firstColumn.height),
                        background),
              4.5)
        << "column number";
    for (const CellNumbers& cell : kKnownCells) {
        SCOPED_TRACE(cell.p2p);
        const wxRect area = layout.CellRect(cell.row, cell.col).Deflate(6);
        const wxColour fill = MostCommonColour(image, area);
        EXPECT_GE(strongest(area, fill), 4.5);
    }
    // Every colour of the scale carries its number readably.
    for (int step = 0; step <= 20; ++step) {
        const wxColour colour = NoiseScaleColour(step / 20.0);
        EXPECT_GE(ContrastRatio(NoiseTextColour(colour), colour), 4.5) << step;
    }
    // The window's lines of text in the theme's colours.
    EXPECT_GE(ContrastRatio(window->m_staticTextCounted->GetForegroundColour(), window->m_panel->GetBackgroundColour()), 4.5);
    EXPECT_GE(ContrastRatio(window->m_textDefinitions->GetForegroundColour(), window->m_textDefinitions->GetBackgroundColour()),
              4.5);
}

// At the window's default size, in every mode, with the widest numbers each can have: every
// number fits inside the worst cell's ring, at a font of 6 points at least, keeping its decimals
// where the font allows and losing them, rounded, only where it does not.
TEST_F(NoiseMapView, EveryCellsNumberIsReadableInsideTheWorstCellsRingAtTheDefaultSize) {
    window->Show(true);
    ASSERT_TRUE(WaitFor([&] { return window->Canvas()->GetClientSize().x > 200; }));
    const NoiseMapLayout layout = Layout();
    const struct {
        NoiseQuantity quantity;
        double widest;  // a value with the most characters the quantity shows
    } modes[] = {{NoiseQuantity::PeakToPeak, 1023.0}, {NoiseQuantity::StandardDeviation, 511.99}, {NoiseQuantity::Snr, 1023.4}};
    for (const auto& mode : modes) {
        SCOPED_TRACE(static_cast<int>(mode.quantity));
        NoiseMapPicture picture;
        picture.quantity = mode.quantity;
        picture.range = CellRange{0, kMatrixSize, 0, kMatrixSize};
        for (auto& row : picture.values) row.fill(mode.widest);
        picture.scaleTop = mode.widest;
        picture.worstRow = 4;
        picture.worstCol = 4;
        wxBitmap bitmap(1, 1, 24);
        wxMemoryDC dc(bitmap);
        const NoiseCellLettering lettering = NoiseCellLetteringFor(dc, picture, layout.cell);
        EXPECT_GE(lettering.font.GetFractionalPointSize(), 6.0);
        dc.SetFont(lettering.font);
        const wxString text = wxString::FromCDouble(mode.widest, lettering.decimals);
        const wxSize extent = dc.GetTextExtent(text);
        // Inside the ring: the cell less its one-pixel border, the black ring (2 pixels) and the
        // white one (1 pixel).
        const int inside = layout.cell - 2 * (1 + 2 + 1);
        EXPECT_LE(extent.x, inside) << text << " in a cell of " << layout.cell;
        EXPECT_LE(extent.y, layout.cell - 2) << text;
        EXPECT_LE(lettering.decimals, NoiseCellDecimals(mode.quantity));
    }
    // A cell wide enough keeps every decimal at the full font.
    NoiseMapPicture roomy;
    roomy.quantity = NoiseQuantity::StandardDeviation;
    roomy.range = CellRange{0, 1, 0, 1};
    roomy.values[0][0] = 1.25;
    wxBitmap bitmap(1, 1, 24);
    wxMemoryDC dc(bitmap);
    const NoiseCellLettering lettering = NoiseCellLetteringFor(dc, roomy, 200);
    EXPECT_EQ(lettering.decimals, 2);
    EXPECT_EQ(lettering.font.GetFractionalPointSize(),
              wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetFractionalPointSize());
    // A cell too small for decimals at 6 points shows whole numbers.
    const NoiseCellLettering tiny = NoiseCellLetteringFor(dc, roomy, 18);
    EXPECT_EQ(tiny.decimals, 0);
}

// The window the View menu opens reads every frame the controller's engine measures.
TEST_F(ControllerTest, NoiseMapFromTheViewMenuCountsTheFramesTheBoardMeasuresWithTheSettingsInUse) {
    for (int value : {600, 604, 598, 602}) values->frames.push_back(ScriptedValues::Filled(value));
    Connect();
    Command(&calibpanel::OnNoiseMap);
    noise_map& map = panel->Displays().NoiseMap();
    EXPECT_TRUE(map.IsShown());
    Command(&calibpanel::OnContinuous);
    for (int cycle = 0; cycle < 4; ++cycle) Tick();
    map.BringUpToDate();
    EXPECT_EQ(map.Noise().FramesCounted(), 4u);
    ASSERT_TRUE(map.Picture().values[9][9]);
    EXPECT_EQ(NoiseCellText(NoiseQuantity::PeakToPeak, *map.Picture().values[9][9]), "6");

    // Columns 0..4 only: the statistics start again, and column 9 shows nothing.
    panel->m_choiceEndCol->SetSelection(4);
    panel->UpdateRegisters();
    ASSERT_TRUE(WaitFor([&] {
        Tick();
        map.BringUpToDate();
        return map.Noise().Registers() && map.Noise().Registers()->COLEND == 5;
    }));
    EXPECT_LE(map.Noise().FramesCounted(), 2u);
    EXPECT_FALSE(map.Picture().values[9][9]);
    EXPECT_TRUE(map.Picture().values[9][4]);
}

// A recording played through the main window: the noise map over all its frames holds the
// statistics the capture tool's noise report works out over the same file's frames.
TEST_F(ControllerTest, TheNoiseMapOfAPlayedRecordingIsTheNoiseReportOfItsFrames) {
    const std::string path = UniqueTempPath("noise_map_played.csv");
    CaptureHeader header;
    header.program = "tq3620-capture 1.1.0";
    header.board = "simulated board";
    header.registers.ROWSTART = 2;
    header.registers.COLEND = 7;
    std::ostringstream text;
    const std::unique_ptr<CaptureWriter> writer = MakeCaptureWriter(CaptureFormat::Csv, text);
    writer->WriteHeader(header);
    constexpr int kFrames = 60;
    for (int k = 0; k < kFrames; ++k) {
        CaptureFrame frame;
        frame.frame = static_cast<std::uint64_t>(k);
        frame.timeMicros = 8000 * k;
        for (int row = 0; row < kMatrixSize; ++row) {
            for (int col = 0; col < kMatrixSize; ++col) frame.raw[row][col] = 400 + (k * (row + 2) + 3 * col) % (5 + row);
        }
        writer->WriteFrame(frame);
    }
    writer->WriteEnd(CaptureEnd{kFrames, {}, "complete"});
    std::ofstream(path, std::ios::binary) << text.str();
    std::string message;
    const std::optional<Recording> recording = ReadCaptureFile(path, message);
    ASSERT_TRUE(recording) << message;
    CellStatistics report(recording->header.registers);
    for (const CaptureFrame& frame : recording->frames) report.Add(frame.raw);

    Command(&calibpanel::OnNoiseMap);
    noise_map& map = panel->Displays().NoiseMap();
    // The window's one number field, "Frames".
    wxSpinCtrl* frames = nullptr;
    const std::function<void(wxWindow*)> find = [&](wxWindow* parent) {
        for (wxWindow* child : parent->GetChildren()) {
            if (frames == nullptr) frames = dynamic_cast<wxSpinCtrl*>(child);
            find(child);
        }
    };
    find(&map);
    ASSERT_NE(frames, nullptr);
    frames->SetValue(kFrames);
    wxSpinEvent spin(wxEVT_SPINCTRL, frames->GetId());
    spin.SetPosition(kFrames);
    frames->ProcessWindowEvent(spin);
    ASSERT_EQ(map.Noise().FrameCount(), kFrames);
    ASSERT_TRUE(panel->Controller().OpenRecording(path, BoardPacing::None));
    for (int cycle = 0; cycle < 200 && !panel->Controller().Playback()->AtEnd(); ++cycle) Tick();
    map.BringUpToDate();
    ASSERT_EQ(map.Noise().FramesCounted(), static_cast<std::size_t>(kFrames));
    const std::vector<CellStatistics::Cell> shown = map.Noise().Cells();
    const std::vector<CellStatistics::Cell> reported = report.Cells();
    ASSERT_EQ(shown.size(), reported.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(std::to_string(shown[i].row) + "," + std::to_string(shown[i].col));
        EXPECT_EQ(shown[i].row, reported[i].row);
        EXPECT_EQ(shown[i].col, reported[i].col);
        EXPECT_EQ(shown[i].peakToPeak, reported[i].peakToPeak);
        EXPECT_NEAR(shown[i].mean, reported[i].mean, 1e-9);
        EXPECT_NEAR(shown[i].standardDeviation, reported[i].standardDeviation, 1e-9);
    }
    panel->Controller().CloseRecording();
    std::remove(path.c_str());
}

}  // namespace
