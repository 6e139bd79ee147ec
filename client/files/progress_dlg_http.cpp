// The HTTP transport of the download dialog: plain addresses and signed object addresses.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "client/app/atelion_app.h"
#include "client/docservices/pump_messages.h"
#include "client/files/progress_dlg.h"
#include "client/sysutil/local_name.h"
#include "client/sysutil/system_utils.h"
#include "platform/fs/file.h"
#include "platform/fs/pending_file.h"
#include "platform/net/session.h"
#include "platform/text/encoding.h"
#include "platform/text/format.h"
#include "platform/text/utf8.h"
#include "platform/ui/dialogs/resources.h"

namespace ui = platform::ui;
namespace stdfs = std::filesystem;

namespace {

// The hidden file gathers this much before each write.
constexpr std::size_t kHttpWriteBufferBytes = 256 * 1024;

// The error pages some file servers answer with status 200.
constexpr std::string_view kSharePointErrorMark = "SharePointError";
constexpr std::string_view kErrorMark = "=ERROR";
// How much of an "=ERROR" page the message names.
constexpr size_t kErrorPageNameChars = 8;

std::int64_t ContentLength(const platform::net::Response& response) {
  std::string text = response.header("Content-Length").value_or("0");
  return std::strtoll(text.c_str(), nullptr, 10);
}

// Update steps: the status text changes about fifty times per file, or fewer.
std::int64_t HttpUpdateStep(std::int64_t length) {
  if (length < 1024)
    return 10;
  if (length < 1048576)
    return 50;
  return length / 1024 / 50;
}

}  // namespace

void CProgressDlg::DownloadHttpFile(const std::string& url) {
  m_bstrHeaderName = url;
  m_strSource = url;
  platform::net::SessionOptions options = platform::net::default_session_options();
  options.agent = TheApp().m_strAppName;
  platform::net::Session session(options);
  platform::Result<platform::net::Response> opened = session.open_url(url);
  // An error status is no file: saving a 404 page as the file would be no success.
  if (!opened.ok() || opened.value().status() < 200 || opened.value().status() > 299) {
    Fail(NoLengthText(url));
    return;
  }
  platform::net::Response& response = opened.value();
  const std::int64_t length = ContentLength(response);
  if (length <= 0) {
    Fail(NoLengthText(url));
    return;
  }
  std::string target = m_strLocalFile.empty() ? TempFileWithExtension(".dwg") : m_strLocalFile;
  m_strTarget = target;
  std::error_code ec;
  // A folder is no file to write, nor is a name Windows could not hold (an address may
  // name one).
  if (target.empty() || target.back() == '/' || stdfs::is_directory(target, ec) ||
      !LocalName::IsValid(stdfs::path(target).filename().string())) {
    Fail(LoadFormat(IDS_CREATE_FAILED, target));
    return;
  }
  SetBarPos(0);
  SetBarRange(length);
  PumpMessages();
  if (ended())
    return;

  // A copy another program holds open without write sharing (a drawing open in CAD)
  // is not replaced behind its back.
  if (stdfs::exists(target, ec) &&
      !platform::fs::open_file(target, platform::fs::GENERIC_WRITE, platform::fs::kShareAll,
                               platform::fs::Disposition::kOpenExisting)
           .ok()) {
    Fail(LoadFormat(IDS_CREATE_FAILED, target));
    return;
  }
  // The data goes to a hidden file beside the target, which takes the target's name only
  // when it is whole: a stop or a failure leaves the user's copy as it was.
  platform::fs::PendingFileOptions pendingOptions;
  pendingOptions.write_buffer_bytes = kHttpWriteBufferBytes;
  platform::Result<platform::fs::PendingFile> pending =
      platform::fs::PendingFile::create_beside(target, pendingOptions);
  if (!pending.ok()) {
    Fail(LoadFormat(IDS_CREATE_FAILED, target));
    return;
  }
  const std::int64_t step = HttpUpdateStep(length);
  std::int64_t total = 0;
  std::int64_t blocks = 0;
  char block[kHttpBlockBytes];
  for (;;) {
    platform::Result<size_t> read = response.read(block, sizeof block);
    if (!read.ok()) {
      Fail(NoLengthText(url));  // a body that broke off is no file either
      return;
    }
    const size_t count = read.value();
    if (count == 0)
      break;
    if (blocks == 0) {
      const std::string_view first(block, count);
      const bool errorMark = first.find(kErrorMark) != std::string_view::npos;
      if (errorMark || first.find(kSharePointErrorMark) != std::string_view::npos) {
        std::string name;
        if (errorMark)
          name = std::string(platform::text::utf8_prefix(platform::text::ansi_to_utf8(first).text,
                                                         kErrorPageNameChars));
        Fail(LoadFormat(IDS_HTTP_ERROR_PAGE, name));
        return;
      }
    }
    total += static_cast<std::int64_t>(count);
    ++blocks;
    SetBarPos(total / kBarUnitBytes);
    if (!pending.value().write(std::string_view(block, count)).ok()) {
      Fail(LoadFormat(IDS_CREATE_FAILED, target));
      return;
    }
    if (blocks % step == 0)
      SetStatus(ProgressText(total, length));
    PumpMessages();
    if (m_bStopped)
      return;  // the hidden file goes with `pending`; the user's copy stays
  }
  if (!pending.value().commit(/*replace=*/true).ok()) {
    Fail(LoadFormat(IDS_CREATE_FAILED, target));
    return;
  }
  if (!m_strModifyTime.empty())
    SetFileTimeFromText(target, m_strModifyTime);
  FileDone();
}
