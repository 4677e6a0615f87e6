#pragma once

#include <wx/statusbr.h>

// A status bar that shows a new text with the window's next repaint. The toolkit's bar repaints
// at once on every change, so that a text set before a long operation shows; this application
// never blocks its GUI thread but sets the measurement's text with every display frame, and each
// such repaint outside the frame costs as much again as the frame's own.
class DeferredStatusBar : public wxStatusBar {
public:
    DeferredStatusBar(wxWindow* parent, wxWindowID id, long style, const wxString& name)
        : wxStatusBar(parent, id, style, name) {}

protected:
    void DoUpdateStatusText(int field) override {
        wxRect area;
        if (GetFieldRect(field, area)) RefreshRect(area);
    }
};
