#pragma once

#include <wx/frame.h>

#include "ui/bar_chart.h"

// Layout of a bar graph window: ten vertical gauges side by side, one per matrix row, each
// under its label "ROW0" ... "ROW9", drawn as one chart that fills the window.
class frame_bargraph : public wxFrame {
public:
    // The gauges' range and their value before the first measurement.
    static constexpr int kGaugeRange = 1024;
    static constexpr int kInitialGaugeValue = 50;

    frame_bargraph(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = "Bar Graph",
                   const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(640, 400),
                   long style = wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxRESIZE_BORDER);
    ~frame_bargraph() override;

protected:
    BarChart* m_chart = nullptr;

    // The base body skips the event, so that the toolkit destroys the frame.
    virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
};
