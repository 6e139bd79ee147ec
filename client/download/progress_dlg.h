// CProgressDlg: the modal dialog (resource 3218) in which the client downloads one file
// or a list of files from the platform's file store, over FTP (the client's own engine,
// active mode), plain HTTP (platform::net) or object storage (a signed address fetched
// over HTTP), and shows the progress.
//
// The work runs in the dialog's own modal loop: timer 111 starts the first file 500 ms
// after the dialog is up, timer 1 each later one, one file per step; between blocks the
// thread's messages are pumped, so Stop is seen during a transfer, and so is the stop of a
// client that closes (the dialog is one of its running transfers). Every failure is shown
// once and ends the dialog with 2; a finished list ends it with 1.
//
// The user's copy is never lost: HTTP data (CDownloadTransport, the loop the control's
// dialog shares) and FTP data (CFtpDownload) go to a hidden file beside the target that
// takes the target's name only when complete; both report to the dialog as its view. A
// download ends at a stall or a stop, never for its total time.
//
// Thread: the thread that calls the entry operation (the UI thread or the browser's
// renderer thread); everything runs there, in the dialog's modal loop.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "client/download/download_item.h"
#include "client/download/progress_resources.h"
#include "client/transfer/file_server_info.h"
#include "client/transfer/oss_file_info.h"
#include "common/download/download_transport.h"
#include "platform/ui/dialogs/controls_range.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/paint/image.h"

// The timers of the steps: the first file, then each later one.
inline constexpr platform::win::Uint kFirstStepTimer = 111;
inline constexpr platform::win::Uint kNextStepTimer = 1;
inline constexpr platform::win::Uint kStepDelayMs = 500;
// HTTP bodies are read in blocks of this size, with a pump after each.
inline constexpr std::size_t kHttpBlockBytes = kDownloadBlockBytes;
// Bar positions count this many bytes each.
inline constexpr std::int64_t kBarUnitBytes = 100;
// A progress text goes to the status line at most this often, and the latest once more when
// the file ends: each window text is a rewrite of the desktop's window table, and a fast
// transfer reaches its fifty steps per file far quicker than a person reads them. Every
// step's text is taken all the same (StatusTexts).
inline constexpr std::chrono::milliseconds kStatusLineIntervalMs{100};
// The header shows at most this many characters of the file name (its end).
inline constexpr std::size_t kHeaderNameChars = 40;
// The prefix of the temporary files made for downloads without a local path.
inline constexpr const char* kTempFilePrefix = "FILECLIENT";

// What tells the second dialog from the first (progress_hf_dlg.h).
struct ProgressOptions {
  bool bPassiveFtp = false;        // FTP data connections go passive
  bool bReprotectReadOnly = true;  // a read-only copy is read-only again after its download
  bool bObjectStorage = true;      // object-storage files come as signed addresses
};

class CProgressDlg : public platform::ui::Dialog, public CDownloadView {
 public:
  explicit CProgressDlg(platform::win::Hwnd owner = platform::win::kNoWindow,
                        ProgressOptions options = {});
  ~CProgressDlg() override;

  // Must precede DownloadUrl and DownloadFile.
  void SetServer(const FileServerInfo& server);
  // Every record with m_bNeedDownload, all over the first record's server (its server,
  // user and password base64-decoded). 1 when all arrived, else 2 (also for an empty list).
  int DownloadFiles(const std::vector<OSSFileInfo>& files);
  // One address into the temporary product folder; `local` gets the path first.
  int DownloadUrl(const std::string& url, std::string& local);
  // One remote file; an empty `local` makes a temporary file. A non-empty time is set on
  // the downloaded file.
  int DownloadFile(const std::string& remote, const std::string& local,
                   const std::string& modifyTime);

  const ProgressOptions& Options() const { return m_options; }
  // What the dialog showed, for tests and the log: every status text in order, and the
  // upper end of each bar range set.
  const std::vector<std::string>& StatusTexts() const { return m_statusTexts; }
  const std::vector<int>& BarRanges() const { return m_barRanges; }

 protected:
  bool on_init_dialog() override;
  void on_timer(platform::win::Uint id) override;
  bool on_command(int id, int notice) override;
  void on_cancel() override;
  void on_paint(platform::ui::Canvas& canvas) override;
  // kStopTransferMessage (client/app/running_transfers.h): the client closes, and the
  // transfer stops as Stop answered with Yes does.
  platform::win::LResult window_proc(platform::win::Uint message, platform::win::WParam wparam,
                                     platform::win::LParam lparam) override;

  // The text of an HTTP address that gave no length (668 with the address).
  virtual std::string NoLengthText(const std::string& url) const;

  // Both transports' view: the bar after every block, the status text every step blocks
  // (its line at most every kStatusLineIntervalMs), the pump; a stop ends the download.
  void OnBlockWritten(std::int64_t done) override;
  bool IsStopped() const override { return m_bStopped; }

 private:
  // One step: the current file by transfer type; a type the dialog does not carry ends
  // it at once with kUnknownTransferFormat, before anything is touched.
  void TransferFile();
  bool CarriesTransferType(int type) const;
  void DownloadHttpFile(const std::string& url, const std::string& local);
  void DownloadFtpFile(const std::string& remote, std::string local);
  // The FTP steps up to the file's end; the box's text when one failed and a box is due.
  std::optional<std::string> FetchOverFtp(const std::string& remote, const std::string& local);
  void DrawHeader(platform::ui::Canvas& canvas, const platform::win::Rect& rect);

  int RunModal();
  // The list of a run, the header's caption and the name it shows until the first step.
  void SetItems(std::vector<DownloadItem> items, const std::string& caption,
                const std::string& headerName);
  void SetStatus(const std::string& text);
  // A step's progress text: shown now, or once kStatusLineIntervalMs have passed since the
  // last text shown (ShowPendingStatus).
  void SetProgressStatus(const std::string& text);
  void ShowStatusLine(const std::string& text);
  void ShowPendingStatus();
  void SetBarRange(std::int64_t bytes);
  void SetBarPos(std::int64_t pos);
  // The transfer of `length` bytes begins: the bar's range and how often the text changes.
  void BeginBody(std::int64_t length);
  std::string ProgressText(std::int64_t done, std::int64_t total) const;
  // Shows `text` in a box with the application's title and ends the dialog with 2.
  void Fail(const std::string& text);
  // After a file: the next step, or the end of the dialog.
  void FileDone();
  std::string TempFileWithExtension(const std::string& extension) const;
  std::string LoadFormat(int id, const std::string& value) const;

  const ProgressOptions m_options;
  platform::ui::Image m_imgHeader;
  std::string m_strCaption = kCaptionDownload;
  std::vector<DownloadItem> m_items;
  int m_nCurrent = 0;
  // The current file: the header's name and the time its copy gets.
  std::string m_bstrHeaderName;
  std::string m_strModifyTime;
  FileServerInfo m_server;
  platform::win::Uint m_nTimer = 0;
  // The body being received: its length, every how many blocks the text changes and how
  // many are left to the next change; the bar, looked up once because it is set after
  // every block.
  std::int64_t m_nBodyLength = 0;
  std::int64_t m_nBodyStep = 10;
  std::int64_t m_nBlocksToStep = 10;
  platform::ui::ProgressBar* m_pBar = nullptr;
  // When the status line may show the next progress text; whether the latest waits for it.
  std::chrono::steady_clock::time_point m_nextStatusAt;
  bool m_bStatusPending = false;
  bool m_bStopped = false;
  // The user answered Stop with Yes: the ending needs no second box.
  bool m_bStoppedByUser = false;
  std::vector<std::string> m_statusTexts;
  std::vector<int> m_barRanges;
};

// The local path DownloadUrl gives an address: the name after the last "/" (or after
// the last "=" when the name holds one, with "%u" escapes decoded) in `folder`; nullopt
// when a "FILECLIENT" temporary file is to be made instead (the name holds "?" or "&"
// without "=", or is ".", "..", or still holds "/" or "\"). Any other name Windows could
// not hold (a quote, a colon) stays and fails the download as a file that cannot be made.
std::optional<std::string> UrlLocalName(const std::string& url);

// The extension a temporary file for `remote` gets: the text from its last "."; none
// when there is no "." or the text holds a separator (an address's host, "a.b/c").
std::string RemoteExtension(const std::string& remote);

// The temporary product folder: the system temporary folder + "Atelion/" (made).
std::string TempProductFolder();
