// CDlgSync: the modal dialog "文件上传同步" (resource 174) through which every upload of
// the client goes. It shows the queue in the upload grid, asks the platform's engine
// service for each file's status ("GetFileStatus"), lets the user choose overwrite or a
// new version where the server allows it, uploads each file over FTP or object storage
// (sync_transport.h), registers it ("SynFileInfo") and reports per row; after a complete
// run it can post drawing records ("SynDwgInfo").
//
// The work advances on three one-shot timers (101 fill, 102 ask, 103 run) and pumps the
// thread's messages between requests, rows and blocks, so the buttons, the folder
// watcher's 2217 and the rest of the program are served meanwhile; running and cancel
// are the only coordination. The web-API requests pump the thread too while they wait, so
// 关闭 (before the run) and 取消同步 (during it) end a request the platform is slow to
// answer. Every failure ends only its row, in red. A client that
// closes stops it (client/app/running_transfers.h) as its cancel does, except that an FTP
// file being sent is aborted, not sent to its end; the dialog ends once the run has
// stopped.
//
// Thread: the thread that calls Run (the UI thread or the browser's renderer thread).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <json/json.h>

#include "client/handoff/pumping_web_call.h"
#include "client/upload/sync_resources.h"
#include "client/upload/sync_transport.h"
#include "client/upload/upload_grid.h"
#include "platform/fs/file_info.h"
#include "platform/ui/dialogs/dialog.h"

// The one-shot steps and their delay.
inline constexpr platform::win::Uint kFillQueueTimer = 101;
inline constexpr platform::win::Uint kQueryStatusTimer = 102;
inline constexpr platform::win::Uint kRunSyncTimer = 103;
inline constexpr platform::win::Uint kSyncStepDelayMs = 500;

// Button 1's texts.
inline constexpr const char* kStartText = "开始同步";
inline constexpr const char* kCancelText = "取消同步";
inline constexpr const char* kPostingText = "正在同步";
inline constexpr const char* kDoneText = "同步完成";

// The file's size in bytes, 64-bit; 0 when it has no status.
std::int64_t LocalFileSize64(const std::string& path);

// One file of the queue: its copy, its remote path, its folder id and version, whether it is
// registered on the server already (1) and its reference text. A copy that is "" is left out.
struct SyncQueueItem {
  std::string strLocal;
  std::string strRemote;
  std::uint32_t nDirId = 0;
  std::uint32_t nVersion = 0;
  std::uint32_t nRegister = 0;
  std::string strXref;
};

class CDlgSync : public platform::ui::Dialog {
 public:
  explicit CDlgSync(platform::win::Hwnd owner = platform::win::kNoWindow);
  ~CDlgSync() override;

  // The run's file server (transfer type 2 object storage, else FTP; its engine-service
  // address and server id go to the platform), the project id, and a further value that
  // nothing reads.
  void SetServer(const FileServerInfo& server, int projectId, int further);
  // The queue and the file-attribute id; 1 when the dialog was closed after every file was
  // synchronised, else 2. For object storage the HTTP layer is started around the dialog
  // ("初始化网络失败！" and 2 when it cannot start).
  int Run(std::vector<SyncQueueItem> items, int fileAttrId);
  // The same, the queue given as parallel lists of one length (the file call's form).
  int Run(const std::vector<std::string>& localPaths, const std::vector<std::string>& remotePaths,
          const std::vector<std::uint32_t>& dirIds, const std::vector<std::uint32_t>& versions,
          const std::vector<std::uint32_t>& registerFlags,
          const std::vector<std::string>& xrefTexts, int fileAttrId);

  // Drawing records to post to "SynDwgInfo" after a complete run; not owned, must
  // outlive Run.
  const std::vector<Json::Value>* m_pDwgInfoList = nullptr;

  // What each file synchronised in this dialog was when its upload began (size,
  // last-write time, file id), by local path: a copy found otherwise afterwards changed
  // after the bytes that went up.
  const std::map<std::string, platform::fs::FileStamp>& UploadedStamps() const {
    return m_uploadedStamps;
  }

  // For tests and the log.
  CUpLoadTreeCtrl& Grid() { return m_grid; }
  bool IsRunning() const { return m_bRunning; }
  bool IsAllDone() const { return m_bAllDone; }

 protected:
  bool on_init_dialog() override;
  void on_timer(platform::win::Uint id) override;
  void on_ok() override;
  void on_cancel() override;
  bool on_command(int id, int notice) override;
  platform::win::LResult window_proc(platform::win::Uint message, platform::win::WParam wparam,
                                     platform::win::LParam lparam) override;

  // Keeps the dialog served between parts and blocks of an upload; tests act here as a
  // person would during a transfer.
  virtual void Pump();

  void FillQueue();
  // The steps; tests add what a person does after them.
  virtual void QueryFileStatus();
  virtual void RunSync();
  bool RegisterFile(UploadItem& item, std::string& error);
  // Posts every drawing record; false when one was refused, each refusal told
  // (TellRecordRefused).
  bool PostDwgInfo();
  // A refused record's text, in red, in the rows of the PDFs its frames name; in a box
  // when it names none.
  void TellRecordRefused(const Json::Value& record, const std::string& message);
  void OnStartOrCancel();
  void OnClose();
  void OnClearQueue();
  void OnAllOverwrite();
  void OnAllNewVersion();
  void OnSyncFileChanged();
  void OnDestroy();
  // kStopTransferMessage: a run stops as its cancel stops it, the FTP file being sent
  // aborted; the dialog ends with it.
  void OnStopTransfer();
  void EndIfStopped();

 private:
  // The transport, pumping through the dialog.
  class CDialogTransport final : public CSyncTransport {
   public:
    explicit CDialogTransport(CDlgSync& dialog) : m_dialog(dialog) {}

   protected:
    void Pump() override { m_dialog.Pump(); }

   private:
    CDlgSync& m_dialog;
  };

  std::vector<CUpLoadGridRow*> Rows() const;
  void EnableQueueButtons(bool enable);
  void SetBarPos(int pos);
  // One row's status reply; false when asking must stop.
  bool ShowFileStatus(CUpLoadGridRow& row, const std::string& reply, EWebCallFailure failure,
                      bool& waiting);
  // The operation, its colours and whether it may change, for a ServerFileStatus value.
  void ShowServerStatus(CUpLoadGridRow& row, int status, const std::string& errorMsg,
                        bool& waiting);
  void SetAllOperations(const char* operation, bool overwrite);

  int m_nProjectId = 0;
  int m_nFurther = 0;

  std::vector<SyncQueueItem> m_items;
  int m_nFileAttrId = 0;

  bool m_bAllDone = false;
  bool m_bRunning = false;
  bool m_bEndWhenStopped = false;  // the client closes: the dialog ends after the run
  std::string m_strUploadingPath;  // the file being uploaded, for 2217
  std::map<std::string, platform::fs::FileStamp> m_uploadedStamps;
  CPumpingWebCall m_webCall;  // the requests of the status query and the registrations
  CUpLoadTreeCtrl m_grid;
  CDialogTransport m_transport{*this};
};
