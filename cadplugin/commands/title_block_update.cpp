#include "cadplugin/commands/title_block_update.h"

#include <cctype>

#include "cadplugin/commands/dlg_tq_info_edit.h"
#include "cadplugin/core/base/listed_counts.h"
#include "cadplugin/core/base/listed_paths.h"
#include "cadplugin/core/base/module_state.h"
#include "cadplugin/core/base/plugin_folders.h"
#include "cadplugin/core/base/text_helpers.h"
#include "cadplugin/core/dialogs/message_boxes.h"
#include "cadplugin/core/dialogs/tool_windows.h"
#include "cadplugin/core/drawing/cad_application.h"
#include "cadplugin/core/drawing/cad_folders.h"
#include "cadplugin/core/drawing/cad_work_operate.h"
#include "cadplugin/core/palette/client_notices.h"
#include "cadplugin/core/palette/project_settings.h"
#include "common/handoff/codes.h"
#include "common/handoff/file_names.h"
#include "platform/cad/db/symbol_tables.h"
#include "platform/cad/entities/block_reference.h"
#include "platform/cad/entities/text_entities.h"
#include "platform/cad/host/documents.h"
#include "platform/profile/profile.h"
#include "platform/text/case.h"

namespace cad = platform::cad;

namespace {

// The size of the buffers the list's count is read with, in characters.
constexpr size_t kListEntryChars = 2048;
constexpr const char* kUnsavedBox =
    "以下图纸更新图签后保存失败，图纸保持打开，修改未丢失，请另行保存：";
constexpr const char* kLeftOpenBox =
    "以下图纸已经打开，图签已更新，图纸保持打开，尚未保存，请检查后自行保存：";

// The first line (up to the first CR), or the whole text.
std::string FirstLine(const std::string& text) {
  return text.substr(0, text.find('\r'));
}

// The text after the first CR and the character that follows it; empty without a CR (or
// when the CR ends the text).
std::string SecondLine(const std::string& text) {
  const size_t cr = text.find('\r');
  return cr == std::string::npos || cr + 2 > text.size() ? std::string() : text.substr(cr + 2);
}

std::string UpperTag(std::string tag) {
  for (char& c : tag)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return tag;
}

// The value an attribute of that tag receives; false when no rule matches.
bool TitleValue(const std::string& tag, const CProjectInfo& labels, const CTitleBlockValues& values,
                std::string* out) {
  if (values.writeUnit && tag == labels.LBConstructionUnit)
    *out = FirstLine(values.unit);
  else if (values.writeUnit && tag == labels.LBConstructionUnit2)
    *out = SecondLine(values.unit);
  else if (values.writeName && tag == labels.LBPMName)
    *out = FirstLine(values.name);
  else if (values.writeName && tag == labels.LBPMName2)
    *out = SecondLine(values.name);
  else if (values.writeCode && labels.LBPMCode.find(tag) != std::string::npos)
    *out = values.code;
  else
    return false;
  return true;
}

cad::Document* FindDocument(cad::Host& host, const std::string& path) {
  for (const auto& document : host.documents().documents()) {
    if (platform::text::equals_ignore_case(document->file_name().string(), path))
      return document.get();
  }
  return nullptr;
}

}  // namespace

void UpdateTitleBlocksInDrawing(cad::Database& db, const CProjectInfo& labels,
                                const CTitleBlockValues& values) {
  cad::SymbolTable* blocks = db.block_table();
  if (blocks == nullptr)
    return;
  for (cad::ObjectId id : blocks->records()) {
    auto* space = db.object_as<cad::BlockTableRecord>(id);
    if (space == nullptr || space->is_erased() || !space->is_layout())
      continue;
    for (cad::ObjectId entity : space->live_entities()) {
      auto* frame = db.object_as<cad::BlockReference>(entity);
      if (frame == nullptr || frame->block_name().find(labels.T0_BlockName) == std::string::npos)
        continue;
      for (cad::Attribute* attribute : frame->attributes()) {
        std::string value;
        if (TitleValue(UpperTag(attribute->tag()), labels, values, &value))
          attribute->set_text_string(value);
      }
    }
  }
}

void UpdateTitleBlocksOfFiles(CAcorelModule& module, const std::vector<std::string>& paths,
                              const CTitleBlockValues& values) {
  cad::Host& host = module.host;
  int updated = 0;
  std::string unsaved;   // a line for each drawing whose save failed
  std::string leftOpen;  // a line for each of the user's open drawings, updated unsaved
  const cad::Document* active = host.documents().active();
  const std::filesystem::path prior = active != nullptr ? active->file_name() : "";
  for (const std::string& path : paths) {
    host.print("\n==信息：正在准备更新[" + path + "]\n");
    // A drawing the user has open keeps its window, and its edits are the user's to save.
    const bool usersOwn = FindDocument(host, path) != nullptr;
    if (ActivateOrOpenDwg(module, path, 0) == 0) {
      host.print("\n打开文件[" + path + "]失败\n");
      continue;
    }
    if (cad::Document* document = FindDocument(host, path)) {
      host.documents().set_current(document);
      document->lock_for_write();
      UpdateTitleBlocksInDrawing(document->database(), module.projectInfo, values);
      document->unlock();
      document->set_modified(true);
      if (usersOwn) {
        host.print("\n==信息：更新[" + path + "]完成，图纸保持打开，尚未保存\n");
        leftOpen += "\n" + path;
        continue;
      }
      std::string reason;
      if (SaveActiveDwg(host, &reason) != 1) {
        host.print("\n==错误：保存[" + path + "]失败\n");
        // Closed, it would take its new title blocks with it.
        unsaved += "\n" + path + "：" + reason;
        continue;
      }
      host.print("\n==信息：更新[" + path + "]完成\n");
      ++updated;
    }
    (void)CloseOpenDwg(module, path);  // saved already: one that will not close stays open
  }
  if (!unsaved.empty() || !leftOpen.empty()) {
    // The drawings left open stay behind the one the person had in front.
    if (cad::Document* front = prior.empty() ? nullptr : host.documents().find(prior))
      host.documents().activate(front);
  }
  if (!unsaved.empty())
    ShowAppMsgBox(kUnsavedBox + unsaved, platform::ui::MB_OK | platform::ui::MB_ICONWARNING);
  if (!leftOpen.empty())
    ShowAppMsgBox(kLeftOpenBox + leftOpen, platform::ui::MB_OK | platform::ui::MB_ICONINFORMATION);
  if (updated > 0) {
    ShowAppMsgBox("更新图签完成！");
    PostClientMessage(PLUGIN_NOTIFY_TQ_UPDATED, 0, false);
  }
  // Nothing follows: a failure is only told.
  (void)EnsureDocumentOrSay(host);
}

namespace {

// The drawings of the list, in order; an empty entry names no drawing (an untitled one
// would match it and be closed unsaved), and one too long to be read whole is told and
// left out. *count is the list's FileCount, bounded.
std::vector<std::string> ReadTitleBlockList(cad::Host& host, const std::filesystem::path& file,
                                            long* count) {
  namespace profile = platform::profile;
  const profile::ReadBatch batch;
  *count = BoundListedCount(
      LeadingInteger(profile::get_string(file, kCmdDataSection, "FileCount", "0", kListEntryChars)),
      file, "FileCount", &host);
  std::vector<std::string> paths;
  for (long n = 1; n <= *count; ++n) {
    std::optional<std::string> path =
        ReadListedPath(file, kCmdDataSection, "LF" + std::to_string(n), "不予更新", &host);
    if (path && !path->empty())
      paths.push_back(std::move(*path));
  }
  return paths;
}

}  // namespace

void UpdateTitleBlocks(CAcorelModule& module) {
  cad::Host& host = module.host;
  const CModuleResourceBracket resources(host);
  if (!LoadCurPrjInfo(module)) {
    host.print("\n错误：获取当前项目信息错误.\n");
    return;
  }
  long count = 0;
  const std::vector<std::string> paths =
      ReadTitleBlockList(host, GetAppDataFolder() / kTmpCmdDataIni, &count);
  if (count == 0) {
    host.print("\n错误：无图签更新文件信息.\n");
    return;
  }
  CDlgTQInfoEdit dialog;
  dialog.m_strName = module.projectInfo.PMName;
  dialog.m_strCode = module.projectInfo.PMCode;
  dialog.m_strUnit = module.projectInfo.ConstructionUnit;
  if (dialog.do_modal() == platform::ui::IDOK) {
    CTitleBlockValues values;
    values.name = dialog.m_strName;
    values.code = dialog.m_strCode;
    values.unit = dialog.m_strUnit;
    values.writeName = dialog.m_bUpdateName != 0;
    values.writeCode = dialog.m_bUpdateCode != 0;
    values.writeUnit = dialog.m_bUpdateUnit != 0;
    UpdateTitleBlocksOfFiles(module, paths, values);
  }
}
