#include "cadplugin/core/palette/editor_reactor.h"

#include <filesystem>
#include <system_error>

#include "cadplugin/core/base/module_state.h"
#include "cadplugin/core/base/plugin_folders.h"
#include "cadplugin/core/drawing/cad_application.h"
#include "cadplugin/core/drawing/xref_info.h"
#include "cadplugin/core/palette/client_notices.h"
#include "common/handoff/codes.h"
#include "common/handoff/file_names.h"
#include "platform/cad/host/documents.h"
#include "platform/profile/profile.h"
#include "platform/profile/profile_document.h"
#include "platform/text/case.h"

namespace cad = platform::cad;
namespace profile = platform::profile;

namespace {

constexpr const char* kCloseCommand = "CLOSE";

// The old file goes first, then the new one is written whole.
platform::Result<void> ReplaceHandoffFile(const std::filesystem::path& file,
                                          const profile::ProfileDocument& ini) {
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  return profile::write_profile(file, ini);
}

// A report that cannot be written is missing for the client, which has nothing to read
// then; its notice goes all the same, and the person learns why on the command line.
void TellUnwritten(cad::Host& host, const platform::Result<void>& written) {
  if (!written.ok())
    host.print("\n==错误：写入文件失败：" + written.error().message + "\n");
}

}  // namespace

platform::Result<void> WriteXrefReport(const std::filesystem::path& folder,
                                       std::string_view dwgFile, const CXrefInfo& info) {
  profile::ProfileDocument ini;
  // A key the profile functions refuse (a name with a line break) is left out, as
  // WritePrivateProfileString leaves it out.
  (void)ini.write_string(kCmdDataSection, "DwgFile", dwgFile);
  (void)ini.write_string(kCmdDataSection, "XrefCount", std::to_string(info.size()));
  for (size_t i = 0; i < info.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    // As above: a refused key is left out.
    (void)ini.write_string(kCmdDataSection, "XRI" + n, std::to_string(info.ids[i]));
    (void)ini.write_string(kCmdDataSection, "XRV" + n, std::to_string(info.versions[i]));
    (void)ini.write_string(kCmdDataSection, "XRN" + n, info.names[i]);
  }
  return ReplaceHandoffFile(folder / kTmpDwgXrefDataIni, ini);
}

platform::Result<void> WriteClosedReport(const std::filesystem::path& folder,
                                         std::string_view dwgFile) {
  profile::ProfileDocument ini;
  // A name the profile functions refuse is left out, as for the references' report.
  (void)ini.write_string(kCmdDataSection, "ClosedDwgFile", dwgFile);
  return ReplaceHandoffFile(folder / kTmpDwgBackDataIni, ini);
}

void ArxDbgEditorReactor2::begin_save(cad::Database& database, std::string_view intended_name) {
  ReportXrefsOnSave(database, intended_name);
}

void ArxDbgEditorReactor2::save_complete(cad::Database&, std::string_view actual_name) {
  m_lastSavedDwg = std::string(actual_name);
}

void ArxDbgEditorReactor2::command_will_start(std::string_view global_name) {
  if (global_name != kCloseCommand)
    return;
  if (cad::Document* working = m_module.host.documents().current())
    m_closingDwg = working->file_name().string();
}

void ArxDbgEditorReactor2::command_ended(std::string_view global_name) {
  if (global_name == kCloseCommand && m_closingDwg == m_lastSavedDwg)
    ReportDwgClosed(m_closingDwg);
}

void ArxDbgEditorReactor2::ReportXrefsOnSave(cad::Database& database, std::string_view fileName) {
  const std::string active = GetActiveDwgPath(m_module.host);
  if (platform::text::to_lower(active) != platform::text::to_lower(fileName))
    return;
  CXrefInfo info;
  if (SyncXrefInfo(database, info) == 0)
    return;
  TellUnwritten(m_module.host, WriteXrefReport(GetAppDataFolder(), fileName, info));
  PostClientMessage(PLUGIN_NOTIFY_XREF_SAVED, 0, false);
}

void ArxDbgEditorReactor2::ReportDwgClosed(const std::string& fileName) {
  if (!IsPlatformPath(fileName, m_module.client.WorkPath))
    return;
  m_module.lastCommand.ResetAfterClose();
  m_module.openedFiles.UnregisterOpenedFile(fileName);
  TellUnwritten(m_module.host, WriteClosedReport(GetAppDataFolder(), fileName));
  PostClientMessage(PLUGIN_NOTIFY_DWG_CLOSED, 0, false);
}
