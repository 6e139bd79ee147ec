/*
 * Looks up printer and plot-style folders, checks a drawing's version before an insert, saves or
 * zooms the active drawing and reads a file path off the clipboard. Folder lookups read a host
 * environment variable, cut down to its last list element, or the registry. The functions share no
 * state and need no order of calls. Failures come back as false, 0 or an empty string, except that
 * GetFileModifyTime falls back to the current time.
 */
#include "cadplugin/core/drawing/cad_folders.h"

#include <sys/stat.h>

#include <ctime>
#include <memory>

#include "cadplugin/core/dialogs/message_boxes.h"
#include "cadplugin/core/drawing/cad_application.h"
#include "cadplugin/core/drawing/drawing_versions.h"
#include "platform/cad/host/automation.h"
#include "platform/registry/registry.h"
#include "platform/text/encoding.h"
#include "platform/ui/windows/wait_cursor.h"
#include "platform/win/clipboard.h"

namespace automation = platform::cad::automation;
namespace reg = platform::registry;

namespace {

constexpr const char* kAdobePdfKey =
    "SOFTWARE\\Adobe\\Acrobat Distiller\\9.0\\AdobePDFOutputFolder";
// The value's buffer, in bytes.
constexpr std::uint32_t kPdfFolderBytes = 520;
// The caller's buffer for the clipboard's file, in characters.
constexpr size_t kClipboardPathChars = 520;
constexpr const char* kTooNewToReference = "高版本的DWG文件，无法直接引用！";

// Takes what follows the last semicolon: "C:\a;C:\b" gives "C:\b", a value without a semicolon
// comes back whole, and one that ends in a semicolon gives an empty string.
std::string LastElement(const std::string& value) {
  const size_t semicolon = value.rfind(';');
  return semicolon == std::string::npos ? value : value.substr(semicolon + 1);
}

}  // namespace

bool GetPrinterConfigFolder(platform::cad::Host& host, std::filesystem::path* folder) {
  const std::string value = host.get_env("PrinterConfigDir");
  if (value.empty())
    return false;
  *folder = LastElement(value);
  return true;
}

std::string GetPlotStyleFolder(platform::cad::Host& host) {
  return LastElement(host.get_env("PrinterStyleSheetDir"));
}

std::string GetAdobePdfOutputFolder() {
  // Only read, so the key is opened for reading.
  platform::Result<reg::Key> key = reg::open_key(reg::Hive::kCurrentUser, kAdobePdfKey);
  if (!key.ok())
    return {};
  // Two reads in a row: the number found here is itself the name of the value that holds the
  // folder, so 3 leads to the value named "3". Numbers 0 and 1 end the search.
  platform::Result<std::uint32_t> n = key.value().query_dword("");
  if (!n.ok() || n.value() <= 1)
    return {};
  platform::Result<std::string> folder =
      key.value().query_string(std::to_string(n.value()), kPdfFolderBytes);
  return folder.ok() ? folder.value() : std::string();
}

std::string GetFileModifyTime(const std::filesystem::path& file) {
  struct stat status {};
  // stat fails for a missing file, and the current time then stands in, so the caller gets a
  // well-formed date even then.
  const std::time_t seconds =
      ::stat(file.c_str(), &status) == 0 ? status.st_mtime : std::time(nullptr);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

bool CheckDwgVersionForInsert(platform::cad::Host& host, const std::filesystem::path& file) {
  platform::ui::WaitCursor wait;
  if (AcadHasOpenDocument(host) == 0)
    return false;
  if (IsDwgVersionOpenable(file, GetAcadReleaseYear(host)))
    return true;
  ShowAppMsgBox(kTooNewToReference);
  return false;
}

int SaveActiveDwg(platform::cad::Host& host, std::string* reason) {
  // Every error exit goes through here, so `reason` is written only on failure and may be null.
  auto fail = [&](const platform::Error& error) {
    if (reason != nullptr)
      *reason = error.message;
    return 0;
  };
  std::shared_ptr<automation::Application> app = host.application();
  if (!app)
    return fail(platform::Error{automation::kDispException, "no application"});
  app->set_visible(true);
  platform::Result<std::shared_ptr<automation::Document>> active = app->active_document();
  if (!active.ok())
    return fail(active.error());
  if (platform::Result<void> written = active.value()->save(); !written.ok())
    return fail(written.error());
  // A save that reports no error is not yet taken as success: the document's own saved flag
  // decides between 1 and 0.
  platform::Result<bool> saved = active.value()->saved();
  if (!saved.ok())
    return fail(saved.error());
  return saved.value() ? 1 : fail(platform::Error{automation::kDispException, "not saved"});
}

bool AcadZoomExtents(platform::cad::Host& host) {
  std::shared_ptr<automation::Application> app = host.application();
  return app && app->zoom_extents().ok();
}

std::string GetClipboardFile() {
  platform::Result<platform::win::Clipboard> clipboard =
      platform::win::Clipboard::open(platform::win::kNoWindow);
  if (!clipboard.ok())
    return {};
  const std::optional<std::string> block = clipboard.value().get_data(platform::win::CF_HDROP);
  // Only read: a close that fails changes nothing here.
  (void)clipboard.value().close();
  if (!block)
    return {};
  platform::Result<std::vector<std::string>> files = platform::win::drag_query_files(*block);
  if (!files.ok() || files.value().empty())
    return {};
  // The length is counted in code points, not bytes, so the cut never splits a UTF-8 sequence. A
  // path of 600 characters comes back as its first 520.
  const std::u32string first = platform::text::utf8_to_utf32(files.value().front());
  return first.size() > kClipboardPathChars
             ? platform::text::utf32_to_utf8(first.substr(0, kClipboardPathChars))
             : files.value().front();
}
