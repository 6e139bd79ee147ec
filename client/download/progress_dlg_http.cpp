// The HTTP transport of the download dialog, plain addresses and signed object addresses:
// the shared download loop (CDownloadTransport) with the dialog as its view.
#include <filesystem>
#include <string>

#include "client/app/atelion_app.h"
#include "client/download/progress_dlg.h"
#include "client/handoff/pump_messages.h"
#include "client/sysutil/local_name.h"
#include "client/sysutil/system_utils.h"
#include "platform/text/format.h"
#include "platform/text/utf8.h"
#include "platform/ui/dialogs/resources.h"

namespace ui = platform::ui;
namespace stdfs = std::filesystem;

namespace {

// How much of an "=ERROR" page the message names.
constexpr size_t kErrorPageNameChars = 8;

}  // namespace

void CProgressDlg::DownloadHttpFile(const std::string& url, const std::string& local) {
  m_bstrHeaderName = url;
  CDownloadTransport transport(TheApp().m_strAppName);
  if (!transport.Open(url)) {
    Fail(NoLengthText(url));
    return;
  }
  const std::int64_t length = transport.Length();
  const std::string target = local.empty() ? TempFileWithExtension(".dwg") : local;
  std::error_code ec;
  // A folder is no file to write, nor is a name Windows could not hold (an address may
  // name one).
  if (target.empty() || target.back() == '/' || stdfs::is_directory(target, ec) ||
      !LocalName::IsValid(stdfs::path(target).filename().string())) {
    Fail(LoadFormat(IDS_CREATE_FAILED, target));
    return;
  }
  SetBarPos(0);
  BeginBody(length);
  PumpMessages();
  if (ended()) {
    m_pBar = nullptr;
    return;
  }

  const EDownloadEnd end = transport.ReceiveInto(target, *this);
  m_pBar = nullptr;
  switch (end) {
    case EDownloadEnd::kComplete:
      break;
    case EDownloadEnd::kStopped:
      return;  // the dialog has ended; the user's copy stays
    case EDownloadEnd::kFetchFailed:
    case EDownloadEnd::kNoLogon:  // FTP's steps: never an HTTP transfer's end
    case EDownloadEnd::kRemoteMissing:
      Fail(NoLengthText(url));  // a body that broke off or stalled is no file either
      return;
    case EDownloadEnd::kDiskFull:
      Fail(platform::text::format(kDiskFullFormat,
                                  stdfs::path(target).parent_path().string().c_str()));
      return;
    case EDownloadEnd::kCreateFailed:
      Fail(LoadFormat(IDS_CREATE_FAILED, target));
      return;
    case EDownloadEnd::kErrorPage: {
      const std::string& page = transport.FirstBlockText();
      const std::string name =
          page.find(kErrorPageMark) != std::string::npos
              ? std::string(platform::text::utf8_prefix(page, kErrorPageNameChars))
              : std::string();
      Fail(LoadFormat(IDS_HTTP_ERROR_PAGE, name));
      return;
    }
  }
  if (!m_strModifyTime.empty())
    SetFileTimeFromText(target, m_strModifyTime);
  FileDone();
}
