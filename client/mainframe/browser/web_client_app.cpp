/*
 * Passes the engine's renderer hooks on to three modules held by value, which therefore live
 * exactly as long as this object. Registering and binding reach all three, while a process message
 * stops at the first module that takes it and the outcome is tallied in m_taken, whose atomic
 * counters other threads may read.
 */
#include "client/mainframe/browser/web_client_app.h"

namespace web = platform::web;

CWebClientApp::CWebClientApp(CAtelionApp& app)
    : m_cadModule(app), m_fileModule(app), m_sysModule(app) {}

void CWebClientApp::on_web_kit_initialized(web::ExtensionRegistrar& registrar) {
  m_cadModule.RegisterExtension(registrar);
  m_fileModule.RegisterExtension(registrar);
  m_sysModule.RegisterExtension(registrar);
}

void CWebClientApp::on_context_created(web::Browser& browser, const web::FrameInfo& frame,
                                       bool has_extensions) {
  // A frame of another host has no extension to bind.
  if (!has_extensions)
    return;
  m_cadModule.BindFunctions(browser, frame);
  m_fileModule.BindFunctions(browser, frame);
  m_sysModule.BindFunctions(browser, frame);
}

bool CWebClientApp::on_process_message_received(web::Browser& browser, web::ProcessId source,
                                                const web::ProcessMessage& message) {
  // The Taker value is the slot: a message the file module takes raises m_taken[2], one nobody
  // takes raises m_taken[0]. A further Taker needs a longer array.
  ++m_taken[static_cast<size_t>(OfferProcessMessage(browser, source, message))];
  return true;
}

CWebClientApp::Taker CWebClientApp::OfferProcessMessage(web::Browser& browser,
                                                        web::ProcessId source,
                                                        const web::ProcessMessage& message) {
  // The first module that takes the message ends its round.
  if (m_cadModule.OnProcessMessage(browser, source, message))
    return Taker::kCad;
  if (m_fileModule.OnProcessMessage(browser, source, message))
    return Taker::kFile;
  if (m_sysModule.OnProcessMessage(browser, source, message))
    return Taker::kSys;
  return Taker::kNone;
}
