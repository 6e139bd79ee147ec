// Carrying a document from the platform to the program that edits or shows it: AutoCAD
// through the plug-in's palette (or AutoCAD started with the drawing), Revit through its
// add-in window (or Revit started with the model), the PDF reader, or whatever program
// the shell associates with the file; and the plug-in's drawing operations (compare,
// reference, insert, bind, the tool commands). The operations read the current-document
// fields of the application object when they run.
//
// A configured program is "present" when its file exists (an empty path never is); a
// missing one is asked for ("尚未设定默认的AutoCAD，是否立即设定？"), and Yes sends the
// options command (32880) to the main window at once. Shell opens use "open" and
// SW_SHOW, a document given to a program as its one argument: its path, quoted so that
// no character splits it; an open that fails is told in a box with the shell's reason,
// and the operation answers false. A command record that cannot carry its document is not sent;
// the user is told which file it was. A hand-off file ("TmpCmdData.ini",
// "TmpDwgGetMsgData.ini") that cannot be written is told by its name, and the command or
// the start goes on as before.
// Thread: the main thread for the main frame's commands, the browser's renderer thread
// for the page's direct calls; records are sent synchronously and dialogs are modal on
// the calling thread.
#pragma once

#include <string>
#include <vector>

#include "client/transfer/oss_file_info.h"
#include "platform/win/types.h"

inline constexpr const char* kAutoCadPromptText = "尚未设定默认的AutoCAD，是否立即设定？";
inline constexpr const char* kRevitPromptText = "尚未设定默认的Autodesk Revit，是否立即设定？";
inline constexpr const char* kPdfReaderPromptText =
    "本机没有安装Acrobat Reader DC或者Adobe Reader XI "
    "11.\n提醒：\r您的计算机必须安装这些软件才能进行PDF浏览或批注，是否现在下载安装？";
// A document whose path or view text a command record cannot carry (a name code page
// 936 cannot hold, a view text over 2,047 bytes): nothing is sent, and the user is told.
inline constexpr const char* kRecordRefusedFormat =
    "【%s】无法发送给设计软件：文件路径或视图信息含有不支持的字符，或者过长！";
// The reader's download page, offered by the PDF prompt: [Setting] PdfReaderUrl of the
// program copy of "ClientUser.ini", else this address.
inline constexpr const char* kPdfReaderDownloadUrl = "https://get.adobe.com/reader/?loc=cn";
// The folder of the file viewer's downloads, under the temporary folder.
inline constexpr const char* kViewerTempFolder = "Atelion";

// The PDF prompt; Yes opens the reader's download page.
void AskForPdfReader();
// The current document (m_strRequestUrl) in the PDF reader; false (and the PDF prompt)
// without one.
bool OpenWithPdfReader();
// The main frame's answer to an open or view request (101, 104) whose document did not
// open: its program is not configured (asked) or could not start, or nothing opens the
// document (told). Every other answer to a document request is 0.
inline constexpr platform::win::LResult kDocumentNotOpened = 1;
// WM_CLIENT_COMMAND's document codes as the main frame carries them out on the current
// document: 100 the PDF reader, 101 open, 102 insert, 103 reference, 104 view, 907 the
// file viewer; `answer` (when given) takes the main frame's answer. False, with nothing
// done, for any other code.
bool RunDocumentRequest(int nCode, platform::win::LResult* answer = nullptr);
// A keyword ("autocad", "word", "excel", "powerpoint", "revit", "pdfreader", "syndesign",
// in any letter case) or a path or address, which goes to the shell as written.
bool OpenApplication(const std::string& strText);
// Downloads an address into the temporary folder and opens the copy as the current
// document (command 101); a type that runs code is kept, not opened. True when it
// arrived.
bool DownloadAndOpenUrl(const std::string& strUrl);
// 1 when the two drawings went to the palette; 0 without AutoCAD (asked) or palette.
int CompareDwgInCad(const std::string& strFirst, const std::string& strSecond);
void StartAutoCAD();
void StartRevit();
// Attaches the current document as a reference in AutoCAD or Revit. 1.
int RefCurrentFile();
// Binds the drawing's references in AutoCAD; of the copies beside it the plug-in then
// deletes only those `downloaded` names (the files this download wrote). The references
// it left unbound are named in a box. 1.
int BindXrefsInCad(const std::string& strPath, const std::vector<std::string>& downloaded = {});
// Inserts the current drawing as a block in AutoCAD. 1.
int InsertCurrentFile();
// A tool (41 drawing check, 42 batch plot, 45 title-block update) over the drawings of
// `files`, typed by the first one's name: the drawings go into "TmpCmdData.ini" when the
// palette says the tool is free (or when AutoCAD is started for it), and the command is
// sent whatever the answer. False when AutoCAD is not configured or could not be started,
// and when the drawings could not be written (a box tells it; nothing is sent or started,
// so the tool never takes an earlier run's list).
bool SendToolCommand(int nCode, const std::vector<OSSFileInfo>& files);
// A document in its program; false when it did not open (asked or told why).
bool OpenFileInCad(const std::string& strPath, int nFileId, int nPrjId, int nDirId);
// The current document; mode 0 opens, any other mode views. False when it did not open
// (asked or told why).
bool OpenCurrentFile(int nMode);
// The page's FTP download (m_strFtpInfo "server|port|user|password"). True when it
// arrived.
bool FtpDownloadFile();
// The file viewer's document, downloaded first unless it is local. Always 0.
int OpenInFileViewer();
bool OpenProjectCenterFile(const std::string& strPath);
