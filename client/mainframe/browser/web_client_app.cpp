#include "client/mainframe/browser/web_client_app.h"

#include "client/mainframe/resources/mainframe_ids.h"
#include "client/pageext/page_codes.h"

// The page functions send the main window's own numbers.
static_assert(pageext::kCommandLogout == mainframe::ID_LOGOUT);
static_assert(pageext::kCommandLoginDone == mainframe::ID_LOGIN_DONE);
static_assert(pageext::kCommandOnlineCount == mainframe::ID_ONLINE_COUNT);
static_assert(pageext::kCodeOpenDesign == mainframe::CLCMD_OPEN_DESIGN);
static_assert(pageext::kOpenDesignRequestTitle == mainframe::kDesignTitleFromRequest);
static_assert(pageext::kCodeOpenIE == mainframe::CLCMD_OPEN_IE);
static_assert(pageext::kCodeSetTheme == mainframe::CLCMD_SET_THEME);
static_assert(pageext::kCodeOpenTab == mainframe::CLCMD_OPEN_TAB);
static_assert(pageext::kCodeOpenDwgViewer == mainframe::CLCMD_OPEN_DWG_VIEWER);
static_assert(pageext::kCodeOpenFileViewer == mainframe::CLCMD_OPEN_FILE_VIEWER);
static_assert(pageext::kCodeFtpDownload == mainframe::CLCMD_FTP_DOWNLOAD);
static_assert(pageext::kCodeImportArc == mainframe::CLCMD_IMPORT_ARC);
static_assert(pageext::kCodeMarkDwgViewer == mainframe::CLCMD_MARK_DWG_VIEWER);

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
