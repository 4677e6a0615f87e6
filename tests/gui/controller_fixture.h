#pragma once

#include <memory>
#include <stdexcept>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <wx/testing.h>

#include "app/calibpanel.h"
#include "gui_test_support.h"
#include "sim/interface_board.h"
#include "sim/sim_bus.h"
#include "support/recording_board.h"
#include "support/scripted_values.h"

// The controller with its controls reachable from tests.
class TestPanel : public calibpanel {
public:
    using calibpanel::calibpanel;
    using frame_calib::m_buttonBarGraph;
    using frame_calib::m_choiceColumn;
    using frame_calib::m_choiceEndCol;
    using frame_calib::m_choiceEndRow;
    using frame_calib::m_choicePwri;
    using frame_calib::m_choiceStartCol;
    using frame_calib::m_choiceStartRow;
    using frame_calib::m_menuItemConnect;
    using frame_calib::m_menuItemHistory;
    using frame_calib::m_menuItemStripChart;
    using frame_calib::m_notebook;
    using frame_calib::m_sliderDacref;
    using frame_calib::m_sliderGco;
    using frame_calib::m_sliderPco;
    using frame_calib::m_sliderSina;
    using frame_calib::m_sliderSinf;
    using frame_calib::m_sliderUpdateRate;
    using frame_calib::m_statusBar;
    using frame_calib::m_textDacref;
    using frame_calib::m_textFilter;
    using frame_calib::m_textGco;
    using frame_calib::m_textPco;
    using frame_calib::m_textSina;
    using frame_calib::m_textSinf;
    using frame_calib::m_textStretch;
    using frame_calib::m_textThreshold;
    using frame_calib::m_textUpdateRate;
    using frame_calib::m_textWaitCol;
    using frame_calib::m_textWaitRow;
    using frame_calib::m_toolBar;
};

// A controller on a simulated bus that holds one Interface Board fed with scripted values.
class ControllerTest : public testing::Test {
protected:
    void SetUp() override {
        values = std::make_shared<ScriptedValues>();
        board = std::make_shared<RecordingBoard>(values);
        bus = std::make_shared<SimBus>();
        bus->AddDevice(board);
        panel = new TestPanel(nullptr, bus, EngineThreading::Manual);
    }

    void TearDown() override {
        if (panel != nullptr) {
            panel->Destroy();
            PumpEvents();
        }
    }

    void Command(void (calibpanel::*handler)(wxCommandEvent&)) {
        wxCommandEvent event;
        (panel->*handler)(event);
    }

    // Connects to the simulated board. The test cannot go on without the connection, so a failure
    // ends the whole test (the exception is reported as its failure), not only this helper.
    void Connect() {
        Command(&calibpanel::OnConnect);
        if (!panel->Controller().State().connected) throw std::runtime_error("the simulated board did not connect");
        board->ClearWrittenReports();
    }

    // One measurement cycle, run now.
    void Tick() { panel->RunMeasurementCycle(); }

    // The status field as it shows once the window has caught up with the ticks.
    wxString StatusField(int field) const {
        panel->BringUpToDate();
        return panel->m_statusBar->GetStatusText(field);
    }

    // The run bits of the configuration reports written since the last ClearWrittenReports.
    std::vector<int> RunBits() const {
        std::vector<int> bits;
        for (const OutputReport& report : board->WrittenReports()) bits.push_back(report[16] & 0x0F);
        return bits;
    }

    std::shared_ptr<ScriptedValues> values;
    std::shared_ptr<RecordingBoard> board;
    std::shared_ptr<SimBus> bus;
    TestPanel* panel = nullptr;
};
