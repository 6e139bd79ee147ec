// CAtelionApp: reading and writing "ClientUser.ini".
//
// The program copy beside the program gives installation defaults and is only read;
// the user copy in the "Atelion" folder holds the user's settings and login. Each key is
// read where its table row says; nothing is rewritten at load.
#include <cstdlib>
#include <utility>

#include "client/app/atelion_app.h"
#include "client/sysutil/system_utils.h"
#include "client/transfer/stored_password.h"
#include "common/encoding/text_encoding.h"
#include "platform/fs/attributes.h"
#include "platform/fs/folders.h"
#include "platform/fs/win_error.h"
#include "platform/profile/profile.h"
#include "platform/text/base64.h"
#include "platform/text/format.h"

namespace prof = platform::profile;

namespace {

constexpr const char* kSetting = "Setting";
constexpr const char* kLoginState = "LoginState";
constexpr const char* kUserInfo = "UserInfo";
constexpr const char* kUrlInfo = "UrlInfo";
constexpr const char* kFlashPluginPath =
    "plugins/ppflash/23_0_0_162/pepflashplayer32_23_0_0_162.dll";

// The leading decimal integer of a text, as _wtoi reads it (0 when there is none).
int ToInt(const std::string& text) {
  return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

std::string Read(const std::filesystem::path& file, const char* section, const char* key,
                 const std::string& fallback, std::size_t chars = kSettingReadChars) {
  return prof::get_string(file, section, key, fallback, chars);
}

// The keys of one save, each written as the profile functions write it; a key that
// fails leaves the others to be tried, and the first failure is the save's.
class SavedKeys {
 public:
  explicit SavedKeys(std::filesystem::path file) : m_file(std::move(file)) {}
  const std::filesystem::path& File() const { return m_file; }
  void Write(const char* section, const char* key, const std::string& value) {
    platform::Result<void> written = prof::write_string(m_file, section, key, value);
    if (m_saved.ok() && !written.ok())
      m_saved = std::move(written);
  }
  const platform::Result<void>& Saved() const { return m_saved; }

 private:
  std::filesystem::path m_file;
  platform::Result<void> m_saved = platform::Success{};
};

// The password of a LoginPWD value: the protected form; else the base64 of the password
// itself (files written before passwords were protected); else the value as it stands.
std::string ReadStoredPassword(const std::string& stored) {
  if (stored.empty())
    return std::string();
  // UnprotectStoredPassword gives back what does not open unchanged.
  std::string opened = UnprotectStoredPassword(stored);
  if (opened != stored)
    return opened;
  if (!platform::text::is_strict_base64(stored))
    return stored;
  std::string legacy = stored;
  DecodeBase64Text(legacy);
  return legacy;
}

// Clears a file's attributes (read-only among them) so that it can be written.
void ClearAttributes(const std::filesystem::path& file) {
  std::error_code ec;
  if (std::filesystem::exists(file, ec))
    // A file still read-only after this refuses the writes that follow.
    (void)platform::fs::set_file_attributes(file, platform::fs::FILE_ATTRIBUTE_NORMAL);
}

}  // namespace

std::filesystem::path CAtelionApp::ProgramIniPath() const {
  std::string folder;
  GetExeFolder(folder);
  return std::filesystem::path(folder + kClientUserIniName);
}

std::filesystem::path CAtelionApp::UserIniPath() const {
  std::string folder;
  GetAppDataFolder(folder);
  return std::filesystem::path(folder + kClientUserIniName);
}

void CAtelionApp::LoadSettings() {
  // Each copy is read and parsed once for all its keys, however long its lines.
  prof::ReadBatch batch;
  const auto program = ProgramIniPath();
  const auto user = UserIniPath();
  std::string exeFolder;
  GetExeFolder(exeFolder);
  // Read into a copy and stored at once: the main thread is the only writer.
  SessionValues session = Session();

  // 1. Program copy, [Setting].
  std::string homeUrl = Read(program, kSetting, "HomeUrl", "");
  if (homeUrl.find("http:") != std::string::npos || homeUrl.find("https:") != std::string::npos)
    session.m_strHomeUrl = homeUrl;
  else if (!homeUrl.empty())
    session.m_strHomeUrl = exeFolder + homeUrl;  // a local page beside the program
  else
    session.m_strHomeUrl.clear();
  m_bFtpPassive = ToInt(Read(program, kSetting, "FTPPassive", "0")) != 0 ? 1 : 0;
  session.m_bUrlUseSSL = ToInt(Read(program, kSetting, "UrlUseSSL", "0"));
  m_strAppName = Read(program, kSetting, "AppName", "Cirrane");
  m_strAppTitle = Read(program, kSetting, "AppTitle", "Nubira");
  m_nViewerDriver = ToInt(Read(program, kSetting, "PlanoraDriver", "0"));
  m_nViewerSkin = ToInt(Read(program, kSetting, "PlanoraSkin", "0"));

  // 2. Program copy: the defaults of the user's work path and login name.
  std::string programWorkPath = Read(program, kSetting, "WorkPath", "");
  std::string programUserName = Read(program, kLoginState, "UserName", "");

  // 3. User copy, [UserInfo].
  session.m_strLoginName = Read(user, kUserInfo, "LoginName", programUserName, kLoginReadChars);
  session.m_strLoginPass =
      ReadStoredPassword(Read(user, kUserInfo, "LoginPWD", "", kStoredPasswordReadChars));
  session.m_bSavePass = ToInt(Read(user, kUserInfo, "LoginSaved", "0", kLoginReadChars));

  // 4. User copy, [Setting]; an empty HomeUrl or UrlUseSSL keeps the program's.
  session.m_strWorkPath = Read(user, kSetting, "WorkPath", programWorkPath);
  session.m_nCurCADIndex = ToInt(Read(user, kSetting, "CurCADIndex", "0"));
  session.m_strCurCADPath = Read(user, kSetting, "CurCADPath", "");
  session.m_strCurRevitPath = Read(user, kSetting, "CurRevitPath", "");
  std::string userHomeUrl = Read(user, kSetting, "HomeUrl", "");
  if (!userHomeUrl.empty())
    session.m_strHomeUrl = userHomeUrl;
  std::string userSsl = Read(user, kSetting, "UrlUseSSL", "");
  if (!userSsl.empty())
    session.m_bUrlUseSSL = ToInt(userSsl);

  // 5.
  m_strWindowsUser = GetProcessUserName();
  session.m_nStdDocVersion = ToInt(Read(user, kUserInfo, "SSDVer", "0"));
  m_nWebAppVersion = ToInt(Read(user, kSetting, "NowWebAppVer", "1"));
  session.m_bModifyNotifyPopup = ToInt(Read(user, kSetting, "ModifyNotifyPopupMsg", "1"));

  // 6. The program's own version; the browser's folders under the temp folder.
  m_strAppVersion = GetFileVersionText(GetExeFilePath());
  std::string message;
  m_strCacheDir = GetBrowserCacheFolder();
  EnsureFolderExists(m_strCacheDir, message);
  m_strCookieDir = (platform::fs::temp_folder() / "Atelion" / "Cookie").native();
  EnsureFolderExists(m_strCookieDir, message);

  // 7. Theme colours: only keys that are there change anything.
  struct ColourKey {
    const char* key;
    MainThread<COLORREF>* member;
  };
  for (const ColourKey& colour :
       {ColourKey{"TitleColor", &m_clrTitle}, ColourKey{"StatusColor", &m_clrStatus},
        ColourKey{"TextColor", &m_clrText}}) {
    std::string value = Read(user, kSetting, colour.key, "");
    if (value.empty())
      continue;
    *colour.member = static_cast<COLORREF>(std::strtol(value.c_str(), nullptr, 10));
    m_bThemeColorsSet = 1;
  }

  // 8.
  m_strFlashPath = exeFolder + kFlashPluginPath;
  UpdateSession([&session](SessionValues& values) { values = std::move(session); });
}

platform::Result<void> CAtelionApp::SaveWebAppVersion() {
  SavedKeys user(UserIniPath());
  user.Write(kSetting, "NowWebAppVer", std::to_string(m_nWebAppVersion));
  return user.Saved();
}

platform::Result<void> CAtelionApp::SaveLoginInfo(bool bStdDocsSynced, int nStdDocVersion) {
  const SessionValues session = Session();
  SavedKeys user(UserIniPath());
  user.Write(kUserInfo, "SessionKey", session.m_strSessionKey);
  user.Write(kUserInfo, "LoginSaved", std::to_string(session.m_bSavePass));
  user.Write(kUserInfo, "LoginName", session.m_strLoginName);
  // Only the protected form is ever written; a failure, or a form too long for the read,
  // writes the empty text.
  std::string stored;
  bool bPasswordLeftOut = false;
  if (session.m_bSavePass == 1) {
    stored = ProtectStoredPassword(session.m_strLoginPass);
    if (stored.size() >= kStoredPasswordReadChars) {
      stored.clear();
      bPasswordLeftOut = true;
    }
  }
  user.Write(kUserInfo, "LoginPWD", stored);
  user.Write(kUserInfo, "UserName", session.m_strUserName);
  user.Write(kUserInfo, "UserId", session.m_strUserId);
  if (bStdDocsSynced) {
    UpdateSession(
        [nStdDocVersion](SessionValues& values) { values.m_nStdDocVersion = nStdDocVersion; });
    user.Write(kUserInfo, "SSDVer", std::to_string(nStdDocVersion));
  }
  user.Write(kUrlInfo, "DwgLib",
             session.m_strAcorelUrl + platform::text::format("&UserId=%s&SessionKey=%s",
                                                             session.m_strUserId.c_str(),
                                                             session.m_strSessionKey.c_str()));
  if (user.Saved().ok() && bPasswordLeftOut)
    return platform::Error{platform::fs::ERROR_INVALID_PARAMETER, kPasswordNotSavedText};
  return user.Saved();
}

platform::Result<void> CAtelionApp::SaveOptions() {
  const SessionValues session = Session();
  SavedKeys user(UserIniPath());
  ClearAttributes(user.File());
  user.Write(kSetting, "CurCADIndex", std::to_string(session.m_nCurCADIndex));
  user.Write(kSetting, "CurCADPath", session.m_strCurCADPath);
  user.Write(kSetting, "CurRevitPath", session.m_strCurRevitPath);
  user.Write(kSetting, "WorkPath", session.m_strWorkPath);
  user.Write(kSetting, "ModifyNotifyPopupMsg", std::to_string(session.m_bModifyNotifyPopup));
  user.Write(kSetting, "HomeUrl", session.m_strHomeUrl);
  user.Write(kSetting, "UrlUseSSL", std::to_string(session.m_bUrlUseSSL));
  return user.Saved();
}

platform::Result<void> CAtelionApp::SaveThemeColors() {
  SavedKeys user(UserIniPath());
  ClearAttributes(user.File());
  user.Write(kSetting, "TitleColor", platform::text::format("%ld", static_cast<long>(m_clrTitle)));
  user.Write(kSetting, "StatusColor",
             platform::text::format("%ld", static_cast<long>(m_clrStatus)));
  user.Write(kSetting, "TextColor", platform::text::format("%ld", static_cast<long>(m_clrText)));
  return user.Saved();
}
