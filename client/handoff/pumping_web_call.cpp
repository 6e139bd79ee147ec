#include "client/handoff/pumping_web_call.h"

#include "client/handoff/pump_messages.h"
#include "platform/win/messages.h"

void CPumpingWebCall::Attach(CJsonHttpClient& http) {
  http.SetKeepWaiting([this] {
    // The wait is a modal loop for what it runs: a close asked for here goes on once the
    // request is done, as the request's caller is still on the stack.
    const platform::win::ModalPumpScope pumping;
    // A handler pumped here may stop the request: it looks once the pump is done.
    (void)PumpMessages();  // always 0
    return !m_bStop;
  });
}
