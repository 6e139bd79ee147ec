#include "client/handoff/pumping_web_call.h"

#include "client/handoff/pump_messages.h"

void CPumpingWebCall::Attach(CJsonHttpClient& http) {
  http.SetKeepWaiting([this] {
    // A handler pumped here may stop the request: it looks once the pump is done.
    (void)PumpMessages();  // always 0
    return !m_bStop;
  });
}
