/*
 * Gives the page's calls three small services: the argument box, a script run in the calling page,
 * and the refresh flag kept in the application.
 */
#include "client/fileext/file_v8_handler.h"

#include "client/app/atelion_app.h"
#include "client/fileext/file_arguments.h"
#include "platform/text/format.h"
#include "platform/ui/users/message_box.h"
#include "platform/web/browser.h"
#include "platform/win/windows.h"

namespace fileext {

namespace web = platform::web;

bool ShowArgumentError(const std::string& name, const std::vector<web::Value>& arguments) {
  std::string text = platform::text::format(kArgumentErrorFormat, name.c_str());
  // An empty argument still gets its brackets, so the box shows how many came: "a" and "" give
  // "\r\r【a】\r\r【】".
  for (const web::Value& argument : arguments)
    text += "\r\r【" + argument.as_string() + "】";
  platform::ui::app_message_box(text, platform::ui::MB_OK, platform::win::get_foreground_window());
  return false;
}

void ExecuteJavaScriptInContext(const std::string& script) {
  const web::CallContext* context = web::current_call_context();
  if (context == nullptr || context->browser == nullptr)
    return;
  context->browser->execute_javascript(script, context->frame_id);
}

bool FileV8Handler::HandleSetIsNeedRefreshList(const Args& arguments) {
  // Read without a size check, so the caller must pass at least one argument.
  m_app.m_bNeedRefreshList = IntArgument(arguments[0]);
  return true;
}

}  // namespace fileext
