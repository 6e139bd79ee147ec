// The system page extension "v8/sysMoudle": the session functions of the login page and
// the other pages (log in and out, the stored login, the frame's colours, the online
// count) and the requests through which a page opens something outside itself
// (applications, the design window, viewers, page windows, the web browser, the folder
// dialog, FTP downloads).
//
// Every call is dispatched by its exact name. A function with parameters must be given
// exactly their count, else the argument box (ShowArgumentInfo) and undefined; one
// without parameters takes any arguments. Arguments of another kind read as the engine
// reads them: a text "" and a number 0.
//
// Requests carry the fields of their call to the main window with WM_CLIENT_COMMAND
// (page_request.h); the sent ones make the page wait until the main window is done.
// Thread: the engine's renderer thread (every hook and call); the main window carries the
// sent and posted requests out on the UI thread.
#pragma once

#include <string>
#include <vector>

#include "client/app/page_request.h"
#include "platform/web/extension.h"
#include "platform/web/render_process.h"

class CAtelionApp;

namespace pageext {

inline constexpr const char* kSysExtensionName = "v8/sysMoudle";
// A login whose main window closed before the settings were written: it holds for this
// run, and the user learns it is not kept.
inline constexpr const char* kLoginNotSavedClosingText = "主窗口正在关闭，登录信息没有保存到本机。";
// Texts of the page functions.
inline constexpr const char* kEmptyFileUrlText = "文件路径不能为空！";
inline constexpr const char* kSelectFolderTitle = "选择文件夹";

std::string SysExtensionCode();
// The functions in the order they are dispatched and set as globals.
std::vector<std::string> SysBindingOrder();

// The argument box: `name`, "参数信息:\r", then "\r" and each argument's text (empty for
// one that is no text), in an OK box owned by the active window and captioned with the
// application's name. Answers false.
bool ShowArgumentInfo(const std::string& name, const std::vector<platform::web::Value>& arguments);

// The login's JSON with each literal null outside strings written as "" (two double
// quotes); a "null" inside a string stays as it is.
std::string ReplaceJsonNulls(const std::string& text);

// The viewers' modification time: "T" becomes a blank, "/" a "-", and a text holding "."
// is cut before the first one.
std::string NormaliseModifyTime(std::string text);

class SYSV8Handler final : public platform::web::NativeHandler {
 public:
  // `app` must outlive the handler.
  explicit SYSV8Handler(CAtelionApp& app) : m_app(app) {}
  bool execute(const std::string& name, const std::vector<platform::web::Value>& arguments,
               platform::web::Value* retval, std::string* exception,
               const platform::web::CallContext& context) override;

 private:
  using Args = std::vector<platform::web::Value>;
  using Value = platform::web::Value;
  // Session (sys_login.cpp).
  bool LoginSys(const Args& arguments, Value* retval);
  bool LogoutSys();
  // Getters and the frame's looks (sys_moudle.cpp).
  bool GetLoginPass(const platform::web::CallContext& context, Value* retval);
  bool SetThemeColor(const Args& arguments);
  bool SetOnlineUsers(const Args& arguments);
  // Requests (sys_requests.cpp).
  bool OpenApp(const Args& arguments);
  bool OpenDesign(const Args& arguments);
  bool OpenViewer(const Args& arguments, int code);
  bool ViewDwgViewer(const Args& arguments, int code);
  bool OpenIE(const Args& arguments);
  bool OpenTabView(const Args& arguments);
  bool OpenBrowser(const Args& arguments);
  bool SelLocalPath(Value* retval);
  bool SelFTPInfo(const Args& arguments);
  bool FTPDownFile(const Args& arguments);
  bool ImportArcFiles(const Args& arguments);

  // Each with the fields of its call (page_request.h).
  void PostCommand(int id, PageRequest request = PageRequest());
  void PostClientCode(int code, PageRequest request);
  void SendClientCode(int code, PageRequest request);

  CAtelionApp& m_app;
  // The address of the latest openTabView or openBrowser.
  std::string m_strText;
};

class CSYSMoudle {
 public:
  // `app` must outlive the module.
  explicit CSYSMoudle(CAtelionApp& app) : m_app(app) {}
  virtual ~CSYSMoudle() = default;

  // Registers "v8/sysMoudle" with a new handler; its 23 functions become globals of every
  // frame that gets extensions, in the dispatch order.
  void RegisterExtension(platform::web::ExtensionRegistrar& registrar);
  // A new document of a frame that gets extensions: its functions were declared with the
  // extension (a page's script may already run), so nothing is left to do.
  void BindFunctions(platform::web::Browser& browser, const platform::web::FrameInfo& frame);
  // Takes no message: false.
  bool OnProcessMessage(platform::web::Browser& browser, platform::web::ProcessId source,
                        const platform::web::ProcessMessage& message);

 private:
  CAtelionApp& m_app;
};

}  // namespace pageext
