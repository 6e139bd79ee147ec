#include "client/mainframe/session_check.h"

#include "client/webapi/json_http_client.h"
#include "platform/win/messages.h"

namespace win = platform::win;

namespace {

constexpr const char* kSessionNegativeReply = "false";

}  // namespace

CSessionCheck::~CSessionCheck() {
  Stop();
}

bool CSessionCheck::Start(const std::string& url, const std::string& sessionKey, win::Hwnd window,
                          win::Uint message) {
  if (m_bRunning.load())
    return false;
  // The last check has posted its answer: its thread ends at once.
  if (m_thread.joinable())
    m_thread.join();
  m_bStop = false;
  m_bRunning = true;
  m_thread = std::thread([this, url, sessionKey, window, message, limit = m_limit] {
    CJsonHttpClient client;
    client.SetRequestTimeout(limit);
    client.SetKeepWaiting([this] { return !m_bStop.load(); });
    client.AddParam("SessionKey", sessionKey);
    const std::string reply = client.Get(url);
    ESessionCheckAnswer answer = ESessionCheckAnswer::kHeld;
    if (reply == kSessionNegativeReply)
      answer = ESessionCheckAnswer::kTaken;
    else if (client.LastFailure() == EWebCallFailure::kTimedOut)
      answer = ESessionCheckAnswer::kTimedOut;
    else if (client.LastFailure() != EWebCallFailure::kNone)
      answer = ESessionCheckAnswer::kNoAnswer;
    if (!m_bStop.load())
      // A window that is gone has no use for the answer.
      (void)win::post_message(window, message, static_cast<win::WParam>(answer), 0);
    // After the post: a check started once this reads false finds the answer handled or
    // queued before its own.
    m_bRunning = false;
  });
  return true;
}

void CSessionCheck::Stop() {
  m_bStop = true;
  if (m_thread.joinable())
    m_thread.join();
  m_bRunning = false;
}
