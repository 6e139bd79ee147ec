#include "client/fileext/file_v8_handler.h"

#include "client/app/atelion_app.h"
#include "client/fileext/file_arguments.h"
#include "client/fileext/file_functions.h"
#include "platform/text/format.h"
#include "platform/ui/users/message_box.h"
#include "platform/web/browser.h"
#include "platform/win/windows.h"

namespace fileext {
namespace {

namespace web = platform::web;

// The script's members pass every parameter on, so a call with fewer arguments arrives
// with undefined ones at the end: those were not given.
std::vector<web::Value> GivenArguments(const std::vector<web::Value>& passed) {
  std::vector<web::Value> given = passed;
  while (!given.empty() && given.back().is_undefined())
    given.pop_back();
  return given;
}

// The functions whose page result is "true" or "false" after the handler.
bool AnswersTrueOrFalse(const std::string& name) {
  return name == "FileRename" || name == "PasteFileEx" || name == "NewFile";
}

}  // namespace

bool ShowArgumentError(const std::string& name, const std::vector<web::Value>& arguments) {
  std::string text = platform::text::format(kArgumentErrorFormat, name.c_str());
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

bool FileV8Handler::execute(const std::string& name, const std::vector<web::Value>& passed,
                            web::Value* retval, std::string*, const web::CallContext&) {
  const FileFunction* function = FindFileFunction(name);
  if (function == nullptr)
    return false;
  const Args arguments = GivenArguments(passed);
  if (name == "PasteFileEx")
    *retval = web::Value::string("false");
  if (!CountPasses(*function, arguments.size()))
    return ShowArgumentError(name, arguments);
  const bool handled =
      name == "SetCurPrjInfo" ? HandleSetCurPrjInfo(passed) : Dispatch(name, arguments, retval);
  if (AnswersTrueOrFalse(name))
    *retval = web::Value::string(handled ? "true" : "false");
  return handled;
}

bool FileV8Handler::Dispatch(const std::string& name, const Args& arguments, web::Value* retval) {
  // Opening and hand-off.
  if (name == "OpenFile")
    return HandleOpenFile(arguments, 0);
  if (name == "InsertDWG")
    return HandleOpenFile(arguments, 1);
  if (name == "ReferenceDWG")
    return HandleOpenFile(arguments, 2);
  if (name == "OpenDWG")
    return HandleOpenFile(arguments, 3);
  if (name == "OpenLocalFile")
    return HandleOpenLocalFile(arguments);
  if (name == "OpenFileForViewInTmpFolder")
    return HandleOpenForViewInTmpFolder(arguments, 0);
  if (name == "OpenDWGForViewInTmpFolder")
    return HandleOpenForViewInTmpFolder(arguments, 3);
  if (name == "GetCurrFileSpeal")
    return HandleGetCurrFileSpeal(retval);
  // Downloads.
  if (name == "GetFileNewVerOnFile")
    return HandleGetFileNewVer(arguments, 0);
  if (name == "GetFileNewVerForDownLoadFont")
    return HandleGetFileNewVer(arguments, 1);
  if (name == "GetFileNewVerForDownLoadStyle")
    return HandleGetFileNewVer(arguments, 2);
  if (name == "GetXrefFiles")
    return HandleGetXrefFiles(arguments);
  if (name == "DownloadFile")
    return HandleDownloadFile(arguments, 0);
  if (name == "DownloadFileInFlow")
    return HandleDownloadFile(arguments, 1);
  if (name == "BindDownloadFile")
    return HandleDownloadFile(arguments, 2);
  if (name == "DownloadHttpFileAndOpen")
    return HandleDownloadHttpFileAndOpen(arguments);
  // Local files and the clipboard.
  if (name == "LocationFolder")
    return HandleLocationFolder(arguments);
  if (name == "DeleteFile")
    return HandleDeleteFile(arguments);
  if (name == "CopyFile" || name == "CutFile")
    return HandleCopyFile(arguments);
  if (name == "PasteFile" || name == "PasteFileEx")
    return HandlePasteFile(arguments);
  if (name == "CheckHasCopyFile")
    return HandleCheckHasCopyFile(retval);
  if (name == "SetFileReadOrWrite")
    return HandleSetFileReadOrWrite(arguments);
  if (name == "FileRename")
    return HandleFileRename(arguments);
  // Uploads and new files.
  if (name == "UploadFile")
    return HandleUploadFile(arguments);
  if (name == "UploadFileNewVer")
    return HandleUploadFileNewVer(arguments);
  if (name == "UploadFileForDWG")
    return HandleUploadFileForDWG(arguments);
  if (name == "NewFile")
    return HandleNewFile(arguments);
  if (name == "setIsNeedRereshList") {
    m_app.m_bNeedRefreshList = IntArgument(arguments[0]);
    return true;
  }
  // The folder listing, the drawing check and mark-up, the compare and title blocks.
  if (name == "GetLocalFiles")
    return HandleGetLocalFiles(arguments, retval);
  if (name == "GetLocalFileInfo")
    return HandleGetLocalFileInfo(arguments, retval);
  if (name == "DrawVerification")
    return HandleDrawVerification(arguments);
  if (name == "DwgMarkup")
    return HandleDwgMarkup(arguments);
  if (name == "FileCompare")
    return HandleFileCompare(arguments);
  if (name == "EditDwgTQ")
    return HandleEditDwgTQ(arguments);
  return false;
}

}  // namespace fileext
