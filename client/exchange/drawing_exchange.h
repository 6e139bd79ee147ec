// The calls to the platform's drawing-exchange engine ("DesignEngine"): the standard
// documents of the user's projects, the drawings a drawing references, the registration
// of mark-up files and the pending upload run of the sync pane (command 32881).
//
// Requests carry the login of the application object (session key, user id, user
// name); downloads run in the transfer dialog and uploads in the sync dialog, modal on
// the calling thread and owned by the main window. Messages go through the UI kit's user.
// Thread: the caller's (the main thread, or the browser's renderer thread for the page's
// calls); the dialogs pump that thread's messages.
#pragma once

#include <json/json.h>

#include <string>
#include <vector>

#include "client/transfer/oss_file_info.h"

inline constexpr const char* kEngineAddressErrorText = "访问服务地址错误！";
inline constexpr const char* kFileInUseFormat = "【%s】文件被占用，无法下载！";
inline constexpr const char* kStandardFilesQuestionFormat =
    "有[%d]个标准文件未下载或已经被改变，是否立即下载更新？";
// A mark-up file's registration the platform refused: the file's name, the refusal.
inline constexpr const char* kMarkupRefusedFormat = "批注文件[%s]登记失败：%s";
// The engine's base for the standard documents, on the home address.
inline constexpr const char* kDesignEngineBaseFormat = "%s/tlweb/api/DesignEngine";

// The user's standard documents (GetPMAllFile, PMType 2) against their local copies:
// 1 when nothing is to be done or everything arrived; 0 for an empty or unusable reply,
// a stale copy in use, the user's No, or an incomplete download.
int SyncStandardFiles();

// The drawings that drawing `nFileId` (version `nFileVer`) references (GetFileReference)
// and need downloading, appended to `files` once per file id and version. A non-empty
// `strLocalFolder` takes them all; else each goes to its own folder under the work
// folder. 1 when at least one needs downloading, else 0 (also for an empty engine
// address, "访问服务地址错误！" then, and for a stale copy in use, which ends the walk).
int CollectReferencedFiles(int nFileId, int nFileVer, const std::string& strEngineService,
                           const std::string& strDisplayPath, int nFuncType,
                           std::vector<OSSFileInfo>& files, const std::string& strLocalFolder,
                           const Json::Value& serverInfo);
// CollectReferencedFiles into a list of its own, then the download of that list; the
// collection's result (the download's is not looked at).
int DownloadReferencedFiles(int nFileId, int nFileVer, const std::string& strEngineService,
                            const std::string& strDisplayPath, int nFuncType,
                            const Json::Value& serverInfo);

// Registers a mark-up file (SaveMarkupFile) from its monitored entry; an empty page
// number or drawing version becomes "1", in the entry too. The calling thread's messages
// are pumped while the platform answers. True for status 200; false (and "访问服务地址错误！")
// for an empty engine address, and false after kMarkupRefusedFormat in a box for any
// other answer or none.
bool PostSaveMarkupFile(OSSFileInfo& entry);

// The monitored files flagged modified, through the sync dialog: one run per distinct
// set of transfer values (engine, project, file server, transfer type, server, user,
// password, bucket, port), in order of first appearance. Only the entries of a run that
// ended with 1 are registered (mark-up files) and unflagged, each only when its copy is
// still as it was when its upload began (a save during the run keeps its flag). False
// when no file was counted modified or a run did not complete; true otherwise (also when
// none is flagged after all).
bool RunPendingSync();
