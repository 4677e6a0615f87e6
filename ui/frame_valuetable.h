#pragma once

#include <wx/frame.h>

#include "ui/number_table.h"

// Layout of the "Value Table" window: one drawn table, with a header row "Col0" ... "Col9", a
// header column "Row0" ... "Row9" and 10 x 10 value cells, filling the window.
class frame_valuetable : public wxFrame {
public:
    frame_valuetable(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = "Value Table",
                     const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(670, 480),
                     long style = wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxMINIMIZE_BOX);
    ~frame_valuetable() override;

protected:
    NumberTable* m_table = nullptr;

    // Grows the window, and its minimum size, until the table has the room it needs.
    void FitTable();

    // The base body skips the event, so that the toolkit destroys the frame.
    virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
};
