// SYSV8Handler: the page's login and logout.
#include "client/app/atelion_app.h"
#include "client/exchange/drawing_exchange.h"
#include "client/pageext/page_codes.h"
#include "client/pageext/sys_moudle.h"
#include "client/webapi/json_text.h"
#include "platform/ui/users/message_box.h"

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
  m_app.m_strSessionKey = GetJsonString(user, "SessionKey");
  m_app.m_strLoginName = GetJsonString(user, "LoginName");
  m_app.m_strUserName = GetJsonString(user, "UserName");
  m_app.m_strUserId = std::to_string(GetJsonInt(user, "UserId"));
  m_app.m_strLoginPass = GetJsonString(user, "LoginPass");
  m_app.m_strUserCode = GetJsonString(user, "UserCode");
  m_app.m_bSavePass = GetJsonInt(user, "IsSavedPass");

  const std::string app_text = ReplaceJsonNulls(arguments[1].as_string());
  if (IsMissingLoginText(app_text)) {
    (void)ShowArgumentInfo("LoginSys", arguments);  // always false; the page hears true
    return true;
  }
  const Json::Value app = ParsedLoginText(app_text);
  m_app.m_strUpdateRemark = GetJsonString(app, "AtelionAppUpdateRemark");
  m_app.m_strServerAppVersion = GetJsonString(app, "AtelionAppVer");
  m_app.m_strInstallerUrl = GetJsonString(app, "AtelionAppPath");
  m_app.m_strInstallerUrlX64 = GetJsonString(app, "AtelionAppPathX64");
  const int server_std_version = GetJsonInt(app, "SynStandardDocumentFileVerNum");
  m_app.m_strAcorelUrl = GetJsonString(app, "AcorelUrl");

  m_app.m_strWorkFolder = m_app.m_strWorkPath;
  m_app.UpdateWorkFolder();
  // The login holds, but no file of the platform can reach this machine: the user learns
  // why now rather than from every open that fails.
  if (m_app.IsLoginNameRefusedAsFolder())
    m_app.TellLoginNameRefused();
  bool std_docs_synced = true;
  if (server_std_version > m_app.m_nStdDocVersion)
    std_docs_synced = SyncStandardFiles() == 1;
  m_app.StartFolderWatch();
  // Before the page hears of the login: an open it makes at once must not download over a
  // copy whose edits wait in the archive.
  if (!m_app.m_strLoginName.empty() && !m_app.m_strSessionKey.empty())
    m_app.PreloadMonitoredFiles();
  // The login holds for this run all the same; the user learns it is not kept.
  if (platform::Result<void> saved = m_app.SaveLoginInfo(std_docs_synced, server_std_version);
      !saved.ok())
    platform::ui::app_message_box(saved.error().message,
                                  platform::ui::MB_OK | platform::ui::MB_ICONWARNING,
                                  m_app.m_hMainWnd);
  // An offered update posts its own command; the login is completed after it.
  if (m_app.CheckClientUpdate()) {
    *retval = Value::string("update");
    return true;
  }
  *retval = Value::string("ok");
  PostCommand(kCommandLoginDone);
  return true;
}

bool SYSV8Handler::LogoutSys() {
  m_app.SaveMonitoredFilesOrTell(m_app.m_hMainWnd);
  m_app.StopFolderWatch();
  PostCommand(kCommandLogout);
  return true;
}

}  // namespace pageext
