/*
 * Checks a page's call against one table, runs the matching member of the handler, and registers
 * these functions with the engine. The table `kSysFunctions` feeds both the script text and the
 * argument counts that `execute` enforces, so the members can index their arguments without checks
 * of their own. Getters answer from the app at once; the other calls put their values into a
 * `PageRequest` that goes to the main window, so the renderer thread leaves the app's fields
 * alone. `kSysDispatchOrder` is a second list of the same names, and a new function belongs in
 * both.
 */
#include "client/pageext/sys_moudle.h"

#include "client/app/atelion_app.h"
#include "client/app/main_window_codes.h"
#include "client/app/page_request.h"
#include "client/handoff/acad_install_list.h"
#include "client/pageext/page_module.h"
#include "client/sysutil/system_utils.h"
#include "platform/ui/users/message_box.h"
#include "platform/web/extension.h"
#include "platform/web/origin.h"
#include "platform/win/messages.h"
#include "platform/win/windows.h"

namespace pageext {
namespace {

namespace web = platform::web;
namespace win = platform::win;

// The extension text's order.
constexpr PageFunction kSysFunctions[] = {
    {"loginSys", "loginInfo, appInfo", 2},
    {"logoutSys", "", kAnyArguments},
    {"openApp", "appName", 1},
    {"openDesign", "appName", 1},
    {"viewDwgViewer",
     "fileType, fileName, fileUrl, ftpInfo, fileBucket, fileChsBucket, displayPath, ModifyTime", 8},
    {"markDwgViewer",
     "fileType, fileName, fileUrl, ftpInfo, fileBucket, fileChsBucket, displayPath, ModifyTime", 8},
    {"openDwgViewer", "fileType, fileName, fileUrl, ftpInfo", 4},
    {"openFileViewer", "fileType, fileName, fileUrl, ftpInfo", 4},
    {"openIE", "appUrl, appName, showType, viewWidth, viewHeight", 5},
    {"openTabView", "appUrl", 1},
    {"openBrowser", "appUrl", 1},
    {"IsTLChromeApp", "", kAnyArguments},
    {"GetLoginName", "", kAnyArguments},
    {"GetLoginPass", "", kAnyArguments},
    {"GetSysVersion", "", kAnyArguments},
    {"GetIsSavedPass", "", kAnyArguments},
    {"GetWindowsUserName", "", kAnyArguments},
    {"setThemeColor", "titleColor, statusColor, textColor", 3},
    {"setOnlineUsers", "userNums", 1},
    {"SelLocalPath", "", kAnyArguments},
    {"SelFTPInfo", "ftpInfo", 1},
    {"FTPDownFile", "localPath, remoteFile", 2},
    {"ImportArcFiles", "ConnCmd, DirID, UserCode, OpParam", 4},
};

// The dispatch and binding order (three viewer functions stand in another order than in
// the text).
constexpr const char* kSysDispatchOrder[] = {
    "loginSys",       "logoutSys",          "openApp",        "openDesign",     "openDwgViewer",
    "viewDwgViewer",  "markDwgViewer",      "openFileViewer", "openIE",         "openTabView",
    "openBrowser",    "IsTLChromeApp",      "GetLoginName",   "GetLoginPass",   "GetSysVersion",
    "GetIsSavedPass", "GetWindowsUserName", "setThemeColor",  "setOnlineUsers", "SelLocalPath",
    "SelFTPInfo",     "FTPDownFile",        "ImportArcFiles"};

// The colours are "RRGGBB": six characters.
constexpr size_t kColourTextChars = 6;

// Counts the bytes that do not continue a character (10xxxxxx), so a Chinese character of three
// bytes counts once: "张三" is 6 bytes and gives 2. The text is not checked for being valid UTF-8.
size_t Utf8CharacterCount(const std::string& text) {
  size_t count = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80)
      ++count;
  return count;
}

}  // namespace

std::string SysExtensionCode() {
  return BuildExtensionCode("sysMoudle", kSysFunctions);
}

// Kept apart from the table because the viewers stand in another order; `RegisterExtension` hands
// this list out as the globals.
std::vector<std::string> SysBindingOrder() {
  return {std::begin(kSysDispatchOrder), std::end(kSysDispatchOrder)};
}

// `execute` returns this false as its own answer to a wrong count, which leaves the page's result
// undefined. `LoginSys` drops it and returns true, so its box does not turn the call into an
// unhandled one.
bool ShowArgumentInfo(const std::string& name, const std::vector<web::Value>& arguments) {
  std::string text = name + "参数信息:\r";
  for (const web::Value& argument : arguments)
    text += "\r" + argument.as_string();
  platform::ui::app_message_box(text, platform::ui::MB_OK, win::get_foreground_window());
  return false;
}

bool SYSV8Handler::execute(const std::string& name, const std::vector<web::Value>& passed,
                           web::Value* retval, std::string*, const web::CallContext& context) {
  // The lookup is exact, case included. A name outside the table ends here without a box.
  const PageFunction* function = FindPageFunction(kSysFunctions, name);
  if (!function)
    return false;
  // Undefined values at the end are dropped before counting: (3, undefined) for setOnlineUsers
  // counts as one argument and passes.
  const Args arguments = GivenArguments(passed);
  // After this check a member that expects n arguments has exactly n, which is what makes
  // `arguments[0]` and its like valid below.
  if (function->required != kAnyArguments &&
      static_cast<int>(arguments.size()) != function->required)
    return ShowArgumentInfo(name, arguments);
  if (name == "loginSys")
    return LoginSys(arguments, retval);
  if (name == "logoutSys")
    return LogoutSys();
  if (name == "openApp")
    return OpenApp(arguments);
  if (name == "openDesign")
    return OpenDesign(arguments);
  if (name == "openDwgViewer")
    return OpenViewer(arguments, CLCMD_OPEN_DWG_VIEWER);
  // Gives the main window the same code as openDwgViewer, but from eight arguments rather than
  // four; markDwgViewer differs from this one only in the code.
  if (name == "viewDwgViewer")
    return ViewDwgViewer(arguments, CLCMD_OPEN_DWG_VIEWER);
  if (name == "markDwgViewer")
    return ViewDwgViewer(arguments, CLCMD_MARK_DWG_VIEWER);
  if (name == "openFileViewer")
    return OpenViewer(arguments, CLCMD_OPEN_FILE_VIEWER);
  if (name == "openIE")
    return OpenIE(arguments);
  if (name == "openTabView")
    return OpenTabView(arguments);
  if (name == "openBrowser")
    return OpenBrowser(arguments);
  if (name == "IsTLChromeApp") {
    *retval = Value::boolean(true);
    return true;
  }
  if (name == "GetLoginName") {
    *retval = Value::string(m_app.Session().m_strLoginName);
    return true;
  }
  if (name == "GetLoginPass")
    return GetLoginPass(context, retval);
  // Answers the width of the system as "x64" or "x32", not a version number.
  if (name == "GetSysVersion") {
    *retval = Value::string(IsWow64System() ? "x64" : "x32");
    return true;
  }
  // Just the stored value 1 counts as saved; a 2 reads as false.
  if (name == "GetIsSavedPass") {
    *retval = Value::boolean(m_app.Session().m_bSavePass == 1);
    return true;
  }
  if (name == "GetWindowsUserName") {
    *retval = Value::string(m_app.m_strWindowsUser);
    return true;
  }
  if (name == "setThemeColor")
    return SetThemeColor(arguments);
  if (name == "setOnlineUsers")
    return SetOnlineUsers(arguments);
  if (name == "SelLocalPath")
    return SelLocalPath(retval);
  if (name == "SelFTPInfo")
    return SelFTPInfo(arguments);
  if (name == "FTPDownFile")
    return FTPDownFile(arguments);
  // No name test is left to make: the table lookup admitted the name, and ImportArcFiles is the
  // one function without a branch above. A new row in the table needs its own branch before this
  // line, or its calls end up here.
  return ImportArcFiles(arguments);
}

// A frame of another origin gets an empty text and a handled call, not a failure.
bool SYSV8Handler::GetLoginPass(const web::CallContext& context, Value* retval) {
  // Besides the bridge's own rule: only a frame of the platform's origin hears the password.
  const SessionValues session = m_app.Session();
  const bool own = web::same_origin(context.frame_url, session.m_strHomeUrl);
  *retval = Value::string(own ? session.m_strLoginPass : std::string());
  return true;
}

// All three texts are measured before the first is converted, so the colours change together or
// not at all. A wrong length is passed over without a box, and the call still counts as handled.
bool SYSV8Handler::SetThemeColor(const Args& arguments) {
  // A number given as a colour reads as "", has 0 characters and is refused here too.
  for (const Value& colour : arguments)
    if (Utf8CharacterCount(colour.as_string()) != kColourTextChars)
      return true;
  // A COLORREF holds red in its lowest byte, so the text "112233" becomes 0x332211.
  COLORREF title = 0, status = 0, text = 0;
  HexTextToColor(arguments[0].as_string(), title);
  HexTextToColor(arguments[1].as_string(), status);
  HexTextToColor(arguments[2].as_string(), text);
  PageRequest request;
  request.Set(&CAtelionApp::m_clrTitle, title)
      .Set(&CAtelionApp::m_clrStatus, status)
      .Set(&CAtelionApp::m_clrText, text);
  PostClientCode(CLCMD_SET_THEME, std::move(request));
  return true;
}

// The count travels in the request and is set when the main window takes it. A text argument reads
// as 0.
bool SYSV8Handler::SetOnlineUsers(const Args& arguments) {
  PageRequest request;
  request.Set(&CAtelionApp::m_nOnlineUsers, arguments[0].as_int());
  PostCommand(ID_ONLINE_COUNT, std::move(request));
  return true;
}

// Returns without waiting for the main window; the request is moved along, so the caller's copy is
// spent.
void SYSV8Handler::PostCommand(int id, PageRequest request) {
  // A main window gone meanwhile has no use for the command.
  (void)PostPageRequest(m_app, win::WM_COMMAND, static_cast<win::WParam>(id), std::move(request));
}

void SYSV8Handler::PostClientCode(int code, PageRequest request) {
  // A main window gone meanwhile has no use for the code.
  (void)PostPageRequest(m_app, WM_CLIENT_COMMAND, static_cast<win::WParam>(code),
                        std::move(request));
}

void SYSV8Handler::SendClientCode(int code, PageRequest request) {
  // The main frame answers every client code 0; what the code runs tells its own failures.
  (void)SendPageRequest(m_app, WM_CLIENT_COMMAND, static_cast<win::WParam>(code),
                        std::move(request));
}

// The handler keeps a reference to the app and is shared with the engine through the extension, so
// the app has to outlive the registration, not just this module.
void CSYSMoudle::RegisterExtension(web::ExtensionRegistrar& registrar) {
  web::Extension extension;
  extension.name = kSysExtensionName;
  extension.code = SysExtensionCode();
  extension.handler = std::make_shared<SYSV8Handler>(m_app);
  extension.globals = SysBindingOrder();
  registrar.register_extension(std::move(extension));
}

void CSYSMoudle::BindFunctions(web::Browser&, const web::FrameInfo&) {}

bool CSYSMoudle::OnProcessMessage(web::Browser&, web::ProcessId, const web::ProcessMessage&) {
  return false;
}

}  // namespace pageext
