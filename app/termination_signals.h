#pragma once

#include <functional>

class wxAppConsole;

// SIGINT, SIGTERM and SIGHUP (Ctrl-C in the terminal, a kill, a logout) end the application as
// closing its main window does, instead of killing it with a board still scanning and a recording
// without its end line. wx runs the handler from the event loop, where it may close windows and
// write files. The first signal counts; should the close path hang, a second ends the program at
// once. A signal ignored when the program started (nohup) stays ignored.
namespace termination_signals {

void Catch(wxAppConsole& app, std::function<void(int signal)> onSignal);
// Back to the signals' default actions, and Caught() to 0.
void Release(wxAppConsole& app);
// The first signal caught, 0 while none came.
int Caught();
// "SIGINT", "SIGTERM" or "SIGHUP".
const char* Name(int signal);

}  // namespace termination_signals
