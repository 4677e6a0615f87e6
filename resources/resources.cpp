/*
 * Turns built-in SVG drawings into wxWidgets images in steps: an icon is copied from a bitmap, the
 * bitmap is rendered from a bundle, and the bundle needs a table match, so a failed lookup passes
 * through as an invalid object.
 */
#include "resources/resources.h"

#include <cstring>

#include "resources/embedded_resources.h"

namespace {

const char* FindSvg(const wxString& name) {
    // Held in a variable because data() points into this buffer throughout the loop.
    const wxScopedCharBuffer wanted = name.utf8_str();
    for (const EmbeddedResource* r = kEmbeddedResources; r->name != nullptr; ++r) {
        if (std::strcmp(r->name, wanted.data()) == 0) return r->svg;
    }
    return nullptr;
}

}  // namespace

wxBitmapBundle ResourceBundle(const wxString& name, const wxSize& defaultSize) {
    const char* svg = FindSvg(name);
    if (svg == nullptr) return {};
    return wxBitmapBundle::FromSVG(svg, defaultSize);
}

wxIcon ResourceIcon(const wxString& name, int size) {
    wxIcon icon;
    const wxBitmap bitmap = ResourceBitmap(name, wxSize(size, size));
    if (bitmap.IsOk()) icon.CopyFromBitmap(bitmap);
    return icon;
}

wxBitmap ResourceBitmap(const wxString& name, const wxSize& size) {
    const wxBitmapBundle bundle = ResourceBundle(name, size);
    if (!bundle.IsOk()) return wxNullBitmap;
    return bundle.GetBitmap(size);
}
