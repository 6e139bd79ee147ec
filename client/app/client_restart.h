// Starting the client again: the new process is told which main window it replaces, and
// waits (bounded) until that window is gone before its instance check, so that it does
// not find the closing window and end, leaving no client at all.
// Thread: the main (UI) thread.
#pragma once

#include <chrono>
#include <functional>
#include <string>

class CAtelionApp;

// The environment variable that carries the replaced window's handle to the new process.
inline constexpr const char* kReplacedWindowVariable = "ATELION_REPLACED_WINDOW";
// The longest the new process waits for the old main window to go.
inline constexpr std::chrono::milliseconds kReplacedWindowWaitMs{15000};
inline constexpr std::chrono::milliseconds kReplacedWindowPollMs{20};

// Starts the program file again through the shell ("open", shown normally, with
// `strArguments`) and posts WM_CLOSE to the main window.
void RestartClient(CAtelionApp& app, const std::string& strArguments);

// In a process started by RestartClient: waits until the replaced window is gone or the
// bound has passed; true when it is gone (at once when there was none to wait for).
bool WaitForReplacedWindow();
// For tests: `hook` runs on the waiting thread each time the wait finds the replaced window
// still there (an empty one removes it).
void SetReplacedWindowWaitHook(std::function<void()> hook);
