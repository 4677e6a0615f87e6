// Runs the GUI tests inside an initialised wx application. Any wx assert, Gtk-CRITICAL or
// Gtk-WARNING fails the running test.
#include <glib.h>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include "gui_test_support.h"

namespace {

class GuiTestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

void FailOnWxAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                    const wxString& msg) {
    ADD_FAILURE_AT(file.utf8_str().data(), line)
        << "wx assert in " << func.utf8_str().data() << ": " << cond.utf8_str().data() << " "
        << msg.utf8_str().data();
}

bool g_realModalDialogsAllowed = false;

// A modal dialog that no wxTEST_DIALOG expects fails the running test and is answered with Cancel
// instead of being shown, so that no test waits on it. The hook of wxTEST_DIALOG is registered
// later and so is asked first; a dialog it does not expect, it reports itself and passes on here.
class UnexpectedDialogHook : public wxModalDialogHook {
protected:
    int Enter(wxDialog* dialog) override {
        if (g_realModalDialogsAllowed) return wxID_NONE;
        const auto* box = dynamic_cast<wxMessageDialog*>(dialog);
        const wxString what = box != nullptr ? "message box \"" + box->GetMessage() + "\""
                                             : "dialog \"" + dialog->GetTitle() + "\"";
        ADD_FAILURE() << "unexpected modal " << what.utf8_str().data() << ", answered with Cancel";
        return wxID_CANCEL;
    }
};

// GTK reports a misuse or a layout it cannot honour as a CRITICAL or WARNING log message and
// carries on. This writer sees every GLib log message, structured or not, and passes each on to
// the default output after failing the test for GTK's.
GLogWriterOutput FailOnGtkWarning(GLogLevelFlags level, const GLogField* fields, gsize count,
                                  gpointer) {
    if ((level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) != 0) {
        const char* domain = "";
        const char* message = "";
        for (gsize i = 0; i < count; ++i) {
            if (g_strcmp0(fields[i].key, "GLIB_DOMAIN") == 0) domain = static_cast<const char*>(fields[i].value);
            if (g_strcmp0(fields[i].key, "MESSAGE") == 0) message = static_cast<const char*>(fields[i].value);
        }
        if (g_strcmp0(domain, "Gtk") == 0) {
            ADD_FAILURE() << "Gtk-" << ((level & G_LOG_LEVEL_CRITICAL) != 0 ? "CRITICAL" : "WARNING")
                          << ": " << message;
        }
    }
    return g_log_writer_default(level, fields, count, nullptr);
}

}  // namespace

RealModalDialogsAllowed::RealModalDialogsAllowed() : m_wasAllowed(g_realModalDialogsAllowed) {
    g_realModalDialogsAllowed = true;
}

RealModalDialogsAllowed::~RealModalDialogsAllowed() { g_realModalDialogsAllowed = m_wasAllowed; }

wxIMPLEMENT_APP_NO_MAIN(GuiTestApp);

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no display.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

    // GLib takes one writer per process. wx sets one of its own only when asked to suppress GTK's
    // diagnostics (WXSUPPRESS_GTK_DIAGNOSTICS), which these tests never do.
    g_log_set_writer_func(FailOnGtkWarning, nullptr, nullptr);
    if (!wxEntryStart(argc, argv) || !wxTheApp || !wxTheApp->CallOnInit()) {
        fprintf(stderr, "cannot initialise wxWidgets (is DISPLAY set?)\n");
        return 1;
    }
    wxSetAssertHandler(FailOnWxAssert);
    // Log messages go to stderr: a log window would be a dialog no test expects.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    UnexpectedDialogHook unexpectedDialogs;
    unexpectedDialogs.Register();
    const int result = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
