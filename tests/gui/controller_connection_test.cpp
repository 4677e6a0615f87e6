// Start-up state, connecting and disconnecting, the display commands and Exit.
#include <algorithm>

#include <wx/image.h>
#include <wx/toolbar.h>

#include "controller_fixture.h"
#include "ui/ids.h"
#include "views/bargraph.h"
#include "views/draw.h"
#include "views/valuegrid.h"
#include "views/valuetable.h"

namespace {

// Covers the three single windows and the bar graph of each column from 0 to kMatrixSize - 1. A
// new kind of display window has to be added here, or the start-up test would not notice it being
// open.
bool AnyDisplayWindowShown(calibpanel* panel) {
    bool shown = panel->Displays().ValueTable().IsShown() || panel->Displays().ValueGrid().IsShown() ||
                 panel->Displays().TouchPanel().IsShown();
    for (int column = 0; column < kMatrixSize; ++column) shown = shown || panel->Displays().BarGraph(column).IsShown();
    return shown;
}

TEST_F(ControllerTest, StartsDisconnectedOnTheMainControlPageWithTheConnectHint) {
    EXPECT_EQ(panel->GetTitle(), "TQ3620 Evaluation GUI 1.1");
    // The size is checked as a lower bound, so a window laid out larger still passes.
    EXPECT_GE(panel->GetSize().x, 675);
    EXPECT_GE(panel->GetSize().y, 439);
    EXPECT_EQ(panel->m_notebook->GetSelection(), 0);
    EXPECT_FALSE(panel->m_menuItemConnect->IsChecked());
    EXPECT_FALSE(panel->m_toolBar->GetToolState(ID_TOOL_CONNECT));
    EXPECT_EQ(StatusField(0), "Press Connect (the plug) to reach the board");
    // Empty is the state before any connection; after a disconnect this field reads "stopped"
    // instead.
    EXPECT_EQ(StatusField(1), "");
    EXPECT_EQ(StatusField(2), "");
    EXPECT_FALSE(AnyDisplayWindowShown(panel));
}

TEST_F(ControllerTest, ConnectWithoutABoardStaysDisconnected) {
    // The board goes away before the command runs, so the attempt itself fails and the connect
    // hint gives way to the disconnected message.
    board->Unplug();
    Command(&calibpanel::OnConnect);
    EXPECT_FALSE(panel->Controller().State().connected);
    EXPECT_FALSE(panel->m_menuItemConnect->IsChecked());
    EXPECT_FALSE(panel->m_toolBar->GetToolState(ID_TOOL_CONNECT));
    EXPECT_EQ(StatusField(0), "TQ3620 Interface Board disconnected");
}

// The Connect tool's icon as an image, to compare.
wxImage ConnectIcon(TestPanel* panel) {
    return panel->m_toolBar->FindById(ID_TOOL_CONNECT)->GetNormalBitmap().ConvertToImage();
}

// The sizes are compared first because std::equal takes no end for b and would read past a smaller
// image. The data is three bytes a pixel, so a 16 by 16 icon compares 768 bytes; transparency is
// held apart from it and is not compared.
bool SameImage(const wxImage& a, const wxImage& b) {
    return a.GetSize() == b.GetSize() && std::equal(a.GetData(), a.GetData() + 3 * a.GetWidth() * a.GetHeight(), b.GetData());
}

// The command reaches the controller, and the menu item, the tool and the status bar show the
// connection it made or closed.
TEST_F(ControllerTest, ConnectShowsTheConnectionInTheMenuTheToolAndTheStatusBar) {
    // Taken before the first command, as the reference for both the changed icon and the restored
    // one.
    const wxImage disconnectedIcon = ConnectIcon(panel);
    Command(&calibpanel::OnConnect);
    EXPECT_TRUE(panel->Controller().State().connected);
    EXPECT_TRUE(panel->m_menuItemConnect->IsChecked());
    EXPECT_TRUE(panel->m_toolBar->GetToolState(ID_TOOL_CONNECT));
    EXPECT_FALSE(SameImage(ConnectIcon(panel), disconnectedIcon)) << "the plugged-in icon";
    EXPECT_EQ(StatusField(0), "TQ3620 Interface Board connected via USB");

    // The same command closes an open connection, so this second call takes the opposite path.
    Command(&calibpanel::OnConnect);
    EXPECT_FALSE(panel->Controller().State().connected);
    EXPECT_FALSE(panel->m_menuItemConnect->IsChecked());
    EXPECT_FALSE(panel->m_toolBar->GetToolState(ID_TOOL_CONNECT));
    EXPECT_TRUE(SameImage(ConnectIcon(panel), disconnectedIcon));
    EXPECT_EQ(StatusField(0), "TQ3620 Interface Board disconnected");
    EXPECT_EQ(StatusField(1), "stopped");
}

TEST_F(ControllerTest, TheMenuItemAndTheToolBothToggleTheConnection) {
    // Menu items and tools share one event type in wxWidgets, so only the id tells the two events
    // apart. The first connects and the second disconnects, which shows that both act on the same
    // connection.
    wxCommandEvent menu(wxEVT_MENU, panel->m_menuItemConnect->GetId());
    panel->ProcessWindowEvent(menu);
    EXPECT_TRUE(panel->Controller().State().connected);
    wxCommandEvent tool(wxEVT_MENU, ID_TOOL_CONNECT);
    panel->ProcessWindowEvent(tool);
    EXPECT_FALSE(panel->Controller().State().connected);
}

// Pressing the Connect tool toggles it, as the toolkit does before the command; it shows the
// connection all the same: out while the board cannot be reached.
TEST_F(ControllerTest, ConnectToolShowsTheConnectionNotThePress) {
    // ToggleTool changes the button without sending an event, and OnLeftClick then sends the
    // command. With the tool out, pressedIn is true and the button is already in when the command
    // runs, so a failed connection has to put it back out.
    const auto press = [&] {
        const bool pressedIn = !panel->m_toolBar->GetToolState(ID_TOOL_CONNECT);
        panel->m_toolBar->ToggleTool(ID_TOOL_CONNECT, pressedIn);
        panel->m_toolBar->OnLeftClick(ID_TOOL_CONNECT, pressedIn);
    };
    board->Unplug();
    press();
    EXPECT_FALSE(panel->Controller().State().connected);
    EXPECT_FALSE(panel->m_toolBar->GetToolState(ID_TOOL_CONNECT)) << "no board: still out";
    board->PlugIn();
    press();
    EXPECT_TRUE(panel->Controller().State().connected);
    EXPECT_TRUE(panel->m_toolBar->GetToolState(ID_TOOL_CONNECT));
    press();
    EXPECT_FALSE(panel->Controller().State().connected);
    EXPECT_FALSE(panel->m_toolBar->GetToolState(ID_TOOL_CONNECT));
}

TEST_F(ControllerTest, BarGraphShowsTheWindowOfTheSelectedColumnAndKeepsOthersShown) {
    // SetSelection sends no event, so the column has to be picked up when the command runs.
    panel->m_choiceColumn->SetSelection(3);
    Command(&calibpanel::OnBarGraph);
    panel->m_choiceColumn->SetSelection(7);
    Command(&calibpanel::OnBarGraph);
    for (int column = 0; column < kMatrixSize; ++column) {
        // Column 3 shows that opening column 7 did not hide it, and the other columns show that
        // nothing else opened.
        EXPECT_EQ(panel->Displays().BarGraph(column).IsShown(), column == 3 || column == 7) << column;
    }
    EXPECT_EQ(panel->Displays().BarGraph(3).GetTitle(), "Bar Graph Column 3");
}

TEST_F(ControllerTest, DisplayCommandsShowTheirWindowsAndClosingHidesThem) {
    Command(&calibpanel::OnValueTable);
    Command(&calibpanel::OnValueGrid);
    Command(&calibpanel::OnTouchPanel);
    EXPECT_TRUE(panel->Displays().ValueTable().IsShown());
    EXPECT_TRUE(panel->Displays().ValueGrid().IsShown());
    EXPECT_TRUE(panel->Displays().TouchPanel().IsShown());

    // Closing must leave the window usable, since the next OnValueTable has to show it again.
    panel->Displays().ValueTable().Close();
    PumpEvents();
    EXPECT_FALSE(panel->Displays().ValueTable().IsShown());
    Command(&calibpanel::OnValueTable);
    EXPECT_TRUE(panel->Displays().ValueTable().IsShown());
}

TEST_F(ControllerTest, ExitWhileDisplayWindowsAreShownDestroysThemAll) {
    Connect();
    Command(&calibpanel::OnValueGrid);
    panel->m_choiceColumn->SetSelection(2);
    Command(&calibpanel::OnBarGraph);
    Command(&calibpanel::OnExit);
    // Exit destroys the panel, so the pointer is cleared before events run and nothing later can
    // reach a dead window through it.
    panel = nullptr;
    // Top-level windows are deleted later from the event loop, hence the wait. A single display
    // window left behind would keep the list from emptying.
    EXPECT_TRUE(WaitFor([] { return wxTopLevelWindows.empty(); }));
}

}  // namespace

namespace {

// Closing the main window while the board measures leaves the board stopped, not streaming into
// a closed link.
TEST_F(ControllerTest, ClosingWhileMeasuringStopsTheBoard) {
    Connect();
    Command(&calibpanel::OnContinuous);
    panel->RunMeasurementCycle();
    // Without a running board here, the final check would pass even if closing stopped nothing.
    ASSERT_TRUE(board->Settings().run);
    Command(&calibpanel::OnExit);
    panel = nullptr;
    EXPECT_TRUE(WaitFor([] { return wxTopLevelWindows.empty(); }));
    // Read once the windows are gone, so a stop sent during their teardown counts too. The test
    // holds the board apart from the panel, so it can still be asked.
    EXPECT_FALSE(board->Settings().run) << "the main window closed";
}

}  // namespace
