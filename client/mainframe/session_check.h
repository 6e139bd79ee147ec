// CSessionCheck: the main window's question whether the platform still holds the session,
// asked on a thread of its own so that a slow platform never holds the main thread (nor
// the page's calls that wait for it). One check runs at a time; its answer comes back to
// the window as a posted message.
//
// Thread: started, stopped and destroyed on the main thread; its own thread only posts.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/win/types.h"

// How long a check may take as a whole: well within the 30 seconds between two checks.
inline constexpr std::chrono::milliseconds kSessionCheckTimeoutMs{15000};

// What a check found, in the posted message's wParam.
enum class ESessionCheckAnswer : platform::win::WParam {
  kHeld = 0,      // any reply but the refusal (also one that did not read)
  kTaken = 1,     // the reply "false": the session is held elsewhere
  kTimedOut = 2,  // no reply within the check's limit
  kNoAnswer = 3,  // no connection, or the check was stopped
};

class CSessionCheck {
 public:
  CSessionCheck() = default;
  CSessionCheck(const CSessionCheck&) = delete;
  CSessionCheck& operator=(const CSessionCheck&) = delete;
  // Stops a check that runs.
  ~CSessionCheck();

  // The limit of the checks started from now on (kSessionCheckTimeoutMs unless set).
  void SetLimit(std::chrono::milliseconds limit) { m_limit = limit; }
  // Asks `url` about `sessionKey` unless a check runs (false then); the answer is posted to
  // `window` as `message` with the ESessionCheckAnswer in wParam.
  bool Start(const std::string& url, const std::string& sessionKey, platform::win::Hwnd window,
             platform::win::Uint message);
  // Ends a check that runs (within a poll slice of its wait) and waits for its thread; it
  // posts no answer then.
  void Stop();
  // A check was started and has not posted its answer yet.
  bool Running() const { return m_bRunning.load(); }

 private:
  std::chrono::milliseconds m_limit = kSessionCheckTimeoutMs;
  std::atomic<bool> m_bStop{false};
  std::atomic<bool> m_bRunning{false};
  std::thread m_thread;
};
