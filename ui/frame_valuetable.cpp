#include "ui/frame_valuetable.h"

#include <algorithm>

#include <wx/settings.h>
#include <wx/sizer.h>

namespace {

constexpr int kBorder = 5;
// Fields are 40 pixels wide. They have no frame: with the toolkit's frame and padding a field of
// that width would show only three of the four digits.
constexpr int kFieldWidth = 40;
constexpr int kGridColumns = kMatrixSize + 1;

// Header labels fill their grid cell; the toolkit ignores centring on an expanded item (and
// rejects the combination), so the label text sits where an expanded label puts it.
const int kLabelFlags = wxALL | wxEXPAND;
// Fields fill their grid cell, so that they line up and widen with the window.
const int kFieldFlags = wxALL | wxEXPAND;
// Rows fill the window's width.
const int kRowFlags = wxALL | wxEXPAND;

wxStaticText* Label(wxWindow* parent, const wxString& text) {
    auto* label = new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, "staticText");
    label->Wrap(-1);
    return label;
}

}  // namespace

frame_valuetable::frame_valuetable(wxWindow* parent, wxWindowID id, const wxString& title,
                                   const wxPoint& pos, const wxSize& size, long style) {
    Create(parent, id, title, pos, size, style, "frame");
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_ACTIVEBORDER));

    auto* mainSizer = new wxBoxSizer(wxVERTICAL);

    auto* header = new wxGridSizer(1, kGridColumns, 0, 0);
    m_staticTextCorner = Label(this, wxEmptyString);
    header->Add(m_staticTextCorner, 0, kLabelFlags, kBorder);
    for (int col = 0; col < kMatrixSize; ++col) {
        m_staticTextCol[col] = Label(this, wxString::Format("Col%d", col));
        header->Add(m_staticTextCol[col], 0, kLabelFlags, kBorder);
    }
    mainSizer->Add(header, 0, wxALL | wxEXPAND, kBorder);

    for (int row = 0; row < kMatrixSize; ++row) {
        auto* rowSizer = new wxGridSizer(1, kGridColumns, 0, 0);
        m_staticTextRow[row] = Label(this, wxString::Format("Row%d", row));
        rowSizer->Add(m_staticTextRow[row], 0, kLabelFlags, kBorder);
        for (int col = 0; col < kMatrixSize; ++col) {
            m_textValue[row][col] = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                                   wxSize(kFieldWidth, -1), wxTE_READONLY | wxBORDER_NONE, wxDefaultValidator, "text");
            rowSizer->Add(m_textValue[row][col], 0, kFieldFlags, kBorder);
        }
        mainSizer->Add(rowSizer, 0, kRowFlags, kBorder);
    }

    // The window keeps the size it was given, and grows only where the controls would not fit.
    SetSizer(mainSizer);
    const wxSize needed = mainSizer->ComputeFittingWindowSize(this);
    const wxSize given = GetSize();
    SetSize(std::max(given.x, needed.x), std::max(given.y, needed.y));
    Layout();

    Bind(wxEVT_CLOSE_WINDOW, &frame_valuetable::OnClose, this);
}

frame_valuetable::~frame_valuetable() { Unbind(wxEVT_CLOSE_WINDOW, &frame_valuetable::OnClose, this); }
