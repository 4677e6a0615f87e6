// The About and History dialogs: their texts, fonts and colours, the styled history text, the
// logo's link to the maker's site, and how "OK" and the close box end a modally shown dialog.
#include <functional>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/testing.h>
#include <wx/timer.h>
#include <wx/tokenzr.h>
#include <wx/uiaction.h>
#include <wx/uri.h>
#include <wx/weakref.h>

#include "contrast.h"
#include "controller_fixture.h"
#include "dialogs/about_dialog.h"
#include "dialogs/browser_launcher.h"
#include "dialogs/history_dialog.h"
#include "gui_test_support.h"
#include "ui/ids.h"

namespace {

class TestAboutDialog : public CAboutDialog {
public:
    using CAboutDialog::CAboutDialog;
    using wxAboutDialog::m_bitmapLogo, wxAboutDialog::m_staticAppName,
        wxAboutDialog::m_staticAppVersion, wxAboutDialog::m_staticCompany,
        wxAboutDialog::m_staticAddress, wxAboutDialog::m_staticPhone, wxAboutDialog::m_hyperlinkWeb,
        wxAboutDialog::m_buttonOK;
};

class TestHistoryDialog : public CHistoryDialog {
public:
    using CHistoryDialog::CHistoryDialog;
    using wxHistoryDialog::m_textHistory, wxHistoryDialog::m_buttonOK;
};

const long kDialogStyle = wxDEFAULT_DIALOG_STYLE | wxSTAY_ON_TOP;

// The history text as the user reads it, line by line.
const std::vector<wxString> kHistoryLines = {
    "TQ3620 Evaluation GUI - History",
    "",
    "Hardware Configuration on Kit",
    "",
    "  CY7C64356",
    "  OLED Novaled",
    "  DISPLAY S64128K Displaytech ",
    "  2 x TQ3620",
    "  10 x 10 Touch Matrix",
    "",
    "Version v1.0",
    "",
    "  Added Firmware from PSOC v1.0",
    "  Added low level display and PC functions",
    "",
    "Version v1.1",
    "",
    "  Added Strip Chart, Noise Map and Auto-tune window",
    "  Added register sweeps and capture files",
    "  Added simulated Interface Board (demo)",
    "",
    "...on development...",
};

wxString HistoryText() {
    wxString text;
    for (const wxString& line : kHistoryLines) text << line << "\n";
    return text;
}

void Click(wxButton* button) {
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
}

// How the user ends a dialog.
enum class Ending { PressOK, CloseBox, Escape, Enter };

void End(wxDialog& dialog, wxButton* ok, Ending ending) {
    switch (ending) {
        case Ending::PressOK: Click(ok); break;
        case Ending::CloseBox: dialog.Close(); break;  // what the caption's close box and the system menu do
        case Ending::Escape:
        case Ending::Enter: {
            // Real key presses, once the dialog has the keyboard; OK holds the focus from the start.
            if (!WaitFor([&] { return ok->HasFocus(); })) ADD_FAILURE() << "OK does not hold the focus";
            wxUIActionSimulator keyboard;
            keyboard.Char(ending == Ending::Escape ? WXK_ESCAPE : WXK_RETURN);
            break;
        }
    }
}

// A main window for the dialogs to open over.
class DialogsTest : public testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "main", wxPoint(100, 80), wxSize(900, 700));
        frame->Show();
    }
    void TearDown() override {
        SetBrowserLauncher({});
        frame->Destroy();
        PumpEvents();
    }

    // Opens a dialog the way the main window does (new, ShowModal, delete) and runs `act`
    // inside its modal loop. A guard ends a loop that `act` failed to end, so a broken dialog
    // fails the test instead of blocking it. Returns what ShowModal returned.
    template <typename Dialog>
    int OpenModally(const std::function<void(Dialog&)>& act) {
        auto* dialog = new Dialog(frame);
        bool sawModal = false;
        dialog->CallAfter([dialog, &act, &sawModal] {
            sawModal = dialog->IsModal();
            act(*dialog);
        });
        bool guardEnded = false;
        wxTimer guard;
        guard.Bind(wxEVT_TIMER, [dialog, &guardEnded](wxTimerEvent&) {
            if (!dialog->IsModal()) return;
            guardEnded = true;
            dialog->EndModal(wxID_NONE);
        });
        guard.StartOnce(10000);
        const RealModalDialogsAllowed shownForReal;
        const int result = dialog->ShowModal();
        guard.Stop();
        EXPECT_TRUE(sawModal);
        EXPECT_FALSE(guardEnded) << "the dialog did not end its modal loop";
        EXPECT_FALSE(dialog->IsShown());
        EXPECT_EQ(dialog->GetReturnCode(), result);
        delete dialog;
        // Nothing left queued that would delete the dialog a second time.
        PumpEvents();
        return result;
    }

    wxFrame* frame = nullptr;
};

using AboutDialogTest = DialogsTest;
using HistoryDialogTest = DialogsTest;

TEST_F(AboutDialogTest, ShowsApplicationNameVersionAndMaker) {
    TestAboutDialog dialog(frame);

    EXPECT_EQ(dialog.GetTitle(), "About");
    EXPECT_EQ(dialog.GetName(), "dialog");
    EXPECT_EQ(dialog.GetSize(), wxSize(340, 436));
    EXPECT_EQ(dialog.GetWindowStyleFlag() & kDialogStyle, kDialogStyle);
    EXPECT_TRUE(dialog.GetIcon().IsOk());

    EXPECT_EQ(dialog.m_staticAppName->GetLabel(), "TQ3620 Evaluation GUI");
    EXPECT_EQ(dialog.m_staticAppVersion->GetLabel(), "Version 1.1");

    for (wxStaticText* maker :
         {dialog.m_staticCompany, dialog.m_staticAddress, dialog.m_staticPhone}) {
        EXPECT_FALSE(maker->GetLabel().Trim().empty());
        EXPECT_EQ(maker->GetLabel().Find('\n'), wxNOT_FOUND) << "one line: " << maker->GetLabel();
    }
    EXPECT_NE(dialog.m_staticPhone->GetLabel().Find('+'), wxNOT_FOUND) << "international form";

    // The link shows the address without its scheme and leads to the maker's site.
    const wxString url = dialog.m_hyperlinkWeb->GetURL();
    const wxURI uri(url);
    EXPECT_EQ(uri.GetScheme(), "https");
    EXPECT_TRUE(uri.GetServer() == "example.com" || uri.GetServer().EndsWith(".example.com"))
        << url;
    EXPECT_EQ(dialog.m_hyperlinkWeb->GetLabel(), uri.GetServer());
    EXPECT_EQ(dialog.m_hyperlinkWeb->GetToolTipText(), url);

    // The logo: 326 x 144 pixels, with the maker's short name, business and web address as its tip.
    const wxBitmap logo = dialog.m_bitmapLogo->GetBitmap();
    ASSERT_TRUE(logo.IsOk());
    EXPECT_EQ(logo.GetSize(), wxSize(326, 144));
    const wxArrayString tip = wxSplit(dialog.m_bitmapLogo->GetToolTipText(), '\n', '\0');
    ASSERT_EQ(tip.size(), 3u) << dialog.m_bitmapLogo->GetToolTipText();
    EXPECT_NE(dialog.m_staticCompany->GetLabel().Find(tip[0]), wxNOT_FOUND) << tip[0];
    EXPECT_FALSE(tip[1].empty());
    EXPECT_EQ(tip[2], url);
}

TEST_F(AboutDialogTest, BuildsItsControlsInOrderWithFontsAndColours) {
    TestAboutDialog dialog(frame);

    struct Item {
        const char* what;
        wxWindow* window;
        const wxClassInfo* kind;
        wxString name;
        int pointSize = 0;  // 0: the control keeps its default font
        bool underlined = false;
        wxColour colour = wxNullColour;
    };
    const wxClassInfo* text = wxCLASSINFO(wxStaticText);
    const wxClassInfo* line = wxCLASSINFO(wxStaticLine);
    const std::vector<Item> items = {
        {"logo", dialog.m_bitmapLogo, wxCLASSINFO(wxStaticBitmap), "staticBitmap"},
        {"first line", nullptr, line, "staticLine"},
        {"name", dialog.m_staticAppName, text, "staticText", 12, false},
        {"version", dialog.m_staticAppVersion, text, "staticText", 12, false},
        {"second line", nullptr, line, "staticLine"},
        {"company", dialog.m_staticCompany, text, "staticText", 12, false},
        {"address", dialog.m_staticAddress, text, "staticText", 10, false},
        {"phone", dialog.m_staticPhone, text, "staticText", 10, false},
        {"link", dialog.m_hyperlinkWeb, wxCLASSINFO(wxGenericHyperlinkCtrl), "hyperlink", 10, true},
        {"third line", nullptr, line, "staticLine"},
        {"OK", dialog.m_buttonOK, wxCLASSINFO(wxButton), "button", 12},
    };

    wxSizer* sizer = dialog.GetSizer();
    ASSERT_NE(sizer, nullptr);
    ASSERT_EQ(sizer->GetItemCount(), items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        SCOPED_TRACE(item.what);
        const wxSizerItem* sizerItem = sizer->GetItem(i);
        wxWindow* window = sizerItem->GetWindow();
        ASSERT_NE(window, nullptr);
        if (item.window != nullptr) {
            EXPECT_EQ(window, item.window);
        }
        EXPECT_TRUE(window->IsKindOf(item.kind));
        EXPECT_EQ(window->GetName(), item.name);
        EXPECT_EQ(sizerItem->GetProportion(), 0);
        EXPECT_EQ(sizerItem->GetBorder(), 5);
        EXPECT_EQ(sizerItem->GetFlag() & wxALL, wxALL);
        const bool spans = item.kind == line || item.window == dialog.m_buttonOK;
        EXPECT_EQ((sizerItem->GetFlag() & wxEXPAND) != 0, spans);
        if (!spans) {
            EXPECT_TRUE(sizerItem->GetFlag() & wxALIGN_CENTER_HORIZONTAL);
        }
        if (item.kind == line) {
            EXPECT_FALSE(static_cast<wxStaticLine*>(window)->IsVertical());
        }
        if (item.pointSize != 0) {
            const wxFont font = window->GetFont();
            EXPECT_EQ(font.GetPointSize(), item.pointSize);
            EXPECT_EQ(font.GetWeight(), wxFONTWEIGHT_BOLD);
            EXPECT_EQ(font.GetStyle(), wxFONTSTYLE_NORMAL);
            EXPECT_EQ(font.GetUnderlined(), item.underlined);
        }
        if (item.colour.IsOk()) {
            EXPECT_EQ(window->GetForegroundColour(), item.colour);
        }
    }

    EXPECT_EQ(dialog.m_buttonOK->GetLabel(), "OK");
    EXPECT_EQ(dialog.m_buttonOK->GetSize().y, 40);
}

bool Bluish(const wxColour& c) { return c.Blue() > c.Red() + 40 && c.Blue() > c.Green() + 40; }
bool Reddish(const wxColour& c) { return c.Red() > c.Green() + 40 && c.Red() > c.Blue() + 40; }

// The dialog keeps the theme's background; its name and version stay blue and every text reaches
// 4.5 : 1 on that background, in a light and a dark theme (the dark run picks "Readable" tests).
TEST_F(AboutDialogTest, AboutIsReadableInTheTheme) {
    TestAboutDialog dialog(frame);
    EXPECT_FALSE(dialog.UseBgCol()) << "no background of its own";
    const wxColour background = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    for (wxWindow* label : {static_cast<wxWindow*>(dialog.m_staticAppName), static_cast<wxWindow*>(dialog.m_staticAppVersion),
                            static_cast<wxWindow*>(dialog.m_staticCompany), static_cast<wxWindow*>(dialog.m_staticAddress),
                            static_cast<wxWindow*>(dialog.m_staticPhone)}) {
        SCOPED_TRACE(label->GetLabel().utf8_string());
        EXPECT_GE(ContrastRatio(label->GetForegroundColour(), background), 4.5);
    }
    EXPECT_TRUE(Bluish(dialog.m_staticAppName->GetForegroundColour()));
    EXPECT_TRUE(Bluish(dialog.m_staticAppVersion->GetForegroundColour()));
    for (const wxColour& link : {dialog.m_hyperlinkWeb->GetNormalColour(), dialog.m_hyperlinkWeb->GetHoverColour(),
                                 dialog.m_hyperlinkWeb->GetVisitedColour()}) {
        EXPECT_GE(ContrastRatio(link, background), 4.5) << link.GetAsString(wxC2S_HTML_SYNTAX);
    }
    EXPECT_TRUE(Bluish(dialog.m_hyperlinkWeb->GetNormalColour()));
    EXPECT_TRUE(Reddish(dialog.m_hyperlinkWeb->GetHoverColour()));
}

// A real mouse click, so that the toolkit's delivery of clicks to the logo is tested too.
TEST_F(AboutDialogTest, ClickOnTheLogoOpensTheMakersSiteAndKeepsTheDialogOpen) {
    std::vector<wxString> opened;
    SetBrowserLauncher([&opened](const wxString& url) {
        opened.push_back(url);
        return true;
    });
    wxWeakRef<TestAboutDialog> dialog = new TestAboutDialog(frame);
    dialog->Show();
    ASSERT_TRUE(WaitFor([&] { return dialog->m_bitmapLogo->IsShownOnScreen(); }));

    // The button press as the logo receives it. A real pointer click would depend on which
    // window lies on top at that point of the shared test display.
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    press.SetEventObject(dialog->m_bitmapLogo);
    press.SetId(dialog->m_bitmapLogo->GetId());
    press.SetPosition(wxPoint(60, 70));
    dialog->m_bitmapLogo->ProcessWindowEvent(press);
    PumpEvents();

    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], dialog->m_hyperlinkWeb->GetURL());
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_FALSE(wxTheApp->IsScheduledForDestruction(dialog.get()));
    dialog->Destroy();
}

TEST_F(HistoryDialogTest, ShowsTheHistoryLineByLineReadOnly) {
    TestHistoryDialog dialog(frame);

    EXPECT_EQ(dialog.GetTitle(), "History");
    EXPECT_EQ(dialog.GetName(), "dialog");
    EXPECT_EQ(dialog.GetSize(), wxSize(400, 600));
    EXPECT_EQ(dialog.GetWindowStyleFlag() & kDialogStyle, kDialogStyle);
    EXPECT_TRUE(dialog.GetIcon().IsOk());

    wxTextCtrl* text = dialog.m_textHistory;
    EXPECT_EQ(text->GetName(), "text");
    EXPECT_FALSE(text->IsEditable());
    const long textStyle = wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2;
    EXPECT_EQ(text->GetWindowStyleFlag() & textStyle, textStyle);
    EXPECT_EQ(text->GetValue(), HistoryText());
    ASSERT_GE(text->GetNumberOfLines(), static_cast<int>(kHistoryLines.size()));
    for (size_t i = 0; i < kHistoryLines.size(); ++i) {
        EXPECT_EQ(text->GetLineText(static_cast<long>(i)), kHistoryLines[i]) << "line " << i;
    }

    EXPECT_EQ(dialog.m_buttonOK->GetLabel(), "OK");
    EXPECT_EQ(dialog.m_buttonOK->GetName(), "button");
    EXPECT_EQ(dialog.m_buttonOK->GetFont().GetPointSize(), 12);
    EXPECT_EQ(dialog.m_buttonOK->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(dialog.m_buttonOK->GetSize().y, 40);
    // The text takes the height the button leaves.
    EXPECT_EQ(dialog.GetSizer()->GetItem(text)->GetProportion(), 1);
}

TEST_F(HistoryDialogTest, StylesTitleHeadingsItemsAndNoteReadableInTheTheme) {
    TestHistoryDialog dialog(frame);
    wxTextCtrl* text = dialog.m_textHistory;

    enum class Colour { Blue, Red, Text };
    struct Expected {
        const char* at;  // a piece of text in the part
        Colour colour;
        int pointSize;
        bool bold, italic, underlined;
    };
    const std::vector<Expected> parts = {
        {"TQ3620 Evaluation GUI", Colour::Blue, 12, true, false, true},
        {"- History", Colour::Blue, 12, true, false, true},
        {"Hardware Configuration", Colour::Text, 10, true, false, true},
        {"CY7C64356", Colour::Text, 10, false, false, false},
        {"Displaytech", Colour::Text, 10, false, false, false},
        {"Version v1.0", Colour::Text, 10, true, false, true},
        {"Version v1.1", Colour::Text, 10, true, false, true},
        {"sweeps", Colour::Text, 10, false, false, false},
        {"low level display", Colour::Text, 10, false, false, false},
        {"on development", Colour::Red, 10, true, true, false},
    };
    // Readable on the text's background in the theme in use, light or dark.
    const wxColour background = text->GetBackgroundColour();
    for (const Expected& part : parts) {
        SCOPED_TRACE(part.at);
        const int position = text->GetValue().Find(part.at);
        ASSERT_NE(position, wxNOT_FOUND);
        wxTextAttr style;
        ASSERT_TRUE(text->GetStyle(position + 1, style));
        const wxColour colour = style.GetTextColour();
        EXPECT_GE(ContrastRatio(colour, background), 4.5) << colour.GetAsString(wxC2S_HTML_SYNTAX);
        switch (part.colour) {
            case Colour::Blue: EXPECT_TRUE(Bluish(colour)); break;
            case Colour::Red: EXPECT_TRUE(Reddish(colour)); break;
            case Colour::Text: EXPECT_EQ(colour, wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT)); break;
        }
        const wxFont font = style.GetFont();
        EXPECT_EQ(font.GetPointSize(), part.pointSize);
        EXPECT_EQ(font.GetWeight() == wxFONTWEIGHT_BOLD, part.bold);
        EXPECT_EQ(font.GetStyle() == wxFONTSTYLE_ITALIC, part.italic);
        EXPECT_EQ(font.GetUnderlined(), part.underlined);
        EXPECT_TRUE(font.IsFixedWidth());
    }
}

TEST_F(HistoryDialogTest, WriteHistoryTextAppendsAfterWhatIsThere) {
    // Sized as in the dialog: a multi-line field at its tiny default size has no room for its
    // scroll bar, which GTK reports as critical.
    auto* text = new wxTextCtrl(frame, wxID_ANY, "before\n", wxDefaultPosition, wxSize(400, 300),
                                wxTE_MULTILINE | wxTE_RICH2);
    WriteHistoryText(text);
    EXPECT_EQ(text->GetValue(), "before\n" + HistoryText());
}

struct EndingCase {
    const char* name;
    Ending ending;
    int code;
};

class DialogEndingTest : public DialogsTest, public testing::WithParamInterface<EndingCase> {};

TEST_P(DialogEndingTest, AboutDialogEndsItsModalLoopWithTheCode) {
    const EndingCase& c = GetParam();
    const int result =
        OpenModally<TestAboutDialog>([&c](TestAboutDialog& d) { End(d, d.m_buttonOK, c.ending); });
    EXPECT_EQ(result, c.code);
}

TEST_P(DialogEndingTest, HistoryDialogEndsItsModalLoopWithTheCode) {
    const EndingCase& c = GetParam();
    const int result = OpenModally<TestHistoryDialog>(
        [&c](TestHistoryDialog& d) { End(d, d.m_buttonOK, c.ending); });
    EXPECT_EQ(result, c.code);
}

// Shown without a modal loop, the dialog removes itself.
TEST_P(DialogEndingTest, ModelessDialogDestroysItself) {
    const EndingCase& c = GetParam();
    wxWeakRef<TestAboutDialog> about = new TestAboutDialog(frame);
    wxWeakRef<TestHistoryDialog> history = new TestHistoryDialog(frame);
    about->Show();
    history->Show();
    End(*about, about->m_buttonOK, c.ending);
    End(*history, history->m_buttonOK, c.ending);
    EXPECT_EQ(about->GetReturnCode(), c.code);
    EXPECT_EQ(history->GetReturnCode(), c.code);
    EXPECT_TRUE(WaitFor([&] { return !about && !history; }));
}

INSTANTIATE_TEST_SUITE_P(Endings, DialogEndingTest,
                         testing::Values(EndingCase{"PressOK", Ending::PressOK, wxID_OK},
                                         EndingCase{"CloseBox", Ending::CloseBox, wxID_CLOSE}),
                         [](const testing::TestParamInfo<EndingCase>& info) {
                             return info.param.name;
                         });

// Escape and Enter end either dialog as on any GTK dialog: OK is its affirmative and escape
// button, and holds the focus, so Enter does not open the link.
class DialogKeyTest : public DialogsTest, public testing::WithParamInterface<EndingCase> {};

TEST_P(DialogKeyTest, AboutDialogEndsByKeyboard) {
    const EndingCase& c = GetParam();
    EXPECT_EQ(OpenModally<TestAboutDialog>([&c](TestAboutDialog& d) { End(d, d.m_buttonOK, c.ending); }), c.code);
}

TEST_P(DialogKeyTest, HistoryDialogEndsByKeyboard) {
    const EndingCase& c = GetParam();
    EXPECT_EQ(OpenModally<TestHistoryDialog>([&c](TestHistoryDialog& d) { End(d, d.m_buttonOK, c.ending); }), c.code);
}

INSTANTIATE_TEST_SUITE_P(Keys, DialogKeyTest,
                         testing::Values(EndingCase{"Escape", Ending::Escape, wxID_OK},
                                         EndingCase{"Enter", Ending::Enter, wxID_OK}),
                         [](const testing::TestParamInfo<EndingCase>& info) { return info.param.name; });

// Each opening builds a new dialog with the same content; nothing stays from an earlier one.
TEST_F(AboutDialogTest, EveryOpeningShowsAFreshDialog) {
    struct Seen {
        wxString name, version, company, link;
    };
    std::vector<Seen> seen;
    const auto record = [&seen](TestAboutDialog& d, Ending ending) {
        seen.push_back({d.m_staticAppName->GetLabel(), d.m_staticAppVersion->GetLabel(),
                        d.m_staticCompany->GetLabel(), d.m_hyperlinkWeb->GetURL()});
        End(d, d.m_buttonOK, ending);
    };
    EXPECT_EQ(
        OpenModally<TestAboutDialog>([&](TestAboutDialog& d) { record(d, Ending::CloseBox); }),
        wxID_CLOSE);
    EXPECT_EQ(OpenModally<TestAboutDialog>([&](TestAboutDialog& d) { record(d, Ending::PressOK); }),
              wxID_OK);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].name, seen[1].name);
    EXPECT_EQ(seen[0].version, seen[1].version);
    EXPECT_EQ(seen[0].company, seen[1].company);
    EXPECT_EQ(seen[0].link, seen[1].link);
}

TEST_F(HistoryDialogTest, EveryOpeningShowsAFreshDialog) {
    std::vector<wxString> texts;
    for (Ending ending : {Ending::PressOK, Ending::CloseBox}) {
        OpenModally<TestHistoryDialog>([&](TestHistoryDialog& d) {
            texts.push_back(d.m_textHistory->GetValue());
            End(d, d.m_buttonOK, ending);
        });
    }
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], HistoryText());
    EXPECT_EQ(texts[1], HistoryText());
}

// Both dialogs appear over the middle of the window that opened them.
TEST_F(DialogsTest, DialogsAreCentredOverTheirParent) {
    TestAboutDialog about(frame);
    TestHistoryDialog history(frame);
    const wxPoint parentCentre = frame->GetScreenRect().GetPosition() + frame->GetSize() / 2;
    for (wxDialog* dialog : std::vector<wxDialog*>{&about, &history}) {
        SCOPED_TRACE(dialog->GetTitle());
        const wxPoint centre = dialog->GetScreenRect().GetPosition() + dialog->GetSize() / 2;
        EXPECT_NEAR(centre.x, parentCentre.x, 2);
        EXPECT_NEAR(centre.y, parentCentre.y, 2);
    }
}

// Each time a dialog shows, it is centred over its parent where the parent is then: the main
// window may have moved since the dialog was built.
TEST_F(DialogsTest, DialogsAreCentredOverTheirParentWhereItIsWhenTheyShow) {
    const auto centredOverFrame = [this](wxDialog& dialog) {
        const wxPoint parentCentre = frame->GetScreenRect().GetPosition() + frame->GetSize() / 2;
        const wxPoint centre = dialog.GetScreenRect().GetPosition() + dialog.GetSize() / 2;
        return std::abs(centre.x - parentCentre.x) <= 2 && std::abs(centre.y - parentCentre.y) <= 2;
    };
    TestAboutDialog about(frame);
    TestHistoryDialog history(frame);
    frame->Move(200, 40);
    ASSERT_TRUE(WaitFor([&] { return frame->GetScreenRect().GetPosition() == wxPoint(200, 40); }));
    for (wxDialog* dialog : std::vector<wxDialog*>{&about, &history}) {
        SCOPED_TRACE(dialog->GetTitle());
        dialog->Show();
        EXPECT_TRUE(WaitFor([&] { return centredOverFrame(*dialog); }))
            << dialog->GetPosition().x << "," << dialog->GetPosition().y;
        dialog->Hide();
    }
    frame->Move(100, 80);
    ASSERT_TRUE(WaitFor([&] { return frame->GetScreenRect().GetPosition() == wxPoint(100, 80); }));
    about.Show();
    EXPECT_TRUE(WaitFor([&] { return centredOverFrame(about); })) << "and again at the next showing";
    about.Hide();
}

// Expects a modal dialog of type T over the given window and answers it with "OK".
template <class T>
class ExpectModalOver : public wxExpectModalBase<T, ExpectModalOver<T>> {
public:
    explicit ExpectModalOver(wxWindow* parent) : m_parent(parent) {}

protected:
    int OnInvoked(T* dialog) const override {
        EXPECT_EQ(dialog->GetParent(), m_parent);
        return wxID_OK;
    }

private:
    wxWindow* m_parent;
};

// The main window's about tool and its Help menu each open their dialog modally.
using DialogOpenerTest = ControllerTest;

TEST_F(DialogOpenerTest, AboutToolAndHelpMenuOpenTheirDialogs) {
    wxCommandEvent tool(wxEVT_TOOL, ID_TOOL_ABOUT);
    tool.SetEventObject(panel->m_toolBar);
    wxTEST_DIALOG(panel->ProcessWindowEvent(tool), ExpectModalOver<CAboutDialog>(panel));
    wxCommandEvent history(wxEVT_MENU, panel->m_menuItemHistory->GetId());
    wxTEST_DIALOG(panel->ProcessWindowEvent(history), ExpectModalOver<CHistoryDialog>(panel));
    wxCommandEvent about(wxEVT_MENU, wxID_ABOUT);
    wxTEST_DIALOG(panel->ProcessWindowEvent(about), ExpectModalOver<CAboutDialog>(panel));
}

}  // namespace
