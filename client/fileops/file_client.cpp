/*
 * Carries out deletes, pastes and imports through the shell, and uploads and downloads through a
 * dialog created for the single call. The setters store the file server, so one of them has to run
 * before a transfer that uses it. Shell results are folded into 1 for done and 2 for failed or
 * aborted, and pasting and importing add codes of their own.
 */
#include "client/fileops/file_client.h"

#include <filesystem>

#include "client/app/file_info_fillers.h"
#include "client/download/progress_dlg.h"
#include "client/sysutil/path_parts.h"
#include "client/sysutil/system_utils.h"
#include "client/upload/sync_dlg.h"
#include "common/json/json_text.h"
#include "platform/shell/file_operation.h"
#include "platform/text/case.h"
#include "platform/ui/users/message_box.h"
#include "platform/win/clipboard.h"

namespace shell = platform::shell;
namespace win = platform::win;
namespace stdfs = std::filesystem;

namespace {

// An empty folder becomes "/".
std::string WithSeparator(const std::string& folder) {
  return !folder.empty() && folder.back() == '/' ? folder : folder + "/";
}

// Takes the lowest byte first: 02 01 00 00 gives 258. The caller must make sure there are four
// bytes; the unsigned cast keeps a byte above 127 from spreading its sign over the higher bits.
std::uint32_t ReadU32(const std::string& bytes) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i)
    value = (value << 8) | static_cast<unsigned char>(bytes[static_cast<size_t>(i)]);
  return value;
}

// Result 1 when the shell did all, else 2.
int ShellResult(const shell::FileOperationResult& result) {
  return result.code == 0 && !result.aborted ? 1 : 2;
}

}  // namespace

// "/p/Plan.DWG" gives "*.dwg"; a path without any dot gives "*" and the whole path in lower case.
std::string PastePatternOf(const std::string& path) {
  size_t dot = path.rfind('.');
  return "*" + platform::text::to_lower(dot == std::string::npos ? path : path.substr(dot));
}

// Replaces the server alone: the project id stays as it was, and UploadFiles still uses it.
void CFileClient::SetServerFromFileInfo(const FileServerInfo& server) {
  m_server = server;
}

void CFileClient::SetServerInfo(const Json::Value& clientParam, const Json::Value& serverInfo,
                                const Json::Value& dirInfo, const Json::Value& extra) {
  m_jsonClientParam = clientParam;
  m_jsonServerInfo = serverInfo;
  m_jsonDirInfo = dirInfo;
  m_jsonExtra = extra;
  m_server = ReadFileServerInfo(serverInfo, GetJsonString(clientParam, "EngineService"));
  m_nDirId = GetJsonInt(dirInfo, "Id");
  m_nProjectId = GetJsonInt(dirInfo, "PMId");
}

int CFileClient::DeleteFiles(const std::vector<std::string>& paths) {
  return ShellResult(shell::sh_file_operation(
      {m_owner, shell::FO_DELETE, paths, {}, shell::FOF_ALLOWUNDO | shell::FOF_MULTIDESTFILES}));
}

int CFileClient::PasteFiles(const std::string& folder, const std::string& allowed, bool move) {
  auto effectFormat = win::register_clipboard_format(kPreferredDropEffectFormat);
  auto clipboard = win::Clipboard::open(win::kNoWindow);
  if (!clipboard.ok())
    return 2;
  bool isMove = move;
  std::vector<std::string> taken;
  if (std::optional<std::string> drop = clipboard.value().get_data(win::CF_HDROP)) {
    std::uint32_t effect = kDropEffectCopy;
    if (effectFormat.ok())
      if (auto data = clipboard.value().get_data(effectFormat.value()); data && data->size() >= 4)
        effect = ReadU32(*data);
    // The clipboard can turn a copy into a move, but not a requested move into a copy. The effect
    // is tested as a bit because its value may combine several.
    isMove = isMove || (effect & kDropEffectMove) != 0;
    auto files = win::drag_query_files(*drop);
    if (files.ok())
      for (const std::string& file : files.value())
        // A plain substring test of the filter: "*.*" alone admits nothing.
        if (allowed.find(PastePatternOf(file)) != std::string::npos)
          taken.push_back(file);
  }
  (void)clipboard.value().close();  // nothing was written: a failed close loses nothing
  // Reached both when the clipboard holds no file list and when the filter admits none of its
  // files.
  if (taken.empty())
    return 3;
  const std::string target = WithSeparator(folder);
  std::vector<std::string> targets;
  for (const std::string& file : taken)
    targets.push_back(MakeCopyFileName(target, GetFileNameOfPath(file)));
  // FOF_MULTIDESTFILES pairs source i with target i, so both lists need the same length and order.
  return ShellResult(shell::sh_file_operation({m_owner, isMove ? shell::FO_MOVE : shell::FO_COPY,
                                               taken, targets, shell::FOF_MULTIDESTFILES}));
}

// Rewrites paths to the copies and, if the folder had to be made, folder to the path made. Gives 2
// when the folder cannot be made, 0 when no path is left, else 1, even after a failed copy, which
// leaves paths at the sources.
int CFileClient::ImportFiles(std::vector<std::string>& paths, std::string& folder) {
  std::string work = WithSeparator(folder);
  if (!FolderExists(work)) {
    std::string made = work, message;
    if (!EnsureFolderExists(made, message)) {
      platform::ui::app_message_box(message, platform::ui::MB_OK, m_owner);
      return 2;
    }
    work = WithSeparator(made);
    folder = work;
  }
  // The list all gets one entry per path, so its index matches paths in the size check below;
  // sources and targets hold just the files to copy.
  std::vector<std::string> all, sources, targets;
  for (const std::string& path : paths) {
    std::string target = work + GetFileNameOfPath(path);
    all.push_back(target);
    // A file that already lies in the folder is not copied onto itself.
    if (platform::text::to_lower(target) != platform::text::to_lower(path)) {
      sources.push_back(path);
      targets.push_back(target);
    }
  }
  shell::FileOperationResult copied = shell::sh_file_operation(
      {m_owner, shell::FO_COPY, sources, targets, shell::FOF_MULTIDESTFILES});
  // A copy whose size differs from its source is dropped: of three files with the second cut
  // short, paths keeps the first and third.
  if (copied.code == 0 && !copied.aborted) {
    std::vector<std::string> whole;
    for (size_t i = 0; i < paths.size(); ++i)
      if (GetLocalFileSize(all[i]) == GetLocalFileSize(paths[i]))
        whole.push_back(all[i]);
    paths = std::move(whole);
  }
  return paths.empty() ? 0 : 1;
}

int CFileClient::UploadFiles(const std::vector<std::string>& localPaths,
                             const std::vector<std::string>& remotePaths,
                             const std::vector<std::uint32_t>& dirIds,
                             const std::vector<std::uint32_t>& versions,
                             const std::vector<std::uint32_t>& registerFlags,
                             const std::vector<std::string>& xrefTexts, int fileAttrId, int last) {
  CDlgSync dlg(m_owner);
  dlg.SetServer(m_server, m_nProjectId, last);
  return dlg.Run(localPaths, remotePaths, dirIds, versions, registerFlags, xrefTexts, fileAttrId);
}

// Unlike DownloadFile, this does not hand the stored server to the dialog.
int CFileClient::DownloadFiles(const std::vector<OSSFileInfo>& files) {
  CProgressDlg dlg(m_owner);
  return dlg.DownloadFiles(files);
}

int CFileClient::DownloadFile(const std::string& remote, const std::string& local,
                              const std::string& modifyTime) {
  CProgressDlg dlg(m_owner);
  dlg.SetServer(m_server);
  return dlg.DownloadFile(remote, local, modifyTime);
}
