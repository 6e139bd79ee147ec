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

// The box of a restart whose program could not start: the program file and the shell's
// reason. The client stays.
inline constexpr const char* kRestartFailedFormat = "无法重新启动[%s]：%s\n软件将继续运行。";

// Starts the program file again through the shell ("open", shown normally, with
// `strArguments`, the replaced window in the new process's environment) and, once it has
// started, posts WM_CLOSE to the main window. A program that cannot start is told in a
// box and the client stays: false then.
bool RestartClient(CAtelionApp& app, const std::string& strArguments);

// In a process started by RestartClient: waits until the replaced window is gone or the
// bound has passed; true when it is gone (at once when there was none to wait for).
bool WaitForReplacedWindow();
// For tests: `hook` runs on the waiting thread each time the wait finds the replaced window
// still there (an empty one removes it).
void SetReplacedWindowWaitHook(std::function<void()> hook);
