#include "client/exchange/document_opening.h"

#include <filesystem>
#include <system_error>

#include "client/app/atelion_app.h"
#include "client/app/main_window_codes.h"
#include "client/app/page_request.h"
#include "client/app/shell_open.h"
#include "client/download/progress_dlg.h"
#include "client/download/progress_hf_dlg.h"
#include "client/handoff/cad_windows.h"
#include "client/handoff/document_types.h"
#include "client/handoff/handoff_ini.h"
#include "client/handoff/plugin_notice_files.h"
#include "client/handoff/work_operate.h"
#include "client/sysutil/local_name.h"
#include "client/sysutil/system_utils.h"
#include "common/handoff/codes.h"
#include "platform/fs/folders.h"
#include "platform/profile/profile.h"
#include "platform/shell/shell.h"
#include "platform/text/case.h"
#include "platform/text/format.h"
#include "platform/ui/users/message_box.h"
#include "platform/win/messages.h"

namespace ui = platform::ui;
namespace win = platform::win;
using handoff::CWorkOperate;

namespace {

constexpr int kViewerLocalFile = 0;
constexpr int kViewerFtpFile = 2;
constexpr size_t kFtpInfoParts = 4;
constexpr size_t kSettingChars = 1024;
constexpr const char* kUnboundXrefsFormat = "以下参照未能绑定，图纸中仍为外部参照：%s";

CAtelionApp& App() {
  return TheApp();
}

// A configured program exists as a file; an empty path is never present.
bool IsPresent(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

int TypeOf(const std::string& path) {
  return GetFileTypeCode(GetFileExtension(path));
}

// The document as its program's one argument: quoted so that no character of its path
// can split it (a path Windows could hold comes out as "path").
std::string Quoted(const std::string& path) {
  return platform::shell::quote_parameter(path);
}

// False, after a box with the shell's reason, when nothing could open the document or
// start the program.
bool ShellOpen(const std::string& file, const std::string& parameters = "") {
  return ShellOpenOrTell({"open", file, parameters, "", win::SW_SHOW}, App().m_hMainWnd);
}

// A hand-off file that cannot be written leaves the old one for the plug-in, which would
// take another document's or another run's values: the user is told (the message names
// the file). The drawing a user opens still opens.
void ShowWriteFailure(const platform::Result<void>& written) {
  if (!written.ok())
    ui::app_message_box(written.error().message, ui::MB_OK, App().m_hMainWnd);
}

// A tool's list that did not reach its file would leave the tool an earlier run's drawings
// to check or plot: after the box, neither the command goes nor AutoCAD starts.
bool HandedOver(const platform::Result<void>& written) {
  ShowWriteFailure(written);
  return written.ok();
}

// Yes sends the options command at once, so the user sets the program now.
void AskForSetting(const char* prompt) {
  if (ui::app_message_box(prompt, ui::MB_YESNO | ui::MB_ICONQUESTION, App().m_hMainWnd) ==
      ui::IDYES)
    win::send_message(App().m_hMainWnd, win::WM_COMMAND, ID_OPTIONS, 0);
}

CWorkOperate ToWindow(win::Hwnd target) {
  return CWorkOperate(target, App().m_hMainWnd);
}

// A record that cannot carry the document's path or view text (a name code page 936
// cannot hold, a view text too long for its field) is not sent; the user is told which
// file it was, since the program shows nothing. False then.
bool RecordCarries(const std::string& path, const std::string& text = "") {
  if (handoff::RecordCanCarry(path, text))
    return true;
  ui::app_message_box(platform::text::format(kRecordRefusedFormat, path.c_str()), ui::MB_OK,
                      App().m_hMainWnd);
  return false;
}

// The second text of an open: "layout,extent", or the layout alone.
std::string ViewText(bool bWithExtent) {
  const CAtelionApp& app = App();
  return bWithExtent ? app.m_strCurLayout.get() + "," + app.m_strCurExtent.get()
                     : app.m_strCurLayout.get();
}

// Sends the current document's open (mode 0) or view record to a palette or add-in
// window.
void SendCurrentFile(win::Hwnd target, int nMode, const std::string& strView) {
  const CAtelionApp& app = App();
  if (!RecordCarries(app.m_strRequestUrl, nMode == 0 ? strView : std::string()))
    return;
  CWorkOperate op = ToWindow(target);
  if (nMode == 0)
    // False only for a text the check refused.
    (void)op.OpenDwg(app.m_strRequestUrl.get(), app.m_nCurFileId, app.m_nCurPrjId,
                     app.m_nCurSpecialId, strView);
  else
    // The palette's answer to a view asks nothing of the client.
    (void)op.ViewDwg(app.m_nCurPrjId, app.m_nCurSpecialId, app.m_strRequestUrl.get());
}

// "server|port|user|password" into the dialog's FTP server; false for any other count.
bool SetFtpServer(CProgressHFDlg& dialog, const std::string& ftpInfo) {
  std::vector<std::string> parts;
  if (SplitText(ftpInfo, "|", parts) != static_cast<int>(kFtpInfoParts))
    return false;
  FileServerInfo server;
  server.nTransferType = kTransferFtp;
  server.strServer = parts[0];
  server.nPort = std::atoi(parts[1].c_str());
  server.strUser = parts[2];
  server.strPassword = parts[3];
  dialog.SetServer(server);
  return true;
}

// A model to Revit: `send` hands it to the add-in window while Revit runs; else the
// configured Revit is started with it, or asked for.
template <class Send>
bool ToRevit(const std::string& path, Send send) {
  if (const win::Hwnd revit = FindRevitMainWindow(); revit != win::kNoWindow) {
    send(revit);
    return true;
  }
  const std::string revitPath = App().Session().m_strCurRevitPath;
  if (!IsPresent(revitPath)) {
    AskForSetting(kRevitPromptText);
    return false;
  }
  return ShellOpen(revitPath, Quoted(path));
}

}  // namespace

void AskForPdfReader() {
  if (ui::app_message_box(kPdfReaderPromptText, ui::MB_YESNO | ui::MB_ICONQUESTION,
                          App().m_hMainWnd) != ui::IDYES)
    return;
  // A page that cannot be shown has had its box.
  (void)ShellOpen(platform::profile::get_string(App().ProgramIniPath(), "Setting", "PdfReaderUrl",
                                                kPdfReaderDownloadUrl, kSettingChars));
}

bool RunDocumentRequest(int nCode, platform::win::LResult* answer) {
  if (answer != nullptr)
    *answer = 0;
  switch (nCode) {
    case CLCMD_OPEN_PDF:
      (void)OpenWithPdfReader();  // false only after a prompt or a box that told why
      return true;
    case CLCMD_OPEN_CURFILE:
      if (!OpenCurrentFile(0) && answer != nullptr)
        *answer = kDocumentNotOpened;
      return true;
    case CLCMD_INSERT_CURFILE:
      (void)InsertCurrentFile();  // always 1
      return true;
    case CLCMD_REF_CURFILE:
      (void)RefCurrentFile();  // always 1
      return true;
    case CLCMD_VIEW_CURFILE:
      if (!OpenCurrentFile(1) && answer != nullptr)
        *answer = kDocumentNotOpened;
      return true;
    case CLCMD_OPEN_FILE_VIEWER:
      (void)OpenInFileViewer();  // always 0
      return true;
    default:
      return false;
  }
}

bool OpenWithPdfReader() {
  const std::string reader = GetAcrobatReaderPath();
  if (reader.empty()) {
    AskForPdfReader();
    return false;
  }
  return ShellOpen(reader, Quoted(App().m_strRequestUrl));
}

bool OpenApplication(const std::string& strText) {
  CAtelionApp& app = App();
  const std::string keyword = platform::text::to_lower(strText);
  if (keyword == "autocad") {
    const std::string cadPath = app.Session().m_strCurCADPath;
    if (!IsPresent(cadPath)) {
      AskForSetting(kAutoCadPromptText);
      return false;
    }
    return ShellOpen(cadPath);
  }
  if (keyword == "word")
    return ShellOpen("WINWORD.EXE");
  if (keyword == "excel")
    return ShellOpen("EXCEL.EXE");
  if (keyword == "powerpoint")
    return ShellOpen("POWERPNT.EXE");
  if (keyword == "revit") {
    const std::string revitPath = app.Session().m_strCurRevitPath;
    if (!IsPresent(revitPath)) {
      AskForSetting(kRevitPromptText);
      return false;
    }
    return ShellOpen(revitPath);
  }
  if (keyword == "pdfreader") {
    const std::string reader = GetAcrobatReaderPath();
    if (reader.empty()) {
      AskForPdfReader();
      return false;
    }
    return ShellOpen(reader);
  }
  if (keyword == "syndesign") {
    if (!app.HasWorkFolderOrTell())
      return false;
    // Fails only once the main window, which would open the design window, is gone.
    (void)PostPageRequest(app, WM_CLIENT_COMMAND, CLCMD_OPEN_DESIGN, PageRequest());
    return true;
  }
  // As written: on a file system that tells letter cases apart, the lower-cased text would
  // name another file.
  return ShellOpen(strText);
}

bool DownloadAndOpenUrl(const std::string& strUrl) {
  CAtelionApp& app = App();
  CProgressDlg dialog(app.m_hMainWnd);
  dialog.SetServer(HttpAddressServer());
  std::string local;
  if (dialog.DownloadUrl(strUrl, local) != 1)
    return false;
  // A program or script from a page is kept where it arrived, never started.
  if (platform::shell::is_dangerous_type(local))
    return true;
  // The page's thread and the pop-up's (the browser engine's UI thread) both come here: the
  // document travels with its request.
  PageRequest request;
  SetDocument(request, local, local, 0, 0, 0);
  // Fails only once the main window, which would open the copy, is gone.
  (void)PostPageRequest(app, WM_CLIENT_COMMAND, CLCMD_OPEN_CURFILE, std::move(request));
  return true;
}

int CompareDwgInCad(const std::string& strFirst, const std::string& strSecond) {
  const std::string cadPath = App().Session().m_strCurCADPath;
  if (!IsPresent(cadPath)) {
    AskForSetting(kAutoCadPromptText);
    return 0;
  }
  const win::Hwnd palette = ActivateCadCommandWindow();
  if (palette == win::kNoWindow)
    return 0;
  if (RecordCarries(strFirst, strSecond))
    (void)ToWindow(palette).CompareDwg(strFirst, strSecond);  // false only for refused texts
  return 1;
}

void StartAutoCAD() {
  const std::string cadPath = App().Session().m_strCurCADPath;
  if (IsPresent(cadPath))
    (void)ShellOpen(cadPath);  // a program that cannot start is told
  else
    AskForSetting(kAutoCadPromptText);
}

void StartRevit() {
  const std::string revitPath = App().Session().m_strCurRevitPath;
  if (IsPresent(revitPath))
    (void)ShellOpen(revitPath);  // a program that cannot start is told
  else
    AskForSetting(kRevitPromptText);
}

int RefCurrentFile() {
  const CAtelionApp& app = App();
  const int type = TypeOf(app.m_strRequestUrl);
  win::Hwnd target = win::kNoWindow;
  if (type == kFileTypeDrawing)
    target = ActivateCadCommandWindow();
  else if (type == kFileTypeRevit)
    target = FindRevitMainWindow();
  if (target != win::kNoWindow && RecordCarries(app.m_strRequestUrl.get()))
    // False only for a text the check refused.
    (void)ToWindow(target).RefDwg(app.m_strRequestUrl.get(), app.m_nCurPrjId, app.m_nCurDirId,
                                  app.m_nCurFileId, app.m_nCurFileVer, app.m_nCurRefParam);
  return 1;
}

int BindXrefsInCad(const std::string& strPath, const std::vector<std::string>& downloaded) {
  if (TypeOf(strPath) != kFileTypeDrawing)
    return 1;
  const win::Hwnd palette = ActivateCadCommandWindow();
  if (palette == win::kNoWindow || !RecordCarries(strPath))
    return 1;
  // Without the list the plug-in deletes no copy: the binding goes on all the same.
  ShowWriteFailure(WriteDwgBindIni(strPath, downloaded));
  (void)ToWindow(palette).BindXrefs(strPath);  // false only for a refused text
  const std::vector<UnboundXrefEntry> unbound = TakeUnboundXrefs();
  if (!unbound.empty()) {
    std::string lines;
    for (const UnboundXrefEntry& entry : unbound)
      lines += "\n" + entry.strName + "（" + entry.strFile + "）";
    ui::app_message_box(platform::text::format(kUnboundXrefsFormat, lines.c_str()),
                        ui::MB_OK | ui::MB_ICONWARNING, App().m_hMainWnd);
  }
  return 1;
}

int InsertCurrentFile() {
  const std::string& path = App().m_strRequestUrl;
  if (TypeOf(path) == kFileTypeDrawing) {
    if (const win::Hwnd palette = ActivateCadCommandWindow();
        palette != win::kNoWindow && RecordCarries(path))
      (void)ToWindow(palette).InsertBlock(path);  // false only for a refused text
  }
  return 1;
}

bool SendToolCommand(int nCode, const std::vector<OSSFileInfo>& files) {
  if (files.empty())
    return true;
  const int type = TypeOf(files.front().m_strFileName);
  // A new check or plot round: the results of an earlier one (whose plot manager may
  // have been left without handing them back) must not be taken for its own.
  const bool newResults = nCode == WORK_CMD_DWG_CHECK || nCode == WORK_CMD_BATCH_PLOT;
  if (type == kFileTypeRevit) {
    if (const win::Hwnd revit = FindRevitMainWindow(); revit != win::kNoWindow) {
      if (!HandedOver(WriteCmdDataIni(nCode, files)))
        return false;
      (void)ToWindow(revit).CheckDrawings();  // false only without a window, and Revit's is there
    }
    return true;
  }
  if (type != kFileTypeDrawing)
    return true;
  const std::string cadPath = App().Session().m_strCurCADPath;
  if (!IsPresent(cadPath)) {
    AskForSetting(kAutoCadPromptText);
    return false;
  }
  const win::Hwnd palette = ActivateCadCommandWindow();
  if (palette == win::kNoWindow) {
    if (newResults)
      DeleteResultDataIni();
    if (!HandedOver(WriteCmdDataIni(nCode, files)))
      return false;
    return ShellOpen(cadPath);
  }
  CWorkOperate op = ToWindow(palette);
  if (op.QueryState(nCode) != 0) {
    if (newResults)
      DeleteResultDataIni();
    if (!HandedOver(WriteCmdDataIni(nCode, files)))
      return false;
  }
  if (nCode == WORK_CMD_DWG_CHECK)
    (void)op.CheckDrawings();  // false only without a window, and the palette is there
  else if (nCode == WORK_CMD_BATCH_PLOT)
    (void)op.BatchPlot();  // false only without a window, and the palette is there
  else if (nCode == WORK_CMD_EDIT_TQ)
    (void)op.EditTitleBlocks();  // false only without a window, and the palette is there
  return true;
}

bool OpenFileInCad(const std::string& strPath, int nFileId, int nPrjId, int nDirId) {
  const CAtelionApp& app = App();
  const int type = TypeOf(strPath);
  if (type == kFileTypeDrawing) {
    if (const win::Hwnd palette = ActivateCadCommandWindow(); palette != win::kNoWindow) {
      if (RecordCarries(strPath))
        // False only for a text the check refused.
        (void)ToWindow(palette).OpenDwg(strPath, nFileId, nPrjId, nDirId);
      return true;
    }
    const std::string cadPath = app.Session().m_strCurCADPath;
    if (!IsPresent(cadPath)) {
      AskForSetting(kAutoCadPromptText);
      return false;
    }
    ShowWriteFailure(WriteDwgGetMsgIni(strPath, nFileId, nPrjId, nDirId));
    return ShellOpen(cadPath, Quoted(strPath));
  }
  if (type == kFileTypeRevit)
    return ToRevit(strPath, [&](win::Hwnd revit) {
      if (RecordCarries(strPath))
        // False only for a text the check refused.
        (void)ToWindow(revit).OpenDwg(strPath, nFileId, nPrjId, nDirId);
    });
  return ShellOpen(strPath);
}

bool OpenCurrentFile(int nMode) {
  const CAtelionApp& app = App();
  const std::string& path = app.m_strRequestUrl;
  const int type = TypeOf(path);
  if (type == kFileTypeDrawing) {
    if (const win::Hwnd palette = ActivateCadCommandWindow(); palette != win::kNoWindow) {
      SendCurrentFile(palette, nMode,
                      ViewText(!app.m_strCurLayout->empty() || !app.m_strCurExtent->empty()));
      return true;
    }
    const std::string cadPath = app.Session().m_strCurCADPath;
    if (!IsPresent(cadPath)) {
      AskForSetting(kAutoCadPromptText);
      return false;
    }
    ShowWriteFailure(
        WriteDwgGetMsgIni(path, app.m_nCurFileId, app.m_nCurPrjId, app.m_nCurSpecialId));
    return ShellOpen(cadPath, Quoted(path));
  }
  if (type == kFileTypeRevit)
    return ToRevit(path, [&](win::Hwnd revit) {
      SendCurrentFile(revit, nMode, ViewText(!app.m_strCurLayout->empty()));
    });
  return ShellOpen(path);
}

bool FtpDownloadFile() {
  const CAtelionApp& app = App();
  CProgressHFDlg dialog(app.m_hMainWnd);
  if (!SetFtpServer(dialog, app.m_strFtpInfo))
    return false;
  return dialog.DownloadFile(app.m_strFtpRemoteFile, app.m_strViewerLocalFile, "") == 1;
}

int OpenInFileViewer() {
  CAtelionApp& app = App();
  std::string target;
  if (app.m_nViewFileType == kViewerLocalFile) {
    target = app.m_strRequestUrl;
  } else {
    const std::filesystem::path folder = platform::fs::temp_folder() / kViewerTempFolder;
    // A folder that cannot be made fails the download, which tells the user.
    (void)platform::fs::ensure_folder(folder);
    CProgressHFDlg dialog(app.m_hMainWnd);
    if (app.m_nViewFileType == kViewerFtpFile) {
      DecodeBase64Text(*app.m_strFtpInfo);
      const std::string local = (folder / app.m_strRequestTitle.get()).string();
      if (LocalName::IsValid(app.m_strRequestTitle.get()) &&
          SetFtpServer(dialog, app.m_strFtpInfo) &&
          dialog.DownloadFile(app.m_strRequestUrl, local, "") == 1)
        target = local;
    } else {
      dialog.SetServer(HttpAddressServer());
      std::string local;
      if (dialog.DownloadUrl(app.m_strRequestUrl, local) == 1)
        target = local;
    }
  }
  if (!target.empty())
    (void)OpenProjectCenterFile(target);  // false only after a question or a box that told why
  return 0;
}

bool OpenProjectCenterFile(const std::string& strPath) {
  const CAtelionApp& app = App();
  const int type = TypeOf(strPath);
  if (type == kFileTypeDrawing) {
    const std::string cadPath = app.Session().m_strCurCADPath;
    if (!IsPresent(cadPath)) {
      AskForSetting(kAutoCadPromptText);
      return false;
    }
    if (const win::Hwnd palette = ActivateCadCommandWindow(); palette != win::kNoWindow) {
      if (RecordCarries(strPath))
        (void)ToWindow(palette).OpenDwg(strPath, -1, -1, -1);  // false only for a refused text
      return true;
    }
    return ShellOpen(cadPath, Quoted(strPath));
  }
  if (type == kFileTypeRevit)
    return ToRevit(strPath, [&](win::Hwnd revit) {
      if (RecordCarries(strPath))
        // False only for a text the check refused.
        (void)ToWindow(revit).OpenDwg(strPath, app.m_nCurFileId, app.m_nCurPrjId,
                                      app.m_nCurSpecialId);
    });
  return ShellOpen(strPath);
}
