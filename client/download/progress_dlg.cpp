// The dialog's entry operations, its steps and its painting; the transports are in
// progress_dlg_http.cpp and progress_dlg_ftp.cpp.
#include "client/download/progress_dlg.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <system_error>
#include <utility>

#include "client/app/atelion_app.h"
#include "client/app/running_transfers.h"
#include "client/handoff/pump_messages.h"
#include "client/sysutil/path_parts.h"
#include "client/sysutil/system_utils.h"
#include "client/transfer/oss_calls.h"
#include "platform/fs/attributes.h"
#include "platform/fs/folders.h"
#include "platform/fs/temp_name.h"
#include "platform/objstore/http_io.h"
#include "platform/text/format.h"
#include "platform/text/utf8.h"
#include "platform/ui/dialogs/controls_range.h"
#include "platform/ui/dialogs/resources.h"
#include "platform/ui/paint/visual_manager.h"
#include "platform/ui/users/message_box.h"

namespace ui = platform::ui;
namespace win = platform::win;
namespace objstore = platform::objstore;
namespace stdfs = std::filesystem;

namespace {

// The last `count` characters of a UTF-8 text.
std::string LastChars(const std::string& text, size_t count) {
  // Steps back one character at a time, passing over continuation bytes until a lead byte, so no
  // character is cut in half. For an "a" followed by one three-byte character, a count of 1 moves
  // from 4 to 1 and returns the last three bytes. A text shorter than the count comes back whole.
  size_t at = text.size();
  for (size_t seen = 0; at > 0 && seen < count; ++seen) {
    --at;
    while (at > 0 && platform::text::is_utf8_continuation(static_cast<unsigned char>(text[at])))
      --at;
  }
  return text.substr(at);
}

// Starts the object store's HTTP layer for a run; false (after its box) when it fails.
bool StartObjectStorage() {
  // A caller that gets true owes http_io_deinitialize after its run; one that gets false must not
  // call it.
  if (objstore::http_io_initialize(TheApp().m_strAppName).ok())
    return true;
  ui::app_message_box(kNetworkStartFailed);
  return false;
}

// Blocks between two status texts: about fifty texts per file, fewer for small files.
std::int64_t BodyUpdateStep(std::int64_t length) {
  if (length < 1024)
    return 10;
  if (length < 1048576)
    return 50;
  // From 1048576 bytes up this is at least 20, so no branch returns 0; OnBlockWritten counts down
  // to 0 and would never get there from a step of 0. A length of 10485760 gives a text every 204
  // blocks.
  return length / 51200;
}

}  // namespace

std::string RemoteExtension(const std::string& remote) {
  // A dot before the last separator belongs to a folder: "v1.2/plan" gives an empty text,
  // "v1.2/plan.dwg" gives ".dwg" with its dot.
  size_t dot = remote.rfind('.');
  if (dot == std::string::npos || remote.find_first_of("/\\", dot) != std::string::npos)
    return std::string();
  return remote.substr(dot);
}

std::string TempProductFolder() {
  stdfs::path folder = platform::fs::temp_folder() / "Atelion";
  std::error_code ec;
  // A folder that is there already is no error. A real failure is not told here and shows when a
  // file is made or opened in it.
  stdfs::create_directories(folder, ec);
  return folder.string() + "/";
}

std::optional<std::string> UrlLocalName(const std::string& url) {
  // The name is what follows the last slash, or in a query what follows the last "=":
  // "get?v=1&f=a.exe" gives "a.exe". A query without "=", such as "get?latest", names no file and
  // returns nothing.
  size_t slash = url.rfind('/');
  std::string name = slash == std::string::npos ? url : url.substr(slash + 1);
  if (name.find_first_of("?&=") != std::string::npos) {
    if (name.find('=') == std::string::npos)
      return std::nullopt;
    name = url.substr(url.rfind('=') + 1);
    // Decoded before the test below, so that a separator or ".." produced by the decoding is
    // tested too.
    if (name.find("%u") != std::string::npos)
      UnescapeText(name);
  }
  // A name that could lead out of the temporary folder gets a temporary file instead;
  // an empty name (an address ending in "/") stays the folder, which fails to open.
  if (name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos)
    return std::nullopt;
  return name;
}

// The comma expression registers the resources before the base class is given the template's id;
// in the constructor's body it would come too late.
CProgressDlg::CProgressDlg(win::Hwnd owner, ProgressOptions options)
    : ui::Dialog((RegisterProgressResources(), IDD_PROGRESS), owner), m_options(options) {
  set_ends_by_itself();
}

CProgressDlg::~CProgressDlg() = default;

void CProgressDlg::SetServer(const FileServerInfo& server) {
  m_imgHeader = ui::load_bitmap(IDB_PROGRESS_HEADER);
  m_server = server;
}

void CProgressDlg::SetItems(std::vector<DownloadItem> items, const std::string& caption,
                            const std::string& headerName) {
  m_items = std::move(items);
  m_strCaption = caption;
  // Position and stop flags start afresh, so the same dialog object can run another list.
  m_nCurrent = 0;
  m_bstrHeaderName = headerName;
  m_bStopped = false;
  m_bStoppedByUser = false;
}

int CProgressDlg::RunModal() {
  // 1 means that every item was gone through, 2 that the run was stopped or failed. The download
  // methods also return 2 when nothing could be started.
  return do_modal() == ui::IDOK ? 1 : 2;
}

int CProgressDlg::DownloadFiles(const std::vector<OSSFileInfo>& files) {
  if (files.empty())
    return 2;
  const OSSFileInfo& first = files.front();
  // The first file's server serves the whole list, even when that first file itself needs no
  // download.
  SetServer(DecodedServerOf(first));
  std::vector<DownloadItem> items;
  for (const OSSFileInfo& file : files) {
    if (!file.m_bNeedDownload)
      continue;
    std::string time = file.m_strEditTime;
    // Turns the "T" between day and time into the space that DownloadItem's time format has.
    std::replace(time.begin(), time.end(), 'T', ' ');
    items.push_back({.strRemote = file.m_strRemotePath,
                     .strLocal = file.m_strLocalPath,
                     .strModifyTime = time,
                     .bMakeReadOnly = file.m_strMakeReadOnly == "1"});
  }
  // A list that selects nothing would leave the dialog waiting for a Stop.
  if (items.empty())
    return 2;
  // Both the server's type and the option are needed. The answer is kept, so that the HTTP layer
  // is shut down exactly when it was started.
  const bool objectStorage =
      m_server.nTransferType == kTransferObjectStorage && m_options.bObjectStorage;
  if (objectStorage && !StartObjectStorage())
    return 2;
  SetItems(std::move(items), kCaptionDownload, "");
  int result = RunModal();
  if (objectStorage)
    objstore::http_io_deinitialize();
  return result;
}

int CProgressDlg::DownloadUrl(const std::string& url, std::string& local) {
  const std::string folder = TempProductFolder();
  std::optional<std::string> name = UrlLocalName(url);
  // The caller learns the copy's path through `local`. An address that gives no usable name gets a
  // made-up temporary file instead.
  local = name ? folder + *name : TempFileWithExtension("");
  // No server is set here: TransferFile picks the transport by the type that m_server already
  // holds. The address stands in the header until TransferFile puts the copy's file name there.
  SetItems({{.strRemote = url, .strLocal = local}}, kCaptionUpdate, url);
  return RunModal();
}

int CProgressDlg::DownloadFile(const std::string& remote, const std::string& local,
                               const std::string& modifyTime) {
  // Works with the server from an earlier SetServer, since the arguments name only the file.
  const bool objectStorage =
      m_server.nTransferType == kTransferObjectStorage && m_options.bObjectStorage;
  if (objectStorage && !StartObjectStorage())
    return 2;
  SetItems({{.strRemote = remote,
             .strLocal = local.empty() ? TempFileWithExtension(RemoteExtension(remote)) : local,
             .strModifyTime = modifyTime}},
           kCaptionDownload, remote);
  int result = RunModal();
  if (objectStorage)
    objstore::http_io_deinitialize();
  return result;
}

std::string CProgressDlg::TempFileWithExtension(const std::string& extension) const {
  auto made = platform::fs::make_temp_file(TempProductFolder(), kTempFilePrefix);
  // An empty path tells that no temporary file could be made. TransferFile then skips its
  // read-only test and hands the empty path to the transport.
  if (!made.ok())
    return std::string();
  return made.value().string() + extension;
}

std::string CProgressDlg::LoadFormat(int id, const std::string& value) const {
  return platform::text::format(ui::load_string(id).c_str(), value.c_str());
}

bool CProgressDlg::on_init_dialog() {
  bool focus = ui::Dialog::on_init_dialog();
  // Centred on the desktop, its size kept.
  const win::Rect own = rect();
  const win::Rect screen = win::screen_rect();
  // Half of the spare width goes to the left: a dialog 400 wide on a screen of 1920 starts at 760.
  const int left = screen.left + (screen.width() - own.width()) / 2;
  const int top = screen.top + (screen.height() - own.height()) / 2;
  move({left, top, left + own.width(), top + own.height()});
  win::set_foreground_window(hwnd());
  if (ui::Control* status = item(IDC_PROGRESS_STATUS))
    status->show(true);
  set_text(ui::load_string(IDS_DOWNLOAD_TITLE));
  // The first file waits for a timer because TransferFile runs the whole download before it
  // returns; called from here, it would hold up the dialog's own start.
  m_nTimer = win::set_timer(hwnd(), kFirstStepTimer, kStepDelayMs);
  // Listed for as long as the window exists; WM_DESTROY in window_proc takes the handle out again.
  RunningTransfers().Add(hwnd());
  return focus;
}

win::LResult CProgressDlg::window_proc(win::Uint message, win::WParam wparam, win::LParam lparam) {
  if (message == kStopTransferMessage) {
    // The Stop the user answers with Yes: the engine aborts after its block and the old
    // copy stays; no second box.
    if (!ended()) {
      m_bStopped = true;
      m_bStoppedByUser = true;
      end_dialog(ui::IDCANCEL);
    }
    return 0;
  }
  if (message == win::WM_DESTROY)
    RunningTransfers().Remove(hwnd());
  return ui::Dialog::window_proc(message, wparam, lparam);
}

void CProgressDlg::on_timer(win::Uint id) {
  if (m_nTimer != 0 && id == m_nTimer) {
    win::kill_timer(hwnd(), id);
    // Killed and cleared before the transfer, which pumps messages while it runs: a timer still
    // ticking would start a second TransferFile inside the first.
    m_nTimer = 0;
    TransferFile();
    return;
  }
  ui::Dialog::on_timer(id);
}

bool CProgressDlg::on_command(int id, int notice) {
  if (id != IDC_PROGRESS_STOP || notice != ui::BN_CLICKED)
    return ui::Dialog::on_command(id, notice);
  // A click that comes after the dialog has ended is swallowed, without asking again.
  if (ended())
    return true;
  if (ui::app_message_box(ui::load_string(IDS_STOP_QUESTION), ui::MB_YESNO | ui::MB_ICONQUESTION,
                          hwnd()) == ui::IDYES) {
    // This can run inside PumpMessages with a transfer still on the stack. The flags are set
    // before the dialog ends, so that FileDone, for one, starts no further file.
    m_bStopped = true;
    m_bStoppedByUser = true;
    end_dialog(ui::IDCANCEL);
  }
  return true;
}

// Escape and the close box ask as Stop does: ending the dialog without the stop flag
// would leave the transfer running and let it replace the user's copy afterwards.
void CProgressDlg::on_cancel() {
  on_command(IDC_PROGRESS_STOP, ui::BN_CLICKED);
}

// For the change of a step: shown at once whatever the interval, dropping a progress text that was
// still waiting and starting the interval anew.
void CProgressDlg::SetStatus(const std::string& text) {
  m_statusTexts.push_back(text);
  m_bStatusPending = false;
  m_nextStatusAt = std::chrono::steady_clock::now() + kStatusLineIntervalMs;
  ShowStatusLine(text);
}

void CProgressDlg::SetProgressStatus(const std::string& text) {
  // Every text is recorded, but the line is drawn at most once per interval. One that comes too
  // early is marked as pending, and the next text or ShowPendingStatus overtakes it.
  m_statusTexts.push_back(text);
  const auto now = std::chrono::steady_clock::now();
  if (now < m_nextStatusAt) {
    m_bStatusPending = true;
    return;
  }
  m_bStatusPending = false;
  m_nextStatusAt = now + kStatusLineIntervalMs;
  ShowStatusLine(text);
}

void CProgressDlg::ShowPendingStatus() {
  // Fail and FileDone call this, so the last progress text is seen even when it fell inside the
  // interval. A pending mark implies a recorded text, so back() has one to give.
  if (!m_bStatusPending)
    return;
  m_bStatusPending = false;
  ShowStatusLine(m_statusTexts.back());
}

void CProgressDlg::ShowStatusLine(const std::string& text) {
  set_item_text(IDC_PROGRESS_STATUS, text);
  if (ui::Control* status = item(IDC_PROGRESS_STATUS))
    status->invalidate();
}

void CProgressDlg::SetBarRange(std::int64_t bytes) {
  // The bar counts in units of kBarUnitBytes, because its range is an int and a byte count may not
  // fit. OnBlockWritten has to divide by the same unit.
  const int upper = static_cast<int>(std::min<std::int64_t>(bytes / kBarUnitBytes, INT_MAX));
  m_barRanges.push_back(upper);
  if (auto* bar = item_as<ui::ProgressBar>(IDC_PROGRESS_BAR))
    bar->set_range32(0, upper);
}

// Takes bar units as they are, while OnBlockWritten takes bytes and divides them.
void CProgressDlg::SetBarPos(std::int64_t pos) {
  if (auto* bar = item_as<ui::ProgressBar>(IDC_PROGRESS_BAR))
    bar->set_pos(static_cast<int>(std::clamp<std::int64_t>(pos, 0, INT_MAX)));
}

// Has to come before a body's first OnBlockWritten, which relies on the length, the countdown and
// the bar set here. Looking the bar up once spares a search for each block.
void CProgressDlg::BeginBody(std::int64_t length) {
  SetBarRange(length);
  m_nBodyLength = length;
  m_nBodyStep = BodyUpdateStep(length);
  m_nBlocksToStep = m_nBodyStep;
  m_pBar = item_as<ui::ProgressBar>(IDC_PROGRESS_BAR);
}

void CProgressDlg::OnBlockWritten(std::int64_t done) {
  if (m_pBar != nullptr)
    m_pBar->set_pos(static_cast<int>(std::min<std::int64_t>(done / kBarUnitBytes, INT_MAX)));
  // Counted down: a division per block would cost more than the rest of this view.
  if (--m_nBlocksToStep == 0) {
    m_nBlocksToStep = m_nBodyStep;
    SetProgressStatus(ProgressText(done, m_nBodyLength));
  }
  // Lets a click on Stop and the repaints through between blocks. The dialog may have ended when
  // this returns.
  PumpMessages();
}

std::string CProgressDlg::ProgressText(std::int64_t done, std::int64_t total) const {
  // A total of 0 or less shows 0 percent instead of dividing by it. Both numbers are cut, not
  // rounded: 1536 of 4096 bytes gives 1 KB and 37 percent. Only the megabyte text keeps a
  // fraction, 1.5 for 1572864 bytes.
  const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 0;
  if (done < 1024)
    return platform::text::format(ui::load_string(IDS_PROGRESS_BYTES).c_str(),
                                  static_cast<int>(done), percent);
  if (done < 1048576)
    return platform::text::format(ui::load_string(IDS_PROGRESS_KB).c_str(),
                                  static_cast<int>(done / 1024), percent);
  return platform::text::format(ui::load_string(IDS_PROGRESS_MB).c_str(), done / 1048576.0,
                                percent);
}

void CProgressDlg::Fail(const std::string& text) {
  ShowPendingStatus();
  // Set before the box, which runs a message loop of its own, and before the dialog ends.
  // m_bStoppedByUser is left alone, so a failure can be told from the user's own stop.
  m_bStopped = true;
  ui::app_message_box(text, ui::MB_OK, hwnd());
  end_dialog(ui::IDCANCEL);
}

void CProgressDlg::FileDone() {
  ShowPendingStatus();
  ++m_nCurrent;
  if (m_bStopped)
    return;  // the dialog has ended already
  // The next file starts from a timer and not from a call here, so the current TransferFile can
  // return and set its copy's read-only attribute first.
  if (m_nCurrent < static_cast<int>(m_items.size()))
    m_nTimer = win::set_timer(hwnd(), kNextStepTimer, kStepDelayMs);
  else
    end_dialog(ui::IDOK);
}

void CProgressDlg::TransferFile() {
  const size_t i = static_cast<size_t>(m_nCurrent);
  if (i >= m_items.size())
    return;
  // A reference into the list, which must not be replaced while the transfer runs. It keeps to
  // this file even after FileDone has moved m_nCurrent on.
  const DownloadItem& file = m_items[i];
  if (!CarriesTransferType(m_server.nTransferType)) {
    // Nothing to wait for: no transport takes this kind, so no file can come.
    Fail(platform::text::format(kUnknownTransferFormat, m_server.nTransferType));
    return;
  }
  // Only one leading slash goes: "/a/b.dwg" becomes "a/b.dwg". The plain HTTP branch below uses
  // the address as it was given.
  const std::string remote = !file.strRemote.empty() && file.strRemote[0] == '/'
                                 ? file.strRemote.substr(1)
                                 : file.strRemote;
  const std::string& local = file.strLocal;
  bool protect = file.bMakeReadOnly;
  std::error_code ec;
  if (!local.empty() && stdfs::exists(local, ec) && platform::fs::is_read_only(local)) {
    // A copy that stays read-only refuses the replacement, and the download tells that.
    (void)platform::fs::set_read_only(local, false);
    // An old copy that was read-only passes this on to the new one when the option asks for it,
    // even if the item does not.
    protect = protect || m_options.bReprotectReadOnly;
  }
  m_bstrHeaderName = GetFileNameOfPath(local);
  m_strModifyTime = file.strModifyTime;
  SetStatus(LoadFormat(IDS_CONNECTING, m_server.strServer));
  // Cleared before the messages are pumped; afterwards it would wipe out a stop that arrived
  // during the pumping.
  m_bStopped = false;
  invalidate();
  PumpMessages();
  if (ended())
    return;  // stopped while the status was shown

  if (m_server.nTransferType == kTransferObjectStorage && m_options.bObjectStorage) {
    // The object name goes whole, however long: a cut name would fetch another object.
    const std::string url = SignedObjectGetUrl(m_server, remote);
    if (url.empty())
      Fail(LoadFormat(IDS_HTTP_UNUSABLE, remote));
    else
      DownloadHttpFile(url, local);
  } else if (m_server.nTransferType == kTransferFtp) {
    DownloadFtpFile(remote, local);
  } else {
    // CarriesTransferType has let only three kinds through, so what is left here is plain HTTP.
    DownloadHttpFile(file.strRemote, local);
  }
  if (protect) {
    if (stdfs::exists(local, ec))
      // After a download the copy is this process's own file, whose attribute takes; after
      // a failed one the failure was told and the old copy is what it was.
      (void)platform::fs::set_read_only(local, true);
  }
}

bool CProgressDlg::CarriesTransferType(int type) const {
  // Must agree with the branches in TransferFile: a kind accepted here without a branch of its own
  // there would be fetched as plain HTTP.
  return type == kTransferFtp || type == kTransferHttp ||
         (type == kTransferObjectStorage && m_options.bObjectStorage);
}

void CProgressDlg::on_paint(ui::Canvas& canvas) {
  ui::Dialog::on_paint(canvas);
  // Only SetServer loads the image; without one the header keeps a fixed height.
  const int height = m_imgHeader.empty() ? kProgressHeaderHeightPx : m_imgHeader.height();
  DrawHeader(canvas, win::Rect{0, 0, client_rect().right, height});
}

void CProgressDlg::DrawHeader(ui::Canvas& canvas, const win::Rect& rect) {
  // Filled first, since the image is drawn at its own size and may not cover the whole width.
  canvas.fill_rect(rect, ui::visual_manager().colours().face);
  if (!m_imgHeader.empty())
    canvas.draw_image(m_imgHeader,
                      win::Rect{rect.left, rect.top, rect.left + m_imgHeader.width(),
                                rect.top + m_imgHeader.height()},
                      win::Rect{0, 0, m_imgHeader.width(), m_imgHeader.height()});
  // The position counts from 1: the first of three files passes 1 and 3. Only the end of a long
  // name is shown, which keeps its extension in sight.
  const std::string text = platform::text::format(
      kHeaderFormat, m_strCaption.c_str(), m_nCurrent + 1, static_cast<int>(m_items.size()),
      LastChars(m_bstrHeaderName, kHeaderNameChars).c_str());
  ui::Font previous = canvas.select_font(font());
  ui::Colour colour = canvas.set_text_colour(ui::rgb(255, 255, 255));
  win::Rect inset{rect.left + 10, rect.top, rect.right - 10, rect.bottom};
  // DT_NOPREFIX draws an "&" in a file name as it is, instead of underlining the letter after it.
  canvas.draw_text(text, inset, ui::DT_LEFT | ui::DT_SINGLELINE | ui::DT_VCENTER | ui::DT_NOPREFIX);
  // Colour and font are put back, so whatever is painted next on this canvas finds them as they
  // were.
  canvas.set_text_colour(colour);
  canvas.select_font(previous);
}

std::string CProgressDlg::NoLengthText(const std::string& url) const {
  // The same text that TransferFile shows when no signed address could be made.
  return LoadFormat(IDS_HTTP_UNUSABLE, url);
}
