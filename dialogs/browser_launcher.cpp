/*
 * Routes the opening of addresses through one replaceable function kept in CurrentLauncher(), so
 * that a launcher once set takes wxWidgets' place.
 */
#include "dialogs/browser_launcher.h"

#include <utility>

#include <wx/utils.h>

namespace {

BrowserLauncher& CurrentLauncher() {
    static BrowserLauncher launcher;
    return launcher;
}

}  // namespace

void SetBrowserLauncher(BrowserLauncher launcher) { CurrentLauncher() = std::move(launcher); }

bool LaunchBrowser(const wxString& url) {
    const BrowserLauncher& launcher = CurrentLauncher();
    if (launcher) return launcher(url);
    return wxLaunchDefaultBrowser(url, 0);
}
