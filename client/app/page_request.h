// The one door between the page's thread and the main thread. A page's call (on the
// browser's renderer thread) never writes the application object's request fields: it
// fills a PageRequest with the fields of its own call and sends or posts its message to
// the main window with the request's ticket as lParam. The main frame takes the ticket
// before it handles the message, whatever the message's code, so the fields become the
// application object's on the main thread and every request runs on the values of the
// call that made it. A call that must run on the main thread (the drawing tools' control
// belongs to it) travels the same way.
//
// Fields that a request does not set keep what an earlier request left in them.
// Thread: the senders on any thread; TakePageRequest and DropPageRequest on the main thread.
// The waiting requests and the refusing windows are under a lock of their own.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/result.h"
#include "platform/thread_owned.h"
#include "platform/win/types.h"

class CAtelionApp;

// Messages to the main window that carry page requests: WM_CLIENT_COMMAND, WM_COMMAND
// and this one, whose only work is its request's calls.
inline constexpr platform::win::Uint kMainThreadCallMessage = 2240;
// What a request to a main window that closes meets.
inline constexpr const char* kMainWindowClosingText = "主窗口正在关闭，无法完成此操作。";

class PageRequest {
 public:
  // The field takes `value` when the main frame takes the request.
  template <class T, class V>
  PageRequest& Set(platform::ThreadOwned<T> CAtelionApp::*field, V&& value) {
    m_steps.emplace_back(
        [field, kept = T(std::forward<V>(value))](CAtelionApp& app) { app.*field = kept; });
    return *this;
  }
  // `call` runs on the main thread when the main frame takes the request, after the
  // fields before it are set.
  PageRequest& Run(std::function<void(CAtelionApp&)> call) {
    m_steps.push_back(std::move(call));
    return *this;
  }
  // What the message's lParam means to its handler (a flag of its own), carried beside
  // the fields since the ticket takes its place.
  PageRequest& Param(platform::win::LParam param) {
    m_param = param;
    return *this;
  }

  // The fields into the application object, in the order they were set; the param.
  platform::win::LParam ApplyTo(CAtelionApp& app) &&;

 private:
  std::vector<std::function<void(CAtelionApp&)>> m_steps;
  platform::win::LParam m_param = 0;
};

// Posts `message` (`wparam`) to the main window with the request carried; an error (and
// nothing carried) when it cannot be posted, kMainWindowClosingText when the window closes.
platform::Result<void> PostPageRequest(const CAtelionApp& app, platform::win::Uint message,
                                       platform::win::WParam wparam, PageRequest request);
// Sends it and waits until the main window has handled it; the window's answer (0 when
// there is no main window). A request the window did not take is dropped.
platform::win::LResult SendPageRequest(const CAtelionApp& app, platform::win::Uint message,
                                       platform::win::WParam wparam, PageRequest request);

// Runs `call` on the main thread: at once on it, else sent to the main window and waited
// for. False when it did not run (no main window, or one that closes).
bool RunOnMainThread(CAtelionApp& app, std::function<void(CAtelionApp&)> call);

// The main frame's side, for every message that may carry a request: the request of the
// ticket `lparam` into the application object and forgotten; the answer is the lParam the
// sender meant. An lParam that is no waiting ticket (another program's message, a flag)
// is answered as it is, with nothing changed.
platform::win::LParam TakePageRequest(CAtelionApp& app, platform::win::LParam lparam);
// Whether `message` is one that TakePageRequest must see first.
bool CarriesPageRequest(platform::win::Uint message);

// A main window that closes takes no more requests: from now on SendPageRequest to it
// answers 0 at once and PostPageRequest fails, so a page's call that would wait for it is
// refused as the call's failure.
void RefusePageRequestsTo(platform::win::Hwnd mainWindow);
// A main window that is made takes requests, also one with the handle of a window that
// closed before it (handles are used again).
void AcceptPageRequestsTo(platform::win::Hwnd mainWindow);
// The main frame's side while it closes: the request of the ticket `lparam` forgotten
// without its fields or calls; whether `lparam` was a waiting ticket.
bool DropPageRequest(platform::win::LParam lparam);

// The request's document: the path `strPath`, titled `strTitle`, with its file, directory
// and project ids (0 for a document the platform does not know).
PageRequest& SetDocument(PageRequest& request, const std::string& strPath,
                         const std::string& strTitle, int nFileId, int nDirId, int nPrjId);
