/*
 * Hands the render-process hooks to the one file module this object owns, so what the module keeps
 * from one hook is there for the next. Context binding is the only hook with a condition; the
 * others pass straight through.
 */
#include "control/browser/web_client_app.h"

namespace control {

void CWebClientApp::on_web_kit_initialized(platform::web::ExtensionRegistrar& registrar) {
  m_fileModule.RegisterExtension(registrar);
}

void CWebClientApp::on_context_created(platform::web::Browser& browser,
                                       const platform::web::FrameInfo& frame, bool has_extensions) {
  // A frame of another host has no extension to bind.
  if (has_extensions)
    m_fileModule.BindFunctions(browser, frame);
}

bool CWebClientApp::on_process_message_received(platform::web::Browser& browser,
                                                platform::web::ProcessId source,
                                                const platform::web::ProcessMessage& message) {
  return m_fileModule.OnProcessMessage(browser, source, message);
}

}  // namespace control
