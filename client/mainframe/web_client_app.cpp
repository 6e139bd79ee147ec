/*
 * Collects the page extensions in call order, moving each into the list.
 */
#include "client/mainframe/web_client_app.h"

void CWebClientApp::AddModule(platform::web::Extension extension) {
  m_modules.push_back(std::move(extension));
}
