// What a screen reader hears: every tool, button and field of the main window and of the tuning
// windows has a name in the accessibility tree (ATK, which GTK builds for its widgets).
#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <wx/toolbar.h>

#include "controller_fixture.h"
#include "dialogs/dialog_autotune.h"
#include "ui/ids.h"
#include "views/noise_map.h"
#include "views/strip_chart.h"

namespace {

std::string AccessibleName(GtkWidget* widget) {
    const char* name = atk_object_get_name(gtk_widget_get_accessible(widget));
    return name != nullptr ? name : "";
}

// Every widget inside the given one that takes the keyboard focus, with its accessible name.
void CollectFocusable(GtkWidget* widget, std::vector<std::pair<GtkWidget*, std::string>>& found) {
    if (gtk_widget_get_can_focus(widget)) found.emplace_back(widget, AccessibleName(widget));
    if (GTK_IS_CONTAINER(widget)) {
        gtk_container_forall(
            GTK_CONTAINER(widget),
            [](GtkWidget* child, gpointer data) {
                CollectFocusable(child, *static_cast<std::vector<std::pair<GtkWidget*, std::string>>*>(data));
            },
            &found);
    }
}

// Each widget of the window's controls that takes the focus, named by the control's wx class
// and window name for the message.
void ExpectEveryFocusableWidgetNamed(wxWindow& window) {
    std::vector<std::pair<GtkWidget*, std::string>> found;
    CollectFocusable(window.GetHandle(), found);
    ASSERT_FALSE(found.empty());
    for (const auto& [widget, name] : found) {
        EXPECT_FALSE(name.empty()) << G_OBJECT_TYPE_NAME(widget) << " in " << window.GetLabel().utf8_string()
                                   << " has no accessible name";
    }
}

// The accessible name of the focusable widget inside a control (the control's own, or that of
// the scale or field inside it).
std::string NameOf(wxWindow* control) {
    std::vector<std::pair<GtkWidget*, std::string>> found;
    CollectFocusable(control->GetHandle(), found);
    return found.empty() ? "<takes no focus>" : found.front().second;
}

TEST_F(ControllerTest, EveryToolOfTheMainWindowIsNamedByItsShortHelp) {
    panel->Show();
    PumpEvents();
    GtkToolbar* toolbar = GTK_TOOLBAR(gtk_bin_get_child(GTK_BIN(panel->m_toolBar->GetHandle())));
    const std::vector<std::string> expected = {
        "Connect RizIre", "load preset configuration", "save preset configuration",
        "record every measured frame into a file", "strip chart of cells over time (Ctrl+L)", "open the noise map window",
        "auto-tune: sweep the registers for the best SNR", "about software version", "Exit(Alt+F4)"};
    std::vector<std::string> names;
    for (int item = 0; item < gtk_toolbar_get_n_items(toolbar); ++item) {
        GtkToolItem* tool = gtk_toolbar_get_nth_item(toolbar, item);
        if (GTK_IS_TOOL_BUTTON(tool)) names.push_back(AccessibleName(gtk_bin_get_child(GTK_BIN(tool))));
    }
    EXPECT_EQ(names, expected);
}

TEST_F(ControllerTest, EveryControlOfTheMainAndTuningWindowsHasAnAccessibleName) {
    panel->Show();
    Connect();
    Command(&calibpanel::OnStripChart);
    Command(&calibpanel::OnNoiseMap);
    Command(&calibpanel::OnAutoTune);
    ASSERT_NE(panel->AutoTuneWindow(), nullptr);
    PumpEvents();
    for (wxWindow* window : std::initializer_list<wxWindow*>{panel, &panel->Displays().StripChart(),
                                                              &panel->Displays().NoiseMap(), panel->AutoTuneWindow()}) {
        SCOPED_TRACE(window->GetLabel().utf8_string());
        ExpectEveryFocusableWidgetNamed(*window);
    }
    // A field is named by its tooltip or by the label before it; a slider and a choice as well.
    EXPECT_EQ(NameOf(wxWindow::FindWindowByName("least_rate", panel->AutoTuneWindow())), "Least frame rate (frames/s)");
    EXPECT_EQ(NameOf(wxWindow::FindWindowByName("frames_per_step", panel->AutoTuneWindow())), "Frames per step");
    EXPECT_EQ(NameOf(panel->m_textSina), panel->m_textSina->GetToolTipText().utf8_string());
    EXPECT_EQ(NameOf(panel->m_sliderSina), panel->m_sliderSina->GetToolTipText().utf8_string());
    EXPECT_EQ(NameOf(panel->m_choicePwri), panel->m_choicePwri->GetToolTipText().utf8_string());
    Command(&calibpanel::OnStop);
}

}  // namespace
