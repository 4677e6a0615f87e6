// The tabbed notebook of the main window: pages, selection by tab click and by program, the
// page-changed event and the tab strip's navigation arrows.
#include <iterator>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/button.h>
#include <wx/panel.h>
#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "gui_test_support.h"
#include "ui/flat_notebook.h"

namespace {

// One page-changed event as the handler bound in SetUp saw it. The last three fields are read
// inside the handler, so they show whether the notebook had already switched pages when it sent
// the event.
struct PageChange {
    int selection;
    int oldSelection;
    int selectedWhenSent;   // the notebook's selection when the event arrived
    bool newPageShown;      // whether the new page was already shown then
    bool oldPageShown;
};

// Gives each test a shown frame with a two-page notebook, first page selected, and collects
// page-changed events in changes. The frame owns the notebook and the notebook owns the panels, so
// destroying the frame ends them all.
class FlatNotebookTest : public testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "notebook", wxDefaultPosition, wxSize(500, 300));
        notebook = new wxFlatNotebook(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                      wxFNB_VC8 | wxFNB_NO_X_BUTTON | wxFNB_TABS_BORDER_SIMPLE);
        first = new wxPanel(notebook);
        // The two minimum sizes cross on purpose: this page is the taller and the other the wider,
        // so a best size that fits both must take 120 from here and 260 from there.
        first->SetMinSize(wxSize(200, 120));
        second = new wxPanel(notebook);
        second->SetMinSize(wxSize(260, 90));
        notebook->AddPage(first, "First page", true);
        notebook->AddPage(second, "Second page", false);
        // Both GetPage results are dereferenced, so the event must carry two indices of existing
        // pages; GetPage gives nullptr for an index past the end.
        notebook->Bind(wxEVT_COMMAND_FLATNOTEBOOK_PAGE_CHANGED, [this](wxFlatNotebookEvent& e) {
            changes.push_back({e.GetSelection(), e.GetOldSelection(), notebook->GetSelection(),
                               notebook->GetPage(e.GetSelection())->IsShown(),
                               notebook->GetPage(e.GetOldSelection())->IsShown()});
        });
        frame->Show();
        PumpEvents();
    }

    void TearDown() override {
        // Destroy on a top-level window only schedules the deletion, so events are pumped
        // afterwards to let it happen before the next test.
        frame->Destroy();
        PumpEvents();
    }

    // Hands a left-button press straight to the notebook, so the pointer and window stacking play
    // no part. The point is in the notebook's own coordinates, the same ones GetTabRect uses. No
    // button release follows: the press alone must do the work.
    void Click(const wxPoint& point) {
        wxMouseEvent down(wxEVT_LEFT_DOWN);
        down.SetPosition(point);
        down.SetEventObject(notebook);
        notebook->ProcessWindowEvent(down);
        PumpEvents();
    }

    static wxPoint Centre(const wxRect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

    // A point of the tab strip on the given navigation arrow, found along the strip's middle.
    wxPoint ArrowPoint(wxFlatNotebook::Arrow arrow) const {
        // Takes the height from the first visible tab, not from tab 0, because a tab scrolled out
        // of the strip has an empty rectangle.
        const int y = Centre(notebook->GetTabRect(notebook->GetFirstVisibleTab())).y;
        for (int x = notebook->GetClientSize().x - 1; x >= 0; --x) {
            if (notebook->HitTestArrow(wxPoint(x, y)) == arrow) return {x, y};
        }
        // ASSERT macros need a function that returns void, so the failure is recorded here and a
        // point outside the window is returned.
        ADD_FAILURE() << "arrow not found";
        return {-1, -1};
    }

    wxFrame* frame = nullptr;
    wxFlatNotebook* notebook = nullptr;
    wxPanel* first = nullptr;
    wxPanel* second = nullptr;
    std::vector<PageChange> changes;
};

TEST_F(FlatNotebookTest, HoldsTwoPagesWithTheFirstSelectedAndShown) {
    EXPECT_EQ(notebook->GetPageCount(), 2u);
    EXPECT_EQ(notebook->GetSelection(), 0);
    EXPECT_EQ(notebook->GetPage(0), first);
    EXPECT_EQ(notebook->GetPage(1), second);
    EXPECT_EQ(notebook->GetPageText(0), "First page");
    EXPECT_EQ(notebook->GetPageText(1), "Second page");
    EXPECT_TRUE(first->IsShown());
    EXPECT_FALSE(second->IsShown());
    // Adding pages sends no page-changed event.
    EXPECT_TRUE(changes.empty());

    // Pages that do not exist.
    EXPECT_EQ(notebook->GetPage(2), nullptr);
    EXPECT_EQ(notebook->GetPageText(2), "");
    // SetSelection returns the selection it replaces; for a page that does not exist it returns
    // wxNOT_FOUND and leaves the selection alone, as the next line checks.
    EXPECT_EQ(notebook->SetSelection(2), wxNOT_FOUND);
    EXPECT_EQ(notebook->GetSelection(), 0);
    EXPECT_TRUE(notebook->GetTabRect(2).IsEmpty());
}

TEST_F(FlatNotebookTest, SelectedPageFillsTheAreaBelowTheTabs) {
    const wxSize client = notebook->GetClientSize();
    const wxRect page = first->GetRect();
    const int tabsBottom = notebook->GetTabRect(0).GetBottom();
    EXPECT_GT(page.y, tabsBottom);
    // The gap between tabs and page is at most 2 pixels, and the page may leave a thin border at
    // the sides and bottom. GetBottom is the last row inside: in a client area 270 high that row
    // is 269, and 268 still passes.
    EXPECT_LE(page.y, tabsBottom + 2);
    EXPECT_GE(page.width, client.x - 2);
    EXPECT_GE(page.GetBottom(), client.y - 2);

    // The best size has room for the tabs above the largest page.
    const wxSize best = notebook->GetBestSize();
    // 260 is the second page's minimum width, and the 120 below is the first page's minimum
    // height: the largest of each, not the size of one page.
    EXPECT_GE(best.x, 260);
    EXPECT_GE(best.y, 120 + tabsBottom);
    EXPECT_GE(best.x, notebook->GetTabRect(1).GetRight());
}

TEST_F(FlatNotebookTest, HitTestFindsTheTabsAndNothingElse) {
    const wxRect tab0 = notebook->GetTabRect(0);
    const wxRect tab1 = notebook->GetTabRect(1);
    ASSERT_FALSE(tab0.IsEmpty());
    ASSERT_FALSE(tab1.IsEmpty());
    // Neighbouring tabs may share one border column. The hit test of the second tab's top left
    // corner below settles that such a column belongs to the second tab.
    EXPECT_LE(tab0.GetRight(), tab1.x);

    EXPECT_EQ(notebook->HitTestTab(Centre(tab0)), 0);
    EXPECT_EQ(notebook->HitTestTab(Centre(tab1)), 1);
    EXPECT_EQ(notebook->HitTestTab(tab1.GetTopLeft()), 1);
    EXPECT_EQ(notebook->HitTestTab(tab1.GetBottomRight()), 1);
    // GetTopRight is still inside the rectangle, so one pixel further is the first column past the
    // last tab.
    EXPECT_EQ(notebook->HitTestTab(tab1.GetTopRight() + wxPoint(1, 0)), wxNOT_FOUND);
    EXPECT_EQ(notebook->HitTestTab(Centre(first->GetRect())), wxNOT_FOUND);
    EXPECT_EQ(notebook->HitTestTab(wxPoint(-5, -5)), wxNOT_FOUND);
    EXPECT_EQ(notebook->HitTestArrow(Centre(tab1)), wxFlatNotebook::Arrow::None);
}

TEST_F(FlatNotebookTest, ClickOnATabShowsItsPageAndThenSendsOneEvent) {
    Click(Centre(notebook->GetTabRect(1)));

    EXPECT_EQ(notebook->GetSelection(), 1);
    EXPECT_TRUE(second->IsShown());
    EXPECT_FALSE(first->IsShown());
    // The page now hidden keeps its rectangle, so it can serve as the measure for the page that
    // replaced it.
    EXPECT_EQ(second->GetRect(), first->GetRect());
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].selection, 1);
    EXPECT_EQ(changes[0].oldSelection, 0);
    EXPECT_EQ(changes[0].selectedWhenSent, 1);
    EXPECT_TRUE(changes[0].newPageShown);
    EXPECT_FALSE(changes[0].oldPageShown);

    // The selected tab again, or the strip beside the tabs: nothing happens.
    Click(Centre(notebook->GetTabRect(1)));
    // 20 pixels right of the last tab and 5 rows down: still at strip height, but on no tab.
    Click(notebook->GetTabRect(1).GetTopRight() + wxPoint(20, 5));
    EXPECT_EQ(notebook->GetSelection(), 1);
    EXPECT_EQ(changes.size(), 1u);

    Click(Centre(notebook->GetTabRect(0)));
    EXPECT_EQ(notebook->GetSelection(), 0);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].selection, 0);
    EXPECT_EQ(changes[1].oldSelection, 1);
}

TEST_F(FlatNotebookTest, SelectionByProgramSendsNoEvent) {
    EXPECT_EQ(notebook->SetSelection(1), 0);
    EXPECT_EQ(notebook->GetSelection(), 1);
    EXPECT_TRUE(second->IsShown());
    EXPECT_FALSE(first->IsShown());
    // Selecting the page already selected returns that same page, so the result here is 1, and the
    // next call returns 1 again as the page it leaves.
    EXPECT_EQ(notebook->SetSelection(1), 1);
    EXPECT_EQ(notebook->SetSelection(0), 1);
    // Pumped first so that an event merely queued by SetSelection would also be caught.
    PumpEvents();
    EXPECT_TRUE(changes.empty());
}

TEST_F(FlatNotebookTest, ArrowsScrollTabsThatDoNotFit) {
    // Narrow enough for only the first tab beside the arrows.
    frame->SetClientSize(notebook->GetTabRect(1).x + 30, 300);
    frame->Layout();
    PumpEvents();
    ASSERT_TRUE(notebook->GetTabRect(1).IsEmpty());
    EXPECT_EQ(notebook->GetFirstVisibleTab(), 0);

    // The left arrow cannot go further than the first tab.
    Click(ArrowPoint(wxFlatNotebook::Arrow::Left));
    EXPECT_EQ(notebook->GetFirstVisibleTab(), 0);

    Click(ArrowPoint(wxFlatNotebook::Arrow::Right));
    EXPECT_EQ(notebook->GetFirstVisibleTab(), 1);
    EXPECT_TRUE(notebook->GetTabRect(0).IsEmpty());
    EXPECT_FALSE(notebook->GetTabRect(1).IsEmpty());
    // Scrolling the strip changes no selection.
    EXPECT_EQ(notebook->GetSelection(), 0);
    EXPECT_TRUE(changes.empty());
    // Nothing more to the right.
    Click(ArrowPoint(wxFlatNotebook::Arrow::Right));
    EXPECT_EQ(notebook->GetFirstVisibleTab(), 1);

    Click(ArrowPoint(wxFlatNotebook::Arrow::Left));
    EXPECT_EQ(notebook->GetFirstVisibleTab(), 0);

    // Selecting a page brings its tab into the strip.
    notebook->SetSelection(1);
    // The strip stood at the first tab with no room for the second, so a rectangle here means that
    // SetSelection scrolled.
    EXPECT_FALSE(notebook->GetTabRect(1).IsEmpty());
    notebook->SetSelection(0);
    EXPECT_FALSE(notebook->GetTabRect(0).IsEmpty());

    // Scrolling by any amount stays within the tabs.
    notebook->ScrollTabs(1000);
    // With two tabs the first visible index stays within 0 and 1, so a step of 1000 stops at 1 and
    // a step of -1000 at 0.
    EXPECT_EQ(notebook->GetFirstVisibleTab(), 1);
    notebook->ScrollTabs(-1000);
    EXPECT_EQ(notebook->GetFirstVisibleTab(), 0);
}

TEST(FlatNotebookStandalone, KeepsCustomizeOptionsAndStyle) {
    // The deleter calls Destroy instead of delete, as top-level windows need, and runs on
    // whichever path leaves the test.
    auto frame = std::unique_ptr<wxFrame, void (*)(wxFrame*)>(
        new wxFrame(nullptr, wxID_ANY, "notebook"), [](wxFrame* f) {
            f->Destroy();
            PumpEvents();
        });
    auto* notebook = new wxFlatNotebook(frame.get(), wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                        wxFNB_VC8 | wxFNB_NO_X_BUTTON | wxFNB_TABS_BORDER_SIMPLE);
    EXPECT_EQ(wxFNB_VC8 | wxFNB_NO_X_BUTTON | wxFNB_TABS_BORDER_SIMPLE, 268);
    EXPECT_TRUE(notebook->HasFlag(wxFNB_VC8));
    EXPECT_TRUE(notebook->HasFlag(wxFNB_NO_X_BUTTON));
    EXPECT_TRUE(notebook->HasFlag(wxFNB_TABS_BORDER_SIMPLE));
    EXPECT_EQ(notebook->GetName(), "Flat Notebook");
    notebook->SetCustomizeOptions(0);
    EXPECT_EQ(notebook->GetCustomizeOptions(), 0);
    EXPECT_EQ(notebook->GetPageCount(), 0u);
    EXPECT_EQ(notebook->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(notebook->HitTestTab(wxPoint(10, 10)), wxNOT_FOUND);
    // A page with no tab to show.
    notebook->ScrollTabs(1);
    // With no pages there is no last index to stop at; the position must stay 0 and not become -1.
    EXPECT_EQ(notebook->GetFirstVisibleTab(), 0);
}

// The keys of the toolkit's own notebook, pressed for real (XTest) so that a focused slider gets
// its chance to take them first.
TEST_F(FlatNotebookTest, PagesSwitchByKeyboardFromAnywhereInside) {
    // The slider starts mid-range, so a key it took in either direction would move it off 50 and
    // show in the check at the end.
    auto* slider = new wxSlider(first, wxID_ANY, 50, 0, 100, wxPoint(10, 10), wxSize(150, -1));
    auto* field = new wxTextCtrl(second, wxID_ANY, "", wxPoint(10, 10));
    frame->Raise();
    slider->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return slider->HasFocus(); }));
    wxUIActionSimulator keyboard;
    // Each press starts from the page the row before it reached: 0, then 1, 0, 1, 0, 1, 0. Since
    // every row changes the page, the number of events must equal the number of rows, and the rows
    // cannot be reordered freely.
    const struct {
        const char* name;
        int key;
        int modifiers;
        int selection;
    } presses[] = {
        {"Ctrl+PgDn", WXK_PAGEDOWN, wxMOD_CONTROL, 1},
        {"Ctrl+PgUp", WXK_PAGEUP, wxMOD_CONTROL, 0},
        {"Ctrl+Tab", WXK_TAB, wxMOD_CONTROL, 1},
        {"Ctrl+Shift+Tab", WXK_TAB, wxMOD_CONTROL | wxMOD_SHIFT, 0},
        {"Ctrl+Tab past the last page", WXK_TAB, wxMOD_CONTROL, 1},
        {"wraps round", WXK_TAB, wxMOD_CONTROL, 0},
    };
    for (const auto& press : presses) {
        SCOPED_TRACE(press.name);
        keyboard.Char(press.key, press.modifiers);
        EXPECT_TRUE(WaitFor([&] { return notebook->GetSelection() == press.selection; }));
        EXPECT_TRUE(notebook->GetPage(press.selection)->IsShown());
    }
    EXPECT_EQ(slider->GetValue(), 50) << "the slider did not take the keys";
    // Unlike SetSelection, switching by key does send the event.
    EXPECT_EQ(changes.size(), std::size(presses)) << "each switch sends the page-changed event";
    (void)field;
}

// Tab reaches the tab strip, where the arrow keys select a page and the focus is drawn.
TEST_F(FlatNotebookTest, StripReachedByKeyboardSelectsPagesWithArrowKeys) {
    auto* button = new wxButton(first, wxID_ANY, "Only", wxPoint(10, 10));
    frame->Raise();
    button->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return button->HasFocus(); }));
    wxUIActionSimulator keyboard;
    keyboard.Char(WXK_TAB, wxMOD_SHIFT);
    ASSERT_TRUE(WaitFor([&] { return notebook->TabStrip()->HasFocus(); })) << "Shift+Tab from the page";
    keyboard.Char(WXK_RIGHT);
    EXPECT_TRUE(WaitFor([&] { return notebook->GetSelection() == 1; }));
    keyboard.Char(WXK_LEFT);
    EXPECT_TRUE(WaitFor([&] { return notebook->GetSelection() == 0; }));
    keyboard.Char(WXK_END);
    EXPECT_TRUE(WaitFor([&] { return notebook->GetSelection() == 1; }));
    EXPECT_TRUE(notebook->TabStrip()->HasFocus());
    // Right, Left and End made one change each; Home has not been pressed yet.
    EXPECT_EQ(changes.size(), 3u);
    // Back to the first page, because the button that Tab must reach is on it.
    keyboard.Char(WXK_HOME);
    EXPECT_TRUE(WaitFor([&] { return notebook->GetSelection() == 0; }));
    keyboard.Char(WXK_TAB);
    EXPECT_TRUE(WaitFor([&] { return button->HasFocus(); })) << "Tab from the strip into the page";
}

TEST_F(FlatNotebookTest, NoArrowsWhileEveryTabFits) {
    // GetRight is the last column of the tab, so 8 more leaves 7 spare columns: a tab ending at
    // 200 gives a width of 208, columns 0 to 207.
    const int needed = notebook->GetTabRect(1).GetRight() + 8;
    frame->SetClientSize(needed, 300);
    frame->Layout();
    PumpEvents();
    ASSERT_FALSE(notebook->GetTabRect(1).IsEmpty());
    for (int x = 0; x < notebook->GetClientSize().x; ++x) {
        for (int y = 0; y < notebook->GetTabRect(0).GetBottom(); ++y) {
            // ASSERT ends the test at the first arrow pixel; EXPECT would repeat the failure for
            // every pixel of the arrow.
            ASSERT_EQ(notebook->HitTestArrow(wxPoint(x, y)), wxFlatNotebook::Arrow::None) << x << "," << y;
        }
    }
}

}  // namespace
