/*
 * Gives the engine the page extension, with a handler bound to the app, and answers whether a
 * process message is the upload one. Registering builds a new extension on each call.
 */
#include "client/fileext/file_moudle.h"

#include <memory>

#include "client/fileext/file_functions.h"
#include "client/fileext/file_v8_handler.h"

namespace fileext {

namespace web = platform::web;

web::Extension CFileMoudle::MakeExtension() {
  web::Extension extension;
  extension.name = kFileExtensionName;
  extension.code = FileExtensionCode();
  // The extension shares ownership of the handler, which can thus outlive the module but still
  // needs the app.
  extension.handler = std::make_shared<FileV8Handler>(m_app);
  extension.globals = FileGlobalsInBindingOrder();
  return extension;
}

void CFileMoudle::RegisterExtension(web::ExtensionRegistrar& registrar) {
  registrar.register_extension(MakeExtension());
}

void CFileMoudle::BindFunctions(web::Browser&, const web::FrameInfo&) {}

bool IsUploadFileMessage(const web::ProcessMessage& message) {
  return message.name == kUploadFileMessage &&
         message.arguments.size() == kUploadFileMessageArguments;
}

bool CFileMoudle::OnProcessMessage(web::Browser&, web::ProcessId,
                                   const web::ProcessMessage& message) {
  return IsUploadFileMessage(message);
}

}  // namespace fileext
