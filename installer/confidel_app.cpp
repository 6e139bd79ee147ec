#include "installer/confidel_app.h"

#include <unistd.h>

#include <cstdio>
#include <optional>
#include <system_error>

#include "installer/addin_identity.h"
#include "installer/confidel_dlg.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/folders.h"
#include "platform/fs/whole_file.h"
#include "platform/text/markup.h"

namespace fs = std::filesystem;

namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// One template; {BIMPATH} is the add-in library's path. Line 1 is a declaration strict
// XML readers accept: "utf - 8" would make them refuse the whole manifest.
constexpr char kManifestTemplate[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<RevitAddIns>\r\n"
    "<AddIn Type = \"Application\">\r\n"
    "<Name>Merovel</Name>\r\n"
    "<Assembly>{BIMPATH}</Assembly>\r\n"
    " <ClientId>{CLIENTID}</ClientId>\r\n"
    "<FullClassName>Quillon.Quillbar</FullClassName>\r\n"
    "<VendorId>ADSK</VendorId>\r\n"
    " <VendorDescription>Tessalane科技, {WEBHOST}</VendorDescription>\r\n"
    "</AddIn>\r\n"
    "</RevitAddIns>\r\n";

void ReplaceAll(std::string& text, std::string_view what, const std::string& with) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

// The first of the add-ins root and the folders that lead to it from the application-data
// folder that is a link, or nothing: a link may lead to folders that are not Revit's.
std::optional<fs::path> LinkOnTheWay(const fs::path& common, const fs::path& root) {
  fs::path folder = common;
  for (const fs::path& part : root.lexically_relative(common)) {
    folder /= part;
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(folder, ec)))
      return folder;
  }
  return std::nullopt;
}

// Every version folder directly under the add-ins root; plain files are passed over, and
// so are links, which may lead out of the root to folders that are not Revit's (a folder
// they lead to inside it is visited by its own name). A root that is a link, or that holds
// no version folder, is told on standard error; the walk is otherwise silent.
template <class Visit>
void ForEachVersionFolder(Visit visit) {
  const fs::path common = platform::fs::common_app_data_folder();
  if (common.empty()) {
    std::fprintf(stderr,
                 "confidel: no Revit version folder: the all-users application-data "
                 "folder is not known\n");
    return;
  }
  const fs::path root = GetRevitAddinsRoot();
  if (const std::optional<fs::path> link = LinkOnTheWay(common, root)) {
    std::fprintf(stderr, "confidel: %s is a link; nothing is written or deleted through it\n",
                 link->c_str());
    return;
  }
  int visited = 0;
  std::error_code ec;
  for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code kind_error;
    if (fs::is_directory(it->symlink_status(kind_error))) {
      visit(it->path());
      ++visited;
    }
  }
  if (visited == 0)
    std::fprintf(stderr, "confidel: no Revit version folder found in %s\n", root.c_str());
}

}  // namespace

fs::path GetRevitAddinsRoot() {
  const fs::path common = platform::fs::common_app_data_folder();
  if (common.empty())
    return {};
  return common / "Autodesk" / "Revit" / "Addins";
}

std::string RevitAddinManifest(const std::string& libraryPath) {
  std::string text = kManifestTemplate;
  ReplaceAll(text, "{CLIENTID}", kAddinClientId);
  ReplaceAll(text, "{WEBHOST}", kMakersWebHost);
  ReplaceAll(text, "{BIMPATH}",
             platform::text::escape_markup(libraryPath, platform::text::MarkupQuotes::kKeep));
  return kByteOrderMark + text;
}

void RemoveAddinManifest(const fs::path& folder) {
  const fs::path manifest = folder / kAddinManifestName;
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(manifest, ec)))
    return;  // a folder or anything else of that name is not ours
  // Nothing to tell anyone: a manifest that stays is what a failed delete leaves.
  (void)platform::fs::delete_file(manifest);
}

fs::path CConfidelApp::GetExeFolder() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : self.parent_path();
}

void CConfidelApp::WriteAddinManifest(const fs::path& folder) {
  const std::string bytes = RevitAddinManifest((GetExeFolder() / kAddinLibraryName).string());
  // A folder that cannot take the manifest is skipped, as the walk is silent.
  (void)platform::fs::write_whole_file_atomically(folder / kAddinManifestName, bytes);
}

void CConfidelApp::InstallAddin() {
  ForEachVersionFolder([](const fs::path& folder) { WriteAddinManifest(folder); });
}

void CConfidelApp::UninstallAddin() {
  ForEachVersionFolder([](const fs::path& folder) { RemoveAddinManifest(folder); });
}

bool CConfidelApp::InitInstance(std::string_view commandLine) {
  if (commandLine == "/install") {
    InstallAddin();
  } else if (commandLine == "/uninstall") {
    UninstallAddin();
  } else {
    CConfidelDlg dlg;
    (void)dlg.do_modal();  // the settings dialog's answer changes nothing
  }
  return false;
}
