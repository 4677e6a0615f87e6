#include "ui/keyboard_focus.h"

#include <gtk/gtk.h>

namespace {

// The text colour stands out from the control's background in every readable theme. Rings keep
// the theme's width and place; fields, which GTK marks by their border alone, get a doubled
// border.
constexpr const char* kFocusStyle = R"(
button:focus, scale:focus trough, checkbutton:focus, radiobutton:focus, notebook:focus tab:checked {
    outline-color: currentColor;
    outline-style: solid;
    outline-width: 2px;
}
entry:focus, spinbutton:focus {
    border-color: currentColor;
    box-shadow: inset 0 0 0 1px currentColor;
}
)";

}  // namespace

void ShowKeyboardFocusClearly() {
    static bool applied = false;
    GdkScreen* screen = gdk_screen_get_default();
    if (applied || screen == nullptr) return;
    GtkCssProvider* provider = gtk_css_provider_new();
    if (gtk_css_provider_load_from_data(provider, kFocusStyle, -1, nullptr)) {
        gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(provider),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        applied = true;
    }
    g_object_unref(provider);
}
