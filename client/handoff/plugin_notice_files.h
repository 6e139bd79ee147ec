// The hand-off INI files behind the CAD plug-in's notices, read (and, for the
// specialty question, answered) as the plug-in leaves them in the "Atelion" folder of
// the user's application data. A missing file or key reads as an empty value, a count
// that is negative or no number as no entries, one above kMaxNoticeFileCount as that
// many; each reader parses its file once. Nothing here throws or shows anything.
// Thread: the caller's (the main thread, inside the main frame's notice handler).
#pragma once

#include <json/json.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "client/transfer/file_server_info.h"
#include "client/transfer/oss_file_info.h"

// Read buffers of the notice files, in characters with the terminator: every value of
// the result file but the signature text, and the signature text (SG<j>).
inline constexpr std::size_t kNoticeValueReadChars = 1024;
inline constexpr std::size_t kSignInfoReadChars = 4096;
// Counts of the notice files (FileCount, FCount, XrefCount) above this are taken as it,
// as the plug-in's batch manager takes them: a damaged count must not hold the main
// thread or fill its memory.
inline constexpr int kMaxNoticeFileCount = 4096;

// [CmdData] of "TmpCmdData.ini" as a check or batch plot left it: the shared file server,
// decoded (server and user from base64, the password unprotected and then from base64),
// and one record per drawing (LF, RF, FD, FV) carrying its plain values.
struct CheckDoneCmdData {
  // Its transfer type (NetType) 0: nothing to report (also a missing file).
  FileServerInfo server;
  int nDirId = 0;
  int nPrjId = 0;
  std::string strOwnerUserId;
  std::vector<OSSFileInfo> drawings;
};
CheckDoneCmdData ReadCheckDoneCmdData();

// One result frame of a drawing in "TmpResultData.ini" [FDwg<file id>]: its DwgCol
// object and the upload row of its PDF.
struct ResultFrame {
  Json::Value dwgCol;
  std::string strPdfLocalPath;   // PDF<j>, as read (may be empty)
  std::string strPdfRemotePath;  // the mark-up path of DWG<j>.pdf; "" without DWG<j>
};
// The frames of the drawing (FCount of them, none for a missing section). A caller that
// reads the frames of several drawings holds a profile ReadBatch around the calls, so
// that the file is parsed once.
std::vector<ResultFrame> ReadResultFrames(const OSSFileInfo& drawing);

// Deletes "TmpResultData.ini"; a missing file is no failure, another failure is ignored
// (the next round's plug-in replaces it anyway).
void DeleteResultDataIni();

// "TmpDwgXrefData.ini": the saved drawing (DwgFile) and its reference list as the JSON
// writer gives it (compact, with its line end), [{"FileId":"..","FileVer":".."},...] of
// the pairs whose id and version are both set; "[]" when there are none or no drawing.
struct XrefSavedData {
  std::string strDwgFile;
  std::string strXrefText;
};
XrefSavedData ReadXrefSavedData();

// "TmpDwgBackData.ini" [CmdData] ClosedDwgFile; then the file is deleted (a failed
// delete is ignored).
std::string TakeClosedDwgFile();

// The references the bind record left unbound, as the plug-in added them to
// "TmpDwgBindData.ini" (UnboundCount, UnboundName<i>, UnboundFile<i>); then the file is
// deleted (a failed delete is ignored).
struct UnboundXrefEntry {
  std::string strName;
  std::string strFile;
};
std::vector<UnboundXrefEntry> TakeUnboundXrefs();

// "TmpDwgGetMsgData.ini" [CmdData] CurrDwgFile, and the answer CurrSpealName written
// into the same file (its other keys stay).
std::string ReadCurrDwgFile();
void WriteCurrSpecialtyName(const std::string& strName);
