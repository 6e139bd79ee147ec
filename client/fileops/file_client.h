// CFileClient: the one object through which the page's file functions reach transfers
// and local files. A handler makes one with the main window as owner, gives it the file
// server of the call, runs one operation and drops it. Downloads run in the modal
// progress dialog; delete, paste and import use the shell's file operation, which asks
// its own questions.
// Thread: the calling handler's (the browser's renderer thread); the dialogs and the
// shell's boxes are modal there.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <string>
#include <vector>

#include "client/transfer/file_server_info.h"
#include "client/transfer/oss_file_info.h"
#include "platform/win/types.h"

// The clipboard format that says whether a file list was copied or cut.
inline constexpr const char* kPreferredDropEffectFormat = "Preferred DropEffect";
inline constexpr std::uint32_t kDropEffectCopy = 1;
inline constexpr std::uint32_t kDropEffectMove = 2;

class CFileClient {
 public:
  // `owner` parents the dialogs and the shell's boxes (kNoWindow: none).
  explicit CFileClient(platform::win::Hwnd owner = platform::win::kNoWindow) : m_owner(owner) {}

  // A server the caller already holds, its texts plain.
  void SetServerFromFileInfo(const FileServerInfo& server);
  // From the page's JSON: server, user and password are base64-decoded.
  void SetServerInfo(const Json::Value& clientParam, const Json::Value& serverInfo,
                     const Json::Value& dirInfo, const Json::Value& extra);

  // To the recycle folder after the shell's question: 1 deleted, 2 failed or cancelled.
  int DeleteFiles(const std::vector<std::string>& paths);
  // The clipboard's files that the filter admits, copied (or moved when cut or `move`)
  // into `folder` under free names: 1 done, 2 failed or cancelled, 3 nothing to paste.
  int PasteFiles(const std::string& folder, const std::string& allowed, bool move);
  // Copies the files into `folder` (made when missing; the caller's text then ends in a
  // separator). After a sound copy `paths` holds the targets whose size equals their
  // source's. 2 when the folder cannot be made; else 1 when `paths` is not empty, 0.
  int ImportFiles(std::vector<std::string>& paths, std::string& folder);
  // The queue through the sync dialog, over this call's file server (lists: local paths,
  // remote paths, directory ids, versions, register flags, reference texts); `last` is the
  // dialog's further server value. The dialog's result: 1 all synchronised, else 2.
  int UploadFiles(const std::vector<std::string>& localPaths,
                  const std::vector<std::string>& remotePaths,
                  const std::vector<std::uint32_t>& dirIds,
                  const std::vector<std::uint32_t>& versions,
                  const std::vector<std::uint32_t>& registerFlags,
                  const std::vector<std::string>& xrefTexts, int fileAttrId, int last);
  // The progress dialog's result.
  int DownloadFiles(const std::vector<OSSFileInfo>& files);
  int DownloadFile(const std::string& remote, const std::string& local,
                   const std::string& modifyTime);

  // The file server of the call, with its engine-service address.
  FileServerInfo m_server;
  int m_nDirId = 0;
  int m_nProjectId = 0;
  Json::Value m_jsonClientParam;
  Json::Value m_jsonServerInfo;
  Json::Value m_jsonDirInfo;
  Json::Value m_jsonExtra;

 private:
  platform::win::Hwnd m_owner;
};

// The pattern the paste filter looks for: "*" and the path's extension from its last
// "." (the whole path when it has none), lower-cased ("*.dwg" for "A.DWG").
std::string PastePatternOf(const std::string& path);
