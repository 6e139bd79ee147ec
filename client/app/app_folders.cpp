// CAtelionApp: the folders every part of the client uses, and the update check.
#include <optional>
#include <string_view>
#include <vector>

#include "client/app/atelion_app.h"
#include "client/app/version_text.h"
#include "client/sysutil/local_name.h"
#include "platform/fs/folders.h"
#include "platform/fs/temp_name.h"
#include "platform/text/format.h"
#include "platform/ui/users/message_box.h"
#include "platform/win/messages.h"

namespace {

constexpr const char* kDiffTempFolder = "Atelion";
constexpr const char* kDiffTempPrefix = "DIFF";  // the system keeps its first three letters

std::string WithSeparator(std::string folder) {
  if (folder.empty() || folder.back() != '/')
    folder.push_back('/');
  return folder;
}

// Whether a login name is one the work folder cannot be named after.
bool IsRefusedAsFolder(const std::string& loginName) {
  return !loginName.empty() && !LocalName::IsValid(loginName);
}

}  // namespace

void CAtelionApp::GetAppDataFolder(std::string& strFolder) const {
  auto folder = platform::fs::atelion_folder();
  if (!platform::fs::ensure_folder(folder)) {
    GetExeFolder(strFolder);
    return;
  }
  strFolder = WithSeparator(folder.native());
}

std::string CAtelionApp::AppDataFolder() const {
  std::string folder;
  GetAppDataFolder(folder);
  return folder;
}

std::string CAtelionApp::GetBrowserCacheFolder() {
  return (platform::fs::temp_folder() / "Atelion" / "Cache").native();
}

void CAtelionApp::GetExeFolder(std::string& strFolder) const {
  strFolder = WithSeparator(m_exeFilePath.parent_path().native());
}

void CAtelionApp::UpdateWorkFolder() {
  UpdateSession([](SessionValues& session) {
    session.m_strWorkFolder = session.m_strWorkPath;
    if (session.m_strWorkPath.empty() || session.m_strLoginName.empty())
      return;
    // The login name comes from the platform: one Windows could not hold as a folder name
    // would put the watched work folder elsewhere, so there is none.
    const std::optional<LocalName> login = LocalName::From(session.m_strLoginName);
    session.m_strWorkFolder = login ? login->In(session.m_strWorkPath) : std::string();
  });
}

bool CAtelionApp::IsLoginNameRefusedAsFolder() const {
  return IsRefusedAsFolder(Session().m_strLoginName);
}

void CAtelionApp::TellLoginNameRefused() const {
  TellLoginNameRefused(Session().m_strLoginName);
}

void CAtelionApp::TellLoginNameRefused(const std::string& strLoginName) const {
  platform::ui::app_message_box(
      platform::text::format(kLoginNameNoFolderFormat, strLoginName.c_str()),
      platform::ui::MB_OK | platform::ui::MB_ICONWARNING, m_hMainWnd);
}

bool CAtelionApp::HasWorkFolderOrTell() {
  return HasWorkFolderOrTell(Session());
}

bool CAtelionApp::HasWorkFolderOrTell(const SessionValues& session) {
  // A work folder refused for its login name is no folder to ask the user for: setting
  // one would not help.
  if (IsRefusedAsFolder(session.m_strLoginName)) {
    TellLoginNameRefused(session.m_strLoginName);
    return false;
  }
  if (session.m_strWorkFolder.empty()) {
    AskToSetWorkFolder();
    return false;
  }
  return true;
}

std::string CAtelionApp::GetLocalFolderPath(const std::string& strBucketName,
                                            const std::string& strDisplayPath) {
  // One copy: a login or logout meanwhile cannot put the path under another work folder
  // than the one checked, or under none.
  const SessionValues session = Session();
  if (!HasWorkFolderOrTell(session))
    return std::string();
  // The bucket's name and the display path come from the platform: names Windows could
  // not hold are refused (they could lead out of the work folder), and the caller stops.
  std::string_view displayPath = strDisplayPath;
  if (!displayPath.empty() && displayPath.front() == '/')
    displayPath.remove_prefix(1);
  if ((!strBucketName.empty() && !LocalName::IsValid(strBucketName)) ||
      !LocalName::IsValidFolderPath(displayPath))
    return std::string();
  std::string path = WithSeparator(session.m_strWorkFolder);
  if (!strBucketName.empty())
    path += strBucketName + "/";
  for (char c : displayPath)
    path.push_back(c == '\\' ? '/' : c);
  return path;
}

bool CAtelionApp::CheckClientUpdate() {
  const SessionValues session = Session();
  if (!IsNewerVersionText(session.m_strServerAppVersion, m_strAppVersion))
    return false;
  if (session.m_strInstallerUrl.empty() && session.m_strInstallerUrlX64.empty())
    return false;
  if (m_hMainWnd != platform::win::kNoWindow)
    // A window gone meanwhile has no use for the message.
    (void)platform::win::post_message(m_hMainWnd, platform::win::WM_COMMAND, ID_UPDATE_APP, 0);
  return true;
}

std::string CAtelionApp::GetDiffTempPath(int n) {
  const std::filesystem::path folder = platform::fs::temp_folder() / kDiffTempFolder;
  // An existing folder is fine; a missing one makes the next step fail.
  (void)platform::fs::ensure_folder(folder);
  auto file = platform::fs::make_temp_file(folder, kDiffTempPrefix);
  if (!file.ok())
    return std::string();
  return file.value().native() + "-" + std::to_string(n) + ".dwg";
}
