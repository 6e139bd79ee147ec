// CPumpingWebCall: lets the web-API requests of a thread with windows (the main thread, a
// modal dialog's) wait for the platform without holding the thread. While a request
// waits, the thread's messages are pumped at every poll slice of the wait, so buttons,
// timers and sends from other threads are served as in the thread's own loop; Stop(), from
// one of those handlers (a dialog's close or cancel), ends the request within a slice,
// and the request then reports kStopped (CJsonHttpClient::LastFailure). The wait counts as
// a modal loop (platform::win::modal_loop_depth): a window's close asked for meanwhile goes
// on once the request and its caller are done.
//
// Thread: the one whose requests it pumps. It must outlive the clients attached to it.
#pragma once

#include "client/webapi/json_http_client.h"

class CPumpingWebCall {
 public:
  CPumpingWebCall() = default;
  CPumpingWebCall(const CPumpingWebCall&) = delete;
  CPumpingWebCall& operator=(const CPumpingWebCall&) = delete;

  // The requests of `http` wait through this from now on.
  void Attach(CJsonHttpClient& http);
  // Ends the request waiting now and every later one, until Reset.
  void Stop() { m_bStop = true; }
  void Reset() { m_bStop = false; }
  bool Stopped() const { return m_bStop; }

 private:
  bool m_bStop = false;
};
