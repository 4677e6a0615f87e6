#include "views/window_image.h"

#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/imagpng.h>
#include <wx/log.h>
#include <wx/wfstream.h>

#include "views/draw.h"
#include "views/valuegrid.h"

namespace {

// Paints the window's own picture of its client area; false for a window without one.
bool PaintOwnPicture(const wxWindow& window, wxDC& dc) {
    if (const auto* grid = dynamic_cast<const valuegrid*>(&window)) {
        grid->PaintPicture(dc);
        return true;
    }
    if (const auto* panel = dynamic_cast<const draw*>(&window)) {
        panel->PaintPicture(dc);
        return true;
    }
    return false;
}

}  // namespace

wxImage WindowImage(wxWindow& window) {
    const wxSize size = window.GetClientSize();
    if (!window.IsShownOnScreen() || size.x <= 0 || size.y <= 0) return wxImage();
    wxBitmap bitmap(size, 24);
    {
        wxMemoryDC memory(bitmap);
        if (!PaintOwnPicture(window, memory)) {
            // Another window on top of it would show in its place.
            window.Raise();
            window.Update();
            wxClientDC screen(&window);
            if (!memory.Blit(0, 0, size.x, size.y, &screen, 0, 0)) return wxImage();
        }
    }
    return bitmap.ConvertToImage();
}

bool SaveWindowImage(wxWindow& window, const wxString& path, wxString* error) {
    const auto fail = [error](const wxString& why) {
        if (error != nullptr) *error = why;
        return false;
    };
    const wxImage image = WindowImage(window);
    if (!image.IsOk()) return fail("The window is not shown, or its pixels could not be read.");
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
    // The toolkit's own error messages would pop up later; the caller reports the failure.
    wxLogNull quiet;
    wxTempFileOutputStream file(path);
    if (!file.IsOk()) return fail("The file could not be created: " + wxSysErrorMsgStr());
    if (!image.SaveFile(file, wxBITMAP_TYPE_PNG) || !file.IsOk()) {
        file.Discard();
        return fail("The image could not be written: " + wxSysErrorMsgStr());
    }
    if (!file.Commit()) return fail("The file could not be put in place: " + wxSysErrorMsgStr());
    return true;
}
