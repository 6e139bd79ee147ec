/*
 * Hands work on the application object to the main window's thread, with a ticket number in the
 * message's lParam standing for the request. Carry parks the request, the message brings the
 * ticket over, and TakePageRequest claims and applies it. Claiming removes the entry, so a request
 * is applied at most once. Windows listed as refusing get no new requests.
 */
#include "client/app/page_request.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>

#include "client/app/atelion_app.h"
#include "common/handoff/codes.h"
#include "platform/mutex.h"
#include "platform/win/errors.h"
#include "platform/win/messages.h"

namespace {

namespace win = platform::win;

// Tickets lie far above window handles and the small flags a message's lParam holds
// otherwise, so that no such value is ever taken for one.
constexpr win::LParam kFirstTicket = win::LParam{1} << 40;

struct WaitingRequests {
  platform::Mutex lock;
  win::LParam nextTicket ATELION_GUARDED_BY(lock) = kFirstTicket;
  std::vector<std::pair<win::LParam, PageRequest>> waiting ATELION_GUARDED_BY(lock);
  std::vector<win::Hwnd> refusing ATELION_GUARDED_BY(lock);  // main windows that close
};

WaitingRequests& Waiting() {
  // Built on first use, which the language makes safe between threads, and shared by the whole
  // process.
  static WaitingRequests requests;
  return requests;
}

win::LParam Carry(PageRequest request) {
  WaitingRequests& requests = Waiting();
  platform::MutexLock lock(requests.lock);
  const win::LParam ticket = requests.nextTicket++;
  requests.waiting.emplace_back(ticket, std::move(request));
  return ticket;
}

// Gives nothing for a value below the ticket range or a ticket already claimed. The lock covers
// just the removal, so the request's steps run later without it and may themselves post or send
// requests.
std::optional<PageRequest> Claim(win::LParam ticket) {
  if (ticket < kFirstTicket)
    return std::nullopt;
  WaitingRequests& requests = Waiting();
  platform::MutexLock lock(requests.lock);
  auto found = std::find_if(requests.waiting.begin(), requests.waiting.end(),
                            [ticket](const auto& entry) { return entry.first == ticket; });
  if (found == requests.waiting.end())
    return std::nullopt;
  PageRequest request = std::move(found->second);
  requests.waiting.erase(found);
  return request;
}

bool Refusing(win::Hwnd mainWindow) {
  WaitingRequests& requests = Waiting();
  platform::MutexLock lock(requests.lock);
  return std::find(requests.refusing.begin(), requests.refusing.end(), mainWindow) !=
         requests.refusing.end();
}

}  // namespace

// Uses the request up: the steps run in stored order, and the result is the plain lParam the
// handler would otherwise have received.
win::LParam PageRequest::ApplyTo(CAtelionApp& app) && {
  for (auto& step : m_steps)
    step(app);
  m_steps.clear();
  return m_param;
}

platform::Result<void> PostPageRequest(const CAtelionApp& app, win::Uint message,
                                       win::WParam wparam, PageRequest request) {
  if (Refusing(app.m_hMainWnd))
    return platform::Error{win::kErrorInvalidWindowHandle, kMainWindowClosingText};
  // Parked before the post, since the main thread may handle the message before post_message
  // returns.
  const win::LParam ticket = Carry(std::move(request));
  platform::Result<void> posted = win::post_message(app.m_hMainWnd, message, wparam, ticket);
  if (!posted.ok())
    (void)Claim(ticket);  // taken only to forget it: no window will ask for it
  return posted;
}

// A result of 0 can be the handler's own answer or mean that nothing was sent, so callers who must
// tell these apart need another sign, as RunOnMainThread has with ran.
win::LResult SendPageRequest(const CAtelionApp& app, win::Uint message, win::WParam wparam,
                             PageRequest request) {
  if (app.m_hMainWnd == win::kNoWindow || Refusing(app.m_hMainWnd))
    return 0;
  const win::LParam ticket = Carry(std::move(request));
  const win::LResult answer = win::send_message(app.m_hMainWnd, message, wparam, ticket);
  // A window that did not take it (gone meanwhile) leaves nothing waiting.
  (void)Claim(ticket);
  return answer;
}

bool RunOnMainThread(CAtelionApp& app, std::function<void(CAtelionApp&)> call) {
  if (app.m_mainThread.on_owning_thread()) {
    call(app);
    return true;
  }
  bool ran = false;
  PageRequest request;
  // Capturing locals by reference is sound because SendPageRequest claims back an untaken request
  // before it returns. ran stays false if the call was never applied.
  request.Run([&ran, &call](CAtelionApp& main) {
    call(main);
    ran = true;
  });
  // The message only carries the call: its answer is always 0.
  (void)SendPageRequest(app, kMainThreadCallMessage, 0, std::move(request));
  return ran;
}

// An lParam that is no waiting ticket comes back unchanged, so a handler can pass every lParam
// through here.
win::LParam TakePageRequest(CAtelionApp& app, win::LParam lparam) {
  std::optional<PageRequest> request = Claim(lparam);
  if (!request)
    return lparam;
  return std::move(*request).ApplyTo(app);
}

PageRequest& SetDocument(PageRequest& request, const std::string& strPath,
                         const std::string& strTitle, int nFileId, int nDirId, int nPrjId) {
  return request.Set(&CAtelionApp::m_strRequestUrl, strPath)
      .Set(&CAtelionApp::m_strRequestTitle, strTitle)
      .Set(&CAtelionApp::m_nCurFileId, nFileId)
      .Set(&CAtelionApp::m_nCurDirId, nDirId)
      .Set(&CAtelionApp::m_nCurPrjId, nPrjId);
}

// Stops new requests only; those already waiting stay until they are claimed or dropped one by
// one.
void RefusePageRequestsTo(win::Hwnd mainWindow) {
  WaitingRequests& requests = Waiting();
  platform::MutexLock lock(requests.lock);
  if (std::find(requests.refusing.begin(), requests.refusing.end(), mainWindow) ==
      requests.refusing.end())
    requests.refusing.push_back(mainWindow);
}

// The system can give a closed window's handle to a new one, which would be refused if the old
// entry stayed.
void AcceptPageRequestsTo(win::Hwnd mainWindow) {
  WaitingRequests& requests = Waiting();
  platform::MutexLock lock(requests.lock);
  std::erase(requests.refusing, mainWindow);
}

// Destroys the request without running its steps; true means that it was still waiting.
bool DropPageRequest(win::LParam lparam) {
  return Claim(lparam).has_value();
}

bool CarriesPageRequest(win::Uint message) {
  return message == WM_CLIENT_COMMAND || message == win::WM_COMMAND ||
         message == kMainThreadCallMessage;
}
