/*
 * Runs one HTTP download inside a modal dialog and keeps the path of the file it wrote. Opening
 * the dialog sets a timer whose first tick performs the whole transfer within the handler. The
 * transport calls back into OnBlockWritten, which updates the bar and text and dispatches waiting
 * messages, so a click on the stop button can set m_bStop while blocks are still coming. The
 * address and folder must be set before do_modal.
 */
#include "control/download/progress_dlg.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <system_error>

#include "control/module/vistrel_app.h"
#include "platform/text/case.h"
#include "platform/text/encoding.h"
#include "platform/text/format.h"
#include "platform/text/utf8.h"
#include "platform/ui/dialogs/controls_range.h"
#include "platform/ui/dialogs/resources.h"
#include "platform/ui/users/message_box.h"
#include "platform/win/messages.h"
#include "platform/win/windows.h"

namespace control {
namespace {

namespace ui = platform::ui;
namespace win = platform::win;
namespace stdfs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr size_t kErrorCodeChars = 2;
constexpr win::Uint kHidden = win::WS_CHILD;
constexpr win::Uint kShown = win::WS_CHILD | win::WS_VISIBLE;

// The characters and endings that make a name from an address a temporary one.
constexpr std::string_view kUnsafeNameChars = "?|<>\\/:*&";
constexpr std::string_view kScriptEndings[] = {".asp", ".aspx", ".jsp"};

bool IsHttpAddress(std::string_view url) {
  const std::string lower = platform::text::to_lower(url.substr(0, 8));
  return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

// "<folder>/HTTP<hex>.tmp", made empty and exclusively, as the system's temporary names
// are; empty when none could be made.
stdfs::path MakeHttpTempFile(const stdfs::path& folder) {
  std::random_device seed;
  const unsigned start = seed() % 0xFFFF;
  for (int tried = 0; tried < kTempNameTries; ++tried) {
    // start is 0 to 65534 and the result 1 to 65535, wrapping round: with start 65534 the first
    // number is 65535 (HTTPFFFF.tmp) and the second is 1. With kTempNameTries at 65535, each
    // number comes up once before the loop gives up.
    const unsigned number = (start + static_cast<unsigned>(tried)) % 0xFFFF + 1;
    char name[16];
    std::snprintf(name, sizeof name, "HTTP%X.tmp", number);
    const stdfs::path path = folder / name;
    // O_EXCL makes an existing name fail with EEXIST, so two callers cannot both create the same
    // one. The file stays on disk to hold the name.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    // Another error, such as a missing folder, would meet the further names too.
    if (errno != EEXIST)
      return {};
  }
  return {};
}

// The format text with each "%d" taking a 64-bit number (sizes are 64-bit here).
std::string WithLongNumbers(std::string text) {
  // The values are passed as long long, so a plain %d would read the wrong width. The search
  // resumes 4 characters on, past the "%lld" just written: "%d%%" becomes "%lld%%".
  for (size_t at = text.find("%d"); at != std::string::npos; at = text.find("%d", at + 4))
    text.replace(at, 2, "%lld");
  return text;
}

}  // namespace

std::string DownloadFileName(std::string_view url) {
  const size_t cut = url.find_last_of("/\\:");
  std::string name(cut == std::string_view::npos ? url : url.substr(cut + 1));
  // Shortened before the checks, so they judge the name that will be used. An address ending in
  // "/a/Door.DWG" gives "door.dwg"; one ending in "/get?id=1" holds a "?" and gives an empty name.
  name = platform::text::to_lower(platform::text::utf8_prefix(name, kNameMaxChars));
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of(kUnsafeNameChars) != std::string::npos)
    return {};
  for (std::string_view ending : kScriptEndings)
    if (name.find(ending) != std::string::npos)
      return {};
  return name;
}

std::string ErrorPageCode(std::string_view first_block) {
  const std::string_view mark = kErrorPageMark;
  const size_t at = first_block.find(mark);
  if (at == std::string_view::npos)
    return {};
  return std::string(
      platform::text::utf8_prefix(first_block.substr(at + mark.size()), kErrorCodeChars));
}

void RegisterProgressResources() {
  // The dialog is registered last, so finding it means the texts are in place as well.
  if (ui::find_dialog(IDD_PROGRESS))
    return;
  ui::register_string(
      IDS_STOP_QUESTION,
      "确定要中止当前操作吗？\r如果选择是，则将会停止文件传输，可能导致文件不能正常使用。");
  ui::register_string(IDS_OPEN_NETWORK_FILE, "打开网络文件");
  ui::register_string(IDS_CONNECTING, "正在连接[%s]...");
  ui::register_string(IDS_NETWORK, "网络：");
  ui::register_string(IDS_FETCH_FAILED,
                      "获取文件[%s]失败！\r\r解决办法：\r1）请检查是否将当前站点加入信任站点；\r2）"
                      "请检查文件是否存在!");
  ui::register_string(IDS_CREATE_FAILED, "创建文件[%s]失败!");
  ui::register_string(IDS_TRANSFER_BYTES, "文件大小:%dBytes  已完成:%d%%  传输速度: %d KB/秒.");
  ui::register_string(IDS_TRANSFER_KB, "文件大小:%dKB  已完成:%d%%  传输速度: %d KB/秒.");
  ui::register_string(IDS_ERROR_PAGE, "在线转换天正图纸失败，错误代码：%s");
  ui::DialogTemplate dialog;
  dialog.caption = "正在处理文件";
  dialog.style = win::WS_POPUP | win::WS_CAPTION | ui::WS_SYSMENU | ui::DS_MODALFRAME;
  dialog.rect = {0, 0, 248, 46};
  // The three text controls lack WS_VISIBLE. The transfer and address lines are written to them
  // all the same, and DownloadHttpFile compares the last line with the stored text.
  dialog.controls = {
      {"Button", "停止(&S)", IDC_PROGRESS_STOP, kShown | ui::WS_TABSTOP, {190, 15, 50, 14}},
      {"msctls_progress32", "", IDC_PROGRESS_BAR, kShown, {7, 16, 174, 13}},
      {"Static", "", IDC_PROGRESS_TRANSFER, kHidden, {5, 30, 227, 11}},
      {"Static", "", IDC_PROGRESS_SPARE, kHidden, {7, 29, 231, 12}},
      {"Static", "", IDC_PROGRESS_ADDRESS, kHidden, {7, 29, 232, 17}},
  };
  ui::register_dialog(IDD_PROGRESS, std::move(dialog));
}

// The comma expression registers the template before the base class receives its id; the
// constructor's body would run too late.
CProgressDlg::CProgressDlg() : ui::Dialog((RegisterProgressResources(), IDD_PROGRESS)) {
  set_ends_by_itself();
}

CProgressDlg::~CProgressDlg() {
  if (m_nTimer != 0 && hwnd() != win::kNoWindow)
    win::kill_timer(hwnd(), m_nTimer);
}

bool CProgressDlg::on_init_dialog() {
  const bool focus = ui::Dialog::on_init_dialog();
  // Centred on the desktop, on top, in front.
  const win::Rect desktop = win::screen_rect();
  const win::Rect own = win::get_window_rect(hwnd());
  // Half the desktop less half the window: a 1920 wide desktop and a 400 wide dialog give 960 -
  // 200 = 760.
  const int left = (desktop.left + desktop.right) / 2 - own.width() / 2;
  const int top = (desktop.top + desktop.bottom) / 2 - own.height() / 2;
  win::set_window_pos(hwnd(), win::HWND_TOP, {left, top, left + own.width(), top + own.height()},
                      win::SWP_NOSIZE);
  win::set_foreground_window(hwnd());
  set_text(ui::load_string(IDS_OPEN_NETWORK_FILE));
  // DownloadHttpFile does not return until the transfer is over, so calling it here would hold up
  // the dialog's start; the timer lets the modal loop begin first.
  m_nTimer = win::set_timer(hwnd(), kTransferTimer, kTransferDelayMs);
  return focus;
}

void CProgressDlg::on_timer(win::Uint id) {
  if (m_nTimer != 0 && id == m_nTimer) {
    // Stopped and cleared before the download: the transfer dispatches messages itself, and a
    // further tick would start a second download inside the first.
    win::kill_timer(hwnd(), id);
    m_nTimer = 0;
    if (m_nMode == 0)
      DownloadHttpFile();
    return;
  }
  ui::Dialog::on_timer(id);
}

bool CProgressDlg::on_command(int id, int notice) {
  if (id != IDC_PROGRESS_STOP || notice != ui::BN_CLICKED)
    return ui::Dialog::on_command(id, notice);
  OnStop();
  return true;
}

void CProgressDlg::on_cancel() {
  // Escape and the close box ask as the stop button does.
  OnStop();
}

void CProgressDlg::OnStop() {
  if (ended())
    return;
  if (ShowControlMsgBox(ui::load_string(IDS_STOP_QUESTION), ui::MB_YESNO | ui::MB_ICONQUESTION) ==
      ui::IDYES) {
    // Ending the dialog does not break off a transfer running further up the call stack. The
    // transport learns of the stop from this flag through IsStopped.
    m_bStop = true;
    end_dialog(ui::IDCANCEL);
  }
}

void CProgressDlg::DispatchWaitingMessages() {
  win::Msg msg;
  while (win::peek_message(&msg, win::PM_REMOVE)) {
    if (msg.message == win::WM_QUIT) {
      // Taken, the quit would be lost: the program would never end.
      win::post_quit_message(static_cast<int>(msg.wparam));
      // The flag ends the transfer. Returning at once matters too: another peek would take the
      // quit just posted and post it again without end.
      m_bStop = true;
      return;
    }
    win::translate_message(msg);
    win::dispatch_message(msg);
  }
}

void CProgressDlg::Fail(const std::string& text) {
  m_bStop = true;
  if (!m_madeTempFile.empty()) {
    std::error_code ec;
    stdfs::remove(m_madeTempFile, ec);
    m_madeTempFile.clear();
  }
  ShowControlError(text);
  end_dialog(ui::IDCANCEL);
}

std::string CProgressDlg::TransferLine(std::int64_t done, std::int64_t size, std::time_t start,
                                       std::time_t now) const {
  // size is the divisor and must be above 0. 512000 of 1024000 bytes gives 50.
  const auto percent =
      static_cast<long long>(static_cast<double>(done) / static_cast<double>(size) * 100);
  const std::int64_t elapsed = static_cast<std::int64_t>(now - start);
  // Time counts in whole seconds, so during the first one the speed shows as 0 and nothing is
  // divided by zero. 3145728 bytes in 2 seconds give 3072 / 2 = 1536 KB per second.
  const std::int64_t speed = elapsed > 0 ? (done / 1024) / elapsed : 0;
  if (size >= 1024)
    return platform::text::format(WithLongNumbers(ui::load_string(IDS_TRANSFER_KB)).c_str(),
                                  static_cast<long long>(size / 1024), percent,
                                  static_cast<long long>(speed));
  return platform::text::format(WithLongNumbers(ui::load_string(IDS_TRANSFER_BYTES)).c_str(),
                                static_cast<long long>(size), percent,
                                static_cast<long long>(speed));
}

void CProgressDlg::ShowTransferLine(const std::string& line) {
  if (ui::Control* control = item(IDC_PROGRESS_TRANSFER))
    control->invalidate();
  set_item_text(IDC_PROGRESS_TRANSFER, line);
}

void CProgressDlg::DownloadHttpFile() {
  const size_t slash = m_strUrl.rfind('/');
  const std::string last = slash == std::string::npos ? m_strUrl : m_strUrl.substr(slash + 1);
  set_item_text(IDC_PROGRESS_TRANSFER,
                platform::text::format(ui::load_string(IDS_CONNECTING).c_str(), last.c_str()));
  m_bStop = false;
  set_item_text(IDC_PROGRESS_ADDRESS, ui::load_string(IDS_NETWORK) + m_strUrl);
  const std::string fetch_failed =
      platform::text::format(ui::load_string(IDS_FETCH_FAILED).c_str(), m_strUrl.c_str());

  // Only HTTP replies are queried as such; any other address is no file to fetch here.
  if (!IsHttpAddress(m_strUrl)) {
    Fail(fetch_failed);
    return;
  }
  CDownloadTransport transport(CVistrelApp::kAppName);
  if (!transport.Open(m_strUrl)) {
    Fail(fetch_failed);
    return;
  }
  m_nSize = transport.Length();

  const stdfs::path folder = m_strFolder;
  const std::string name = DownloadFileName(m_strUrl);
  if (name.empty()) {
    // Made after Open has succeeded, so a failed connection leaves no temporary file behind.
    m_madeTempFile = MakeHttpTempFile(folder);
    if (m_madeTempFile.empty()) {
      Fail(platform::text::format(ui::load_string(IDS_CREATE_FAILED).c_str(),
                                  (folder / "HTTP").c_str()));
      return;
    }
    // With HTTP1A2B.tmp holding the number, the drawing goes to HTTP1A2B.tmp.dwg.
    m_strResultPath = m_madeTempFile.string() + ".dwg";
  } else {
    m_strResultPath = (folder / name).string();
  }
  m_pBar = item_as<ui::ProgressBar>(IDC_PROGRESS_BAR);
  // The range uses the same unit as set_pos in OnBlockWritten: 1000000 bytes make 10000 positions.
  // Counting in hundreds keeps lengths up to about 214 GB within an int.
  if (m_pBar != nullptr)
    m_pBar->set_range32(0, static_cast<int>(m_nSize / kBarUnitBytes));

  m_nStart = std::time(nullptr);
  m_nBlocks = 0;
  m_bLinePending = false;
  m_nextLineAt = Clock::now();
  const EDownloadEnd end = transport.ReceiveInto(m_strResultPath, *this);
  m_pBar = nullptr;
  switch (end) {
    case EDownloadEnd::kComplete:
      break;
    // No end_dialog here: OnStop has already ended the dialog, or a quit has been posted again for
    // the outer loop.
    case EDownloadEnd::kStopped:
      // The hidden file is gone, and so goes a temporary name made.
      if (!m_madeTempFile.empty()) {
        std::error_code ec;
        stdfs::remove(m_madeTempFile, ec);
      }
      return;
    case EDownloadEnd::kFetchFailed:
    case EDownloadEnd::kNoLogon:  // FTP's steps: never an HTTP transfer's end
    case EDownloadEnd::kRemoteMissing:
      Fail(fetch_failed);  // a body that broke off, stalled or ran past its length
      return;
    case EDownloadEnd::kDiskFull:
      Fail(platform::text::format(kDiskFullFormat,
                                  stdfs::path(m_strResultPath).parent_path().c_str()));
      return;
    case EDownloadEnd::kCreateFailed:
      Fail(platform::text::format(ui::load_string(IDS_CREATE_FAILED).c_str(),
                                  m_strResultPath.c_str()));
      return;
    case EDownloadEnd::kErrorPage:
      Fail(platform::text::format(ui::load_string(IDS_ERROR_PAGE).c_str(),
                                  ErrorPageCode(transport.FirstBlockText()).c_str()));
      return;
  }
  // The interval may have kept the latest line back. It is rebuilt from the saved bytes and time:
  // after 12 blocks it is the line of block 10. The flag stays set once a line was shown, so the
  // comparison avoids writing the same text twice.
  if (m_bLinePending) {
    const std::string line = TransferLine(m_nLineDone, m_nSize, m_nStart, m_nLineTime);
    if (line != item_text(IDC_PROGRESS_TRANSFER))
      ShowTransferLine(line);
  }
  end_dialog(ui::IDOK);
}

void CProgressDlg::OnBlockWritten(std::int64_t done) {
  ++m_nBlocks;
  if (m_pBar != nullptr)
    m_pBar->set_pos(static_cast<int>(done / kBarUnitBytes));
  if (m_nBlocks % kTransferLineBlocks == 0) {
    // The line of this step; its text is made only when it is shown.
    m_nLineDone = done;
    m_nLineTime = std::time(nullptr);
    m_bLinePending = true;
    // A window's text is written to the desktop's window table, which takes far longer
    // than a block: the line is written at most every kTransferLineIntervalMs.
    if (Clock::now() >= m_nextLineAt) {
      ShowTransferLine(TransferLine(done, m_nSize, m_nStart, m_nLineTime));
      m_nextLineAt = Clock::now() + kTransferLineIntervalMs;
    }
  }
  // Comes after the bar and line are up to date: a stop click handled here sets m_bStop, and the
  // handler may already have ended the dialog when this returns.
  DispatchWaitingMessages();
}
}  // namespace control
