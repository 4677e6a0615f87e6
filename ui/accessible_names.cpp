#include "ui/accessible_names.h"

#include <algorithm>

#include <gtk/gtk.h>
#include <wx/anybutton.h>
#include <wx/checkbox.h>
#include <wx/control.h>
#include <wx/radiobut.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>

namespace {

bool HasName(GtkWidget* widget) {
    const char* name = atk_object_get_name(gtk_widget_get_accessible(widget));
    return name != nullptr && name[0] != '\0';
}

// The widget and, for a control, every widget inside it (a slider's scale, a choice's button):
// the one the focus lands on is the one a screen reader announces. A window that holds other
// windows names only itself; they are named in their turn.
void NameWidgetTree(GtkWidget* widget, const char* name, bool inside = true) {
    if (!HasName(widget)) atk_object_set_name(gtk_widget_get_accessible(widget), name);
    if (inside && GTK_IS_CONTAINER(widget)) {
        gtk_container_forall(
            GTK_CONTAINER(widget),
            [](GtkWidget* child, gpointer data) { NameWidgetTree(child, static_cast<const char*>(data)); },
            const_cast<char*>(name));
    }
}

// A label's text as a name: without its mnemonic mark and its closing colon.
wxString LabelName(const wxString& label) {
    wxString name = wxControl::RemoveMnemonics(label).Strip(wxString::both);
    if (name.EndsWith(":")) name.RemoveLast();
    return name;
}

bool IsLabelOnly(const wxWindow* window) {
    return dynamic_cast<const wxStaticText*>(window) != nullptr || dynamic_cast<const wxStaticBox*>(window) != nullptr ||
           dynamic_cast<const wxStaticLine*>(window) != nullptr || dynamic_cast<const wxStaticBitmap*>(window) != nullptr;
}

// Names wx gives windows by default, which tell a listener nothing.
bool IsGenericName(const wxString& name) {
    return name.empty() || name == "panel" || name == "canvas" || name == "control" || name.Contains("window");
}

wxString NameOf(const wxWindow& window) {
    const bool labelled = dynamic_cast<const wxAnyButton*>(&window) != nullptr ||
                          dynamic_cast<const wxCheckBox*>(&window) != nullptr ||
                          dynamic_cast<const wxRadioButton*>(&window) != nullptr;
    if (labelled && !LabelName(window.GetLabel()).empty()) return LabelName(window.GetLabel());
    if (!window.GetToolTipText().empty()) return window.GetToolTipText();
    // The label placed just before the window among its siblings names it.
    const wxWindowList& siblings = window.GetParent()->GetChildren();
    const wxStaticText* before = nullptr;
    for (const wxWindow* sibling : siblings) {
        if (sibling == &window) break;
        const auto* text = dynamic_cast<const wxStaticText*>(sibling);
        before = text != nullptr ? text : (IsLabelOnly(sibling) ? before : nullptr);
    }
    if (before != nullptr) return LabelName(before->GetLabel());
    // A window inside a control (a list's rows) is that control to the listener.
    const wxWindow* parent = window.GetParent();
    if (dynamic_cast<const wxControl*>(&window) == nullptr && dynamic_cast<const wxControl*>(parent) != nullptr)
        return NameOf(*parent);
    if (!IsGenericName(window.GetName())) return window.GetName();
    // A picture of its own drawing is what its window shows.
    const wxWindow* top = wxGetTopLevelParent(const_cast<wxWindow*>(&window));
    return top != nullptr ? top->GetLabel() : wxString();
}

void NameTree(wxWindow& window) {
    for (wxWindow* child : window.GetChildren()) {
        if (child->IsTopLevel()) continue;
        const bool named = dynamic_cast<wxControl*>(child) != nullptr ? !IsLabelOnly(child) : child->AcceptsFocusFromKeyboard();
        if (named && child->GetHandle() != nullptr) {
            const wxString name = NameOf(*child);
            if (!name.empty()) NameWidgetTree(child->GetHandle(), name.utf8_str(), dynamic_cast<wxControl*>(child) != nullptr);
        }
        NameTree(*child);
    }
}

}  // namespace

void NameControlsForAccessibility(wxWindow& window) {
    NameTree(window);
    // The toolkit makes some inner widgets (a choice's button) only when the window first shows:
    // they are named then.
    if (window.IsTopLevel()) {
        window.Bind(wxEVT_SHOW, [&window](wxShowEvent& event) {
            if (event.IsShown()) window.CallAfter([&window] { NameTree(window); });
            event.Skip();
        });
    }
}

void NameToolsForAccessibility(wxToolBar& toolbar) {
    GtkToolbar* bar = GTK_TOOLBAR(gtk_bin_get_child(GTK_BIN(toolbar.GetHandle())));
    if (bar == nullptr) return;
    // The toolkit puts each tool, separators included, at its position among the toolbar's items.
    const int count = std::min<int>(static_cast<int>(toolbar.GetToolsCount()), gtk_toolbar_get_n_items(bar));
    for (int position = 0; position < count; ++position) {
        const wxToolBarToolBase* tool = toolbar.GetToolByPos(position);
        GtkToolItem* item = gtk_toolbar_get_nth_item(bar, position);
        if (tool == nullptr || !tool->IsButton() || !GTK_IS_TOOL_BUTTON(item)) continue;
        const wxString name = !tool->GetLabel().empty() ? LabelName(tool->GetLabel()) : tool->GetShortHelp();
        if (name.empty()) continue;
        GtkWidget* button = gtk_bin_get_child(GTK_BIN(item));
        atk_object_set_name(gtk_widget_get_accessible(button), name.utf8_str());
        atk_object_set_name(gtk_widget_get_accessible(GTK_WIDGET(item)), name.utf8_str());
    }
}
