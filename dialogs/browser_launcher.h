#pragma once

#include <functional>

#include <wx/string.h>

// Opens a web address in the user's default browser. Tests put a recorder in its place, so that
// no browser starts while they run.
using BrowserLauncher = std::function<bool(const wxString& url)>;

// Replaces the way addresses are opened; an empty launcher brings back the default browser.
void SetBrowserLauncher(BrowserLauncher launcher);

// Opens the address; false when it could not be opened (the toolkit reports why).
bool LaunchBrowser(const wxString& url);
