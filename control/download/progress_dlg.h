// CProgressDlg: the small modal dialog (resource 3218) in which the control downloads one
// file from an HTTP or HTTPS address into a folder, with a progress bar and a stop button,
// before the file goes to the host.
//
// The transfer runs in the dialog's timer handler, 500 ms after the dialog is up, on the
// thread that runs the dialog, in blocks of kBlockBytes with the thread's messages
// dispatched after each, so Stop is seen during the transfer. The result is IDOK when the
// whole file was written (GetResultPath names it), else IDCANCEL, after the dialog told the
// user why (or the user stopped).
//
// The transfer is the download loop the client's dialogs share (CDownloadTransport): it
// ends at a stall or a stop, never for its total time. Nothing half-written stays: the data
// goes to a hidden file beside the target that takes the target's name only when the
// whole body has arrived, so a failure or a stop leaves an older file of that name as it
// was; a temporary "HTTP….tmp" name the dialog made is removed again then. A reply that
// is no success (a status other than 2xx), has no length, ends before its length or runs
// past it is a failure, and so is a length the disk cannot hold. Names from the address
// never lead out of the folder.
//
// Thread: the thread that runs it (in the control, the engine's renderer thread).
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/download/download_transport.h"
#include "platform/ui/dialogs/controls_range.h"
#include "platform/ui/dialogs/dialog.h"

namespace control {

inline constexpr int IDD_PROGRESS = 3218;
inline constexpr int IDC_PROGRESS_BAR = 1004;
inline constexpr int IDC_PROGRESS_TRANSFER = 1006;
inline constexpr int IDC_PROGRESS_ADDRESS = 1007;
inline constexpr int IDC_PROGRESS_SPARE = 1008;
inline constexpr int IDC_PROGRESS_STOP = 1009;

inline constexpr int IDS_STOP_QUESTION = 661;
inline constexpr int IDS_OPEN_NETWORK_FILE = 665;
inline constexpr int IDS_CONNECTING = 666;
inline constexpr int IDS_NETWORK = 667;
inline constexpr int IDS_FETCH_FAILED = 668;
inline constexpr int IDS_CREATE_FAILED = 669;
inline constexpr int IDS_TRANSFER_BYTES = 670;
inline constexpr int IDS_TRANSFER_KB = 671;
inline constexpr int IDS_ERROR_PAGE = 691;

// The transfer starts this long after the dialog is up (timer 1, once).
inline constexpr platform::win::Uint kTransferTimer = 1;
inline constexpr platform::win::Uint kTransferDelayMs = 500;
// The reply is read in blocks of this size, with the messages dispatched after each.
inline constexpr std::size_t kBlockBytes = kDownloadBlockBytes;
// Bar positions count this many bytes each.
inline constexpr std::int64_t kBarUnitBytes = 100;
// The transfer line is made every this many blocks, and written to its window at most
// this often (and once more at the end): a window's text goes to the desktop's window
// table, a file rewrite that takes longer than many blocks.
inline constexpr int kTransferLineBlocks = 5;
inline constexpr std::chrono::milliseconds kTransferLineIntervalMs{250};
// The longest file name taken from an address (the rest is cut).
inline constexpr std::size_t kNameMaxChars = 255;
// How many "HTTP<hex>.tmp" names are tried before the dialog gives up.
inline constexpr int kTempNameTries = 65535;

// Registers the dialog and its texts (once).
void RegisterProgressResources();

class CProgressDlg : public platform::ui::Dialog, public CDownloadView {
 public:
  CProgressDlg();
  ~CProgressDlg() override;

  int m_nMode = 0;  // 0: download, the only mode
  std::string m_strUrl;
  std::string m_strFolder;

  const std::string& GetResultPath() const { return m_strResultPath; }

 protected:
  bool on_init_dialog() override;
  void on_timer(platform::win::Uint id) override;
  bool on_command(int id, int notice) override;
  void on_cancel() override;

  virtual void DownloadHttpFile();

  // The transport's view: the bar after every block, the transfer line every
  // kTransferLineBlocks blocks, the waiting messages; a stop ends the download.
  void OnBlockWritten(std::int64_t done) override;
  bool IsStopped() const override { return m_bStop; }

 private:
  // Shows `text` in the module's error box, ends the dialog with IDCANCEL and removes a
  // temporary name the dialog made.
  void Fail(const std::string& text);
  void OnStop();
  void DispatchWaitingMessages();
  void ShowTransferLine(const std::string& line);
  // The line after `done` bytes of `size`, at `now`, of a download started at `start`.
  std::string TransferLine(std::int64_t done, std::int64_t size, std::time_t start,
                           std::time_t now) const;

  std::string m_strResultPath;
  bool m_bStop = false;
  platform::win::Uint m_nTimer = 0;
  std::filesystem::path m_madeTempFile;  // the empty "HTTP….tmp" made for the name
  // The download in progress: its length and start, the blocks so far, the latest
  // transfer line's bytes and time (written or not) and when the next may be written.
  std::int64_t m_nSize = 0;
  std::time_t m_nStart = 0;
  int m_nBlocks = 0;
  bool m_bLinePending = false;
  std::int64_t m_nLineDone = 0;
  std::time_t m_nLineTime = 0;
  std::chrono::steady_clock::time_point m_nextLineAt;
  // The bar while the body comes (ReceiveInto), else null: it is set after every block.
  platform::ui::ProgressBar* m_pBar = nullptr;
};

// The file name a download from `url` gets in its folder: the last segment of the address
// (after its last "/", "\" or ":", the query included, at most kNameMaxChars characters),
// in lower case; empty when the name must be a temporary one instead (it holds one of
// "?|<>\/:*&", ".asp", ".aspx" or ".jsp", or is empty, "." or "..").
std::string DownloadFileName(std::string_view url);
// The code an error page names: the two characters after "=ERROR" ("" without them).
std::string ErrorPageCode(std::string_view first_block);

}  // namespace control
