#pragma once

#include <array>

#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/value_matrix.h"

// Layout of the "Value Table" window: a header row "Col0" ... "Col9", a header column
// "Row0" ... "Row9" and 10 x 10 read-only value fields, indexed [row][column].
class frame_valuetable : public wxFrame {
public:
    frame_valuetable(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = "Value Table",
                     const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(670, 480),
                     long style = wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxMINIMIZE_BOX);
    ~frame_valuetable() override;

protected:
    wxStaticText* m_staticTextCorner = nullptr;
    std::array<wxStaticText*, kMatrixSize> m_staticTextCol{};
    std::array<wxStaticText*, kMatrixSize> m_staticTextRow{};
    std::array<std::array<wxTextCtrl*, kMatrixSize>, kMatrixSize> m_textValue{};

    // The base body skips the event, so that the toolkit destroys the frame.
    virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
};
