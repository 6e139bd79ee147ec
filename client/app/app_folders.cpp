// CAtelionApp: the folders every part of the client uses, and the update check.
#include <string_view>
#include <vector>

#include "client/app/atelion_app.h"
#include "client/app/version_text.h"
#include "platform/fs/folders.h"
#include "platform/win/messages.h"

namespace {

std::string WithSeparator(std::string folder) {
  if (folder.empty() || folder.back() != '/')
    folder.push_back('/');
  return folder;
}

// A name or relative path that stays inside the folder it is joined to: no part "." or
// "..", no drive (":"), no leading separator. Both "/" and "\" separate parts, since
// names from the platform are Windows paths.
bool StaysInside(std::string_view path) {
  if (path.empty())
    return true;
  if (path.front() == '/' || path.front() == '\\' || path.find(':') != std::string_view::npos)
    return false;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of("/\\", start);
    std::string_view part = path.substr(start, end == std::string_view::npos ? end : end - start);
    if (part == "." || part == "..")
      return false;
    if (end == std::string_view::npos)
      break;
    start = end + 1;
  }
  return true;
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

std::string CAtelionApp::GetBrowserCacheFolder() {
  return (platform::fs::temp_folder() / "Atelion" / "Cache").native();
}

void CAtelionApp::GetExeFolder(std::string& strFolder) const {
  strFolder = WithSeparator(m_exeFilePath.parent_path().native());
}

void CAtelionApp::UpdateWorkFolder() {
  m_strWorkFolder = m_strWorkPath;
  if (!m_strWorkPath.empty() && !m_strLoginName.empty())
    m_strWorkFolder = WithSeparator(m_strWorkPath) + m_strLoginName;
}

std::string CAtelionApp::GetLocalFolderPath(const std::string& strBucketName,
                                            const std::string& strDisplayPath) {
  if (m_strWorkFolder.empty()) {
    AskToSetWorkFolder();
    return std::string();
  }
  // The login name, the bucket's name and the display path come from the platform: one
  // that would lead out of the work folder is refused, and the caller stops.
  std::string_view displayPath = strDisplayPath;
  if (!displayPath.empty() && displayPath.front() == '/')
    displayPath.remove_prefix(1);
  if (!StaysInside(m_strLoginName) || !StaysInside(strBucketName) || !StaysInside(displayPath))
    return std::string();
  std::string path = WithSeparator(m_strWorkFolder);
  if (!strBucketName.empty())
    path += strBucketName + "/";
  for (char c : displayPath)
    path.push_back(c == '\\' ? '/' : c);
  return path;
}

bool CAtelionApp::CheckClientUpdate() {
  if (!IsNewerVersionText(m_strServerAppVersion, m_strAppVersion))
    return false;
  if (m_strInstallerUrl.empty() && m_strInstallerUrlX64.empty())
    return false;
  if (m_hMainWnd != platform::win::kNoWindow)
    // A window gone meanwhile has no use for the message.
    (void)platform::win::post_message(m_hMainWnd, platform::win::WM_COMMAND, kCommandUpdate, 0);
  return true;
}
