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

// The widget and, inside it, every widget that takes the focus (a slider's scale, a choice's
// button): the one the focus lands on is the one a screen reader announces.
void NameWidgetTree(GtkWidget* widget, const char* name) {
    if (!HasName(widget)) atk_object_set_name(gtk_widget_get_accessible(widget), name);
    if (GTK_IS_CONTAINER(widget)) {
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

wxString NameOf(const wxControl& control) {
    const bool labelled = dynamic_cast<const wxAnyButton*>(&control) != nullptr ||
                          dynamic_cast<const wxCheckBox*>(&control) != nullptr ||
                          dynamic_cast<const wxRadioButton*>(&control) != nullptr;
    if (labelled && !LabelName(control.GetLabel()).empty()) return LabelName(control.GetLabel());
    if (!control.GetToolTipText().empty()) return control.GetToolTipText();
    // The label placed just before the control among its siblings names it.
    const wxWindowList& siblings = control.GetParent()->GetChildren();
    const wxStaticText* before = nullptr;
    for (const wxWindow* sibling : siblings) {
        if (sibling == &control) break;
        const auto* text = dynamic_cast<const wxStaticText*>(sibling);
        before = text != nullptr ? text : (IsLabelOnly(sibling) ? before : nullptr);
    }
    return before != nullptr ? LabelName(before->GetLabel()) : wxString();
}

}  // namespace

void NameControlsForAccessibility(wxWindow& window) {
    for (wxWindow* child : window.GetChildren()) {
        if (child->IsTopLevel()) continue;
        auto* control = dynamic_cast<wxControl*>(child);
        if (control != nullptr && !IsLabelOnly(control) && control->GetHandle() != nullptr) {
            const wxString name = NameOf(*control);
            if (!name.empty()) NameWidgetTree(control->GetHandle(), name.utf8_str());
        }
        NameControlsForAccessibility(*child);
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
