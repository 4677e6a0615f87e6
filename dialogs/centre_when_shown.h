#pragma once

#include <wx/toplevel.h>

// Centres the window over its parent each time it is shown, where the parent is then: centring
// once when it is built leaves it wherever the parent was, or where the toolkit first put it.
inline void CentreWhenShown(wxTopLevelWindow& window) {
    window.Bind(wxEVT_SHOW, [&window](wxShowEvent& event) {
        if (event.IsShown()) window.CentreOnParent();
        event.Skip();
    });
}
