// The client's start after the splash, as the document template does it: a new
// document, the main frame with its view, the view's initial update, the window shown;
// then the message loop until the main window is gone.
// Thread: the main (UI) thread.
#pragma once

#include <memory>
#include <string>

#include "client/mainframe/atelion_doc.h"
#include "client/mainframe/main_frame.h"
#include "platform/result.h"

class CAtelionApp;
class CEarlyEngine;

// The document and its frame; the frame owns the view. Destroy the frame first.
struct CClientWindow {
  std::unique_ptr<CAtelionDoc> doc;
  std::unique_ptr<CMainFrame> frame;
  ~CClientWindow() { frame.reset(); }
};

// `pEarlyEngine` (may be null) is the engine started during the splash; it must outlive
// the window.
platform::Result<std::unique_ptr<CClientWindow>> CreateClientWindow(
    CAtelionApp& app, CEarlyEngine* pEarlyEngine = nullptr);

// Runs the thread's messages until WM_QUIT; its exit code.
int RunMessageLoop();

// The exit code of a client that reached no server (none set, or it did not answer); a
// line on standard error says which.
inline constexpr int kNoServerExitCode = 1;

// The whole program: the hand-over from a client it replaces, InitInstance (command
// line, instance check, splash, with the browser engine starting during the splash),
// the main window and the message loop. The exit code.
int RunClient(CAtelionApp& app, const std::string& strCommandLine);
