/*
 * Gives page script a FileClient object and turns the native calls behind it into commands posted
 * to the host's frame window. One table, kFunctions, feeds the script text, the list of global
 * names and the argument count check in execute, so the three stay in step. execute drops trailing
 * undefined arguments, checks the count and picks a handler. InsertBlock and OpenHttpDwg run the
 * download dialog before posting; InsertDWG and InsertRegulationsStandardAtlas just read fields
 * from JSON texts.
 */
#include "control/download/file_moudle.h"

#include "control/download/json_reading.h"
#include "control/download/progress_dlg.h"
#include "control/module/vistrel_app.h"
#include "control/module/vistrel_ids.h"
#include "platform/fs/folders.h"
#include "platform/ui/users/message_box.h"
#include "platform/web/browser.h"

namespace control {
namespace {

namespace ui = platform::ui;
namespace web = platform::web;

constexpr const char* kNoFrameText = "主窗口丢失！";
constexpr const char* kUploadFileMessage = "UploadFile";
constexpr size_t kUploadFileArguments = 4;

struct NativeFunction {
  const char* name;
  const char* parameters;
  size_t arguments;
};
// The number in a row must match its parameter list, since the script forwards exactly those
// parameters. execute sends a row it has no branch for to HandleInsertBlock, which reads two
// arguments, so a function of another shape needs its own branch there.
constexpr NativeFunction kFunctions[] = {
    {"InsertDWG", "ClientParam, ServerInfo, FileInfo", 3},
    {"InsertBlock", "BlockName, BlockUrl", 2},
    {"OpenHttpDwg", "BlockName, BlockUrl", 2},
    {"InsertRegulationsStandardAtlas", "Info", 1},
};

// The current control's frame window; kNoWindow (after the box) when there is none.
platform::win::Hwnd FrameWindowOrBox() {
  const platform::win::Hwnd frame = theApp().current_frame_window();
  if (frame == platform::win::kNoWindow)
    ShowControlMsgBox(kNoFrameText, ui::MB_OK);
  return frame;
}

Json::Value ParsedArgument(const std::string& text) {
  Json::Value value;
  // Malformed JSON is not told apart: its members read as empty texts and 0.
  (void)ParseJsonText(text, value);
  return value;
}

}  // namespace

std::string FileExtensionCode() {
  std::string code = "var FileClient;if (!FileClient)  FileClient = {};(function() {";
  for (const NativeFunction& f : kFunctions) {
    // The native declaration sits inside the member's own function, so the call after it reaches
    // the native and not the member. InsertBlock's wrapper passes on both BlockName and BlockUrl
    // even when the page gave one.
    code += std::string("  FileClient.") + f.name + " = function(" + f.parameters +
            ") {    native function " + f.name + "();    return " + f.name + "(" + f.parameters +
            ");  };";
  }
  code += "})();";
  return code;
}

bool ShowArgumentInfo(const std::string& title, const std::vector<web::Value>& arguments) {
  std::string text = title + "参数信息:\r";
  for (const web::Value& argument : arguments)
    text += "\r\r" + argument.as_string();
  ShowControlMsgBox(text, ui::MB_OK);
  // False lets a handler return the refusal in the same statement that shows the box.
  return false;
}

bool IsJsonPlaceholder(const std::string& text, bool object_too) {
  return text.empty() || text == "\"\"" || text == "null" || (object_too && text == "{}");
}

bool FileV8Handler::execute(const std::string& name, const std::vector<web::Value>& given,
                            web::Value*, std::string*, const web::CallContext&) {
  // The script's members pass every parameter on, so a call with fewer arguments arrives
  // with undefined ones at the end: those were not given.
  std::vector<web::Value> arguments = given;
  // Trimming runs from the end: ("a", undefined) shrinks to one argument and fails a count of 2,
  // while (undefined, "b") keeps both and passes.
  while (!arguments.empty() && arguments.back().is_undefined())
    arguments.pop_back();
  for (const NativeFunction& f : kFunctions) {
    if (name != f.name)
      continue;
    // The handlers index their arguments without a check of their own and rely on this exact
    // count.
    if (arguments.size() != f.arguments)
      return ShowArgumentInfo(name, arguments);
    if (name == "InsertDWG")
      return HandleInsertDWG(arguments);
    if (name == "InsertRegulationsStandardAtlas")
      return HandleInsertRegulationsStandardAtlas(arguments);
    return HandleInsertBlock(arguments,
                             name == "InsertBlock" ? VCMD_INSERT_DWG : VCMD_OPEN_HTTPDWG);
  }
  return false;
}

bool FileV8Handler::HandleInsertBlock(const Args& arguments, int command) {
  // Asked for first, so that nothing is downloaded when there is no window to post the result to.
  const platform::win::Hwnd frame = FrameWindowOrBox();
  if (frame == platform::win::kNoWindow)
    return false;
  const std::string& block_name = arguments[0].as_string();
  CProgressDlg dialog;
  dialog.m_nMode = 0;
  dialog.m_strUrl = arguments[1].as_string();
  dialog.m_strFolder = platform::fs::temp_folder().string();
  // The result path is filled in before the transfer starts, so IDOK, and not a non-empty path,
  // tells that the file is there.
  if (dialog.do_modal() != ui::IDOK)
    return false;
  return theApp().PostClientCommand(frame, command, dialog.GetResultPath(), block_name);
}

bool FileV8Handler::HandleInsertDWG(const Args& arguments) {
  const platform::win::Hwnd frame = FrameWindowOrBox();
  if (frame == platform::win::kNoWindow)
    return false;
  // The engine service (ClientParam) and the file server (ServerInfo) must be given;
  // the drawing itself is not fetched here, so none of their values is read, and the host
  // gets the file's name with an empty path.
  if (IsJsonPlaceholder(arguments[0].as_string()) || IsJsonPlaceholder(arguments[1].as_string()))
    return ShowArgumentInfo("OpenFile", arguments);
  const std::string& file_info = arguments[2].as_string();
  if (IsJsonPlaceholder(file_info, /*object_too=*/true))
    return ShowArgumentInfo("OpenFile", arguments);
  const std::string file_name = GetJsonString(ParsedArgument(file_info), "FileName");
  return theApp().PostClientCommand(frame, VCMD_INSERT_DWG, "", file_name);
}

bool FileV8Handler::HandleInsertRegulationsStandardAtlas(const Args& arguments) {
  const std::string& info = arguments[0].as_string();
  // The value is checked before the frame here, the reverse of the other two handlers, so an empty
  // entry gets the argument box even when no frame exists.
  if (IsJsonPlaceholder(info))
    return ShowArgumentInfo("InsertRegulationsStandardAtlas", arguments);
  const Json::Value entry = ParsedArgument(info);
  const std::string code = GetJsonString(entry, "Code");
  const std::string name = GetJsonString(entry, "Name");
  const platform::win::Hwnd frame = FrameWindowOrBox();
  if (frame == platform::win::kNoWindow)
    return false;
  return theApp().PostClientCommand(frame, VCMD_STD_ATLAS, code, name);
}

void CFileMoudle::RegisterExtension(web::ExtensionRegistrar& registrar) {
  web::Extension extension;
  extension.name = kFileExtensionName;
  extension.code = FileExtensionCode();
  extension.handler = std::make_shared<FileV8Handler>();
  for (const NativeFunction& f : kFunctions)
    extension.globals.push_back(f.name);
  registrar.register_extension(std::move(extension));
}

void CFileMoudle::BindFunctions(web::Browser& browser, const web::FrameInfo& frame) {
  // Held weakly, so the binding does not keep a closed browser alive; each call replaces the
  // previous pair.
  m_boundBrowser = browser.weak_from_this();
  m_nBoundFrame = frame.id;
}

bool CFileMoudle::OnProcessMessage(web::Browser&, web::ProcessId,
                                   const web::ProcessMessage& message) {
  return message.name == kUploadFileMessage && message.arguments.size() == kUploadFileArguments;
}

}  // namespace control
