#include "ui/frame_bargraph.h"

#include <wx/settings.h>
#include <wx/sizer.h>

namespace {

constexpr int kBorder = 5;

}  // namespace

frame_bargraph::frame_bargraph(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                               const wxSize& size, long style) {
    Create(parent, id, title, pos, size, style, "frame");
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_ACTIVEBORDER));

    auto* mainSizer = new wxBoxSizer(wxVERTICAL);

    // All columns and the row share the window's room equally.
    auto* gauges = new wxFlexGridSizer(1, kMatrixSize, 0, 0);
    for (int row = 0; row < kMatrixSize; ++row) gauges->AddGrowableCol(row, 0);
    gauges->AddGrowableRow(0, 0);
    gauges->SetFlexibleDirection(wxBOTH);
    gauges->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);

    for (int row = 0; row < kMatrixSize; ++row) {
        auto* box = new wxBoxSizer(wxVERTICAL);
        m_staticTextRow[row] = new wxStaticText(this, wxID_ANY, wxString::Format("ROW%d", row), wxDefaultPosition,
                                                wxDefaultSize, 0, "staticText");
        m_staticTextRow[row]->Wrap(-1);
        box->Add(m_staticTextRow[row], 0, wxALL | wxALIGN_CENTER_HORIZONTAL, kBorder);

        m_gaugeRow[row] = new VerticalGauge(this, wxID_ANY, kGaugeRange, wxDefaultPosition, wxSize(20, 600), "gauge");
        m_gaugeRow[row]->SetValue(kInitialGaugeValue);
        box->Add(m_gaugeRow[row], 1, wxALL | wxEXPAND, kBorder);

        gauges->Add(box, 1, wxEXPAND, kBorder);
    }
    mainSizer->Add(gauges, 1, wxALL | wxEXPAND, kBorder);

    // The window keeps the size it was given; the gauges ask for more height than it has.
    SetSizer(mainSizer);
    Layout();

    Bind(wxEVT_CLOSE_WINDOW, &frame_bargraph::OnClose, this);
}

frame_bargraph::~frame_bargraph() { Unbind(wxEVT_CLOSE_WINDOW, &frame_bargraph::OnClose, this); }
