// SYSV8Handler: the page's login and logout.
#include "client/app/atelion_app.h"
#include "client/app/main_window_codes.h"
#include "client/app/page_request.h"
#include "client/exchange/drawing_exchange.h"
#include "client/pageext/sys_moudle.h"
#include "common/json/json_text.h"
#include "platform/ui/users/message_box.h"
#include "platform/win/errors.h"

namespace pageext {
namespace {

constexpr std::string_view kJsonNull = "null";
constexpr std::string_view kEmptyJsonText = "\"\"";

// The login's texts with their nulls written as ""; true when nothing is left to read.
bool IsMissingLoginText(const std::string& text) {
  return text.empty() || text == kEmptyJsonText;
}

Json::Value ParsedLoginText(const std::string& text) {
  Json::Value value;
  // A text that does not parse reads as empty texts and zeros, as the page expects.
  (void)ParseJsonText(text, value);
  return value;
}

}  // namespace

std::string ReplaceJsonNulls(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      out += c;
      if (c == '\\' && i + 1 < text.size())
        out += text[++i];
      else if (c == '"')
        in_string = false;
      continue;
    }
    if (c == '"')
      in_string = true;
    if (std::string_view(text).substr(i, kJsonNull.size()) == kJsonNull) {
      out += kEmptyJsonText;
      i += kJsonNull.size() - 1;
      continue;
    }
    out += c;
  }
  return out;
}

bool SYSV8Handler::LoginSys(const Args& arguments, Value* retval) {
  const std::string login = ReplaceJsonNulls(arguments[0].as_string());
  if (IsMissingLoginText(login)) {
    (void)ShowArgumentInfo("LoginSys", arguments);  // always false; the page hears true
    return true;
  }
  const Json::Value user = ParsedLoginText(login);
  const std::string app_text = ReplaceJsonNulls(arguments[1].as_string());
  const bool has_app_text = !IsMissingLoginText(app_text);
  const Json::Value app = has_app_text ? ParsedLoginText(app_text) : Json::Value();
  // The session has one writer, the main thread: the login's values cross to it, and are
  // there before this call goes on.
  (void)RunOnMainThread(m_app, [&user, &app, has_app_text](CAtelionApp& main) {
    main.UpdateSession([&](SessionValues& session) {
      session.m_strSessionKey = GetJsonString(user, "SessionKey");
      session.m_strLoginName = GetJsonString(user, "LoginName");
      session.m_strUserName = GetJsonString(user, "UserName");
      session.m_strUserId = std::to_string(GetJsonInt(user, "UserId"));
      session.m_strLoginPass = GetJsonString(user, "LoginPass");
      session.m_strUserCode = GetJsonString(user, "UserCode");
      session.m_bSavePass = GetJsonInt(user, "IsSavedPass");
      if (!has_app_text)
        return;
      session.m_strUpdateRemark = GetJsonString(app, "AtelionAppUpdateRemark");
      session.m_strServerAppVersion = GetJsonString(app, "AtelionAppVer");
      session.m_strInstallerUrl = GetJsonString(app, "AtelionAppPath");
      session.m_strInstallerUrlX64 = GetJsonString(app, "AtelionAppPathX64");
      session.m_strAcorelUrl = GetJsonString(app, "AcorelUrl");
    });
    if (has_app_text)
      main.UpdateWorkFolder();
  });
  if (!has_app_text) {
    (void)ShowArgumentInfo("LoginSys", arguments);  // always false; the page hears true
    return true;
  }
  const int server_std_version = GetJsonInt(app, "SynStandardDocumentFileVerNum");

  // The login holds, but no file of the platform can reach this machine: the user learns
  // why now rather than from every open that fails.
  if (m_app.IsLoginNameRefusedAsFolder())
    m_app.TellLoginNameRefused();
  bool std_docs_synced = true;
  const SessionValues session = m_app.Session();
  if (server_std_version > session.m_nStdDocVersion)
    std_docs_synced = SyncStandardFiles() == 1;
  m_app.m_MonitoredFiles.StartFolderWatch();
  // Before the page hears of the login: an open it makes at once must not download over a
  // copy whose edits wait in the archive.
  if (!session.m_strLoginName.empty() && !session.m_strSessionKey.empty())
    m_app.m_MonitoredFiles.PreloadMonitoredFiles();
  // The login holds for this run all the same; the user learns it is not kept.
  platform::Result<void> saved =
      platform::Error{platform::win::kErrorInvalidWindowHandle, kLoginNotSavedClosingText};
  // The main thread writes the session's standard-document version with the file; `saved`
  // keeps the closing window's error when it did not run.
  (void)RunOnMainThread(m_app, [&](CAtelionApp& main) {
    saved = main.SaveLoginInfo(std_docs_synced, server_std_version);
  });
  if (!saved.ok())
    platform::ui::app_message_box(saved.error().message,
                                  platform::ui::MB_OK | platform::ui::MB_ICONWARNING,
                                  m_app.m_hMainWnd);
  // An offered update posts its own command; the login is completed after it.
  if (m_app.CheckClientUpdate()) {
    *retval = Value::string("update");
    return true;
  }
  *retval = Value::string("ok");
  PostCommand(ID_LOGIN_DONE);
  return true;
}

bool SYSV8Handler::LogoutSys() {
  m_app.m_MonitoredFiles.SaveMonitoredFilesOrTell(m_app.m_hMainWnd);
  m_app.m_MonitoredFiles.StopFolderWatch();
  PostCommand(ID_LOGOUT);
  return true;
}

}  // namespace pageext
