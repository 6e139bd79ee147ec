/*
 * Attaches the last command's drawing as a reference and applies visibility and colour to its
 * layers. The specialty is requested first, because ReadLayerRelations filters the ini's numbered
 * entries by it and derives the reference type from it. The resulting map goes into the dialog;
 * once the dialog is confirmed and AttachXref has succeeded, the chosen layers are set under their
 * full names, "reference|layer".
 */
#include "cadplugin/commands/ref_command.h"

#include "cadplugin/commands/dlg_ref_layer.h"
#include "cadplugin/core/base/listed_counts.h"
#include "cadplugin/core/base/module_state.h"
#include "cadplugin/core/base/plugin_folders.h"
#include "cadplugin/core/base/text_helpers.h"
#include "cadplugin/core/drawing/cad_database.h"
#include "cadplugin/core/drawing/cad_work_operate.h"
#include "cadplugin/core/palette/client_notices.h"
#include "common/handoff/file_names.h"
#include "platform/profile/profile.h"

namespace {

constexpr const char* kLayersSection = "Layers";
constexpr size_t kRelationChars = 2048;
constexpr int kNoSpecialty = -1;
// The colour indexes a relation may set.
constexpr int kFirstColorIndex = 1;
constexpr int kLastColorIndex = 255;

// The fallback is text as well and goes through the same parsing as a stored value.
long ReadInt(const std::filesystem::path& file, const std::string& key, const char* fallback) {
  return LeadingInteger(
      platform::profile::get_string(file, kLayersSection, key, fallback, kRelationChars));
}

}  // namespace

std::map<std::string, std::string> ReadLayerRelations(int specialty, int* type) {
  std::map<std::string, std::string> relations;
  *type = 0;
  if (specialty == kNoSpecialty)
    return relations;
  const std::filesystem::path file = GetAppDataFolder() / kTmpRefRelationIni;
  const platform::profile::ReadBatch batch;
  const long referenced = ReadInt(file, "SpealId", "0");
  *type = specialty != referenced ? 1 : 0;
  const long count = BoundListedCount(ReadInt(file, "Count", "0"), file, "Count");
  for (long i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    // A missing SPID reads as -1, which cannot match, because that specialty has already returned
    // above.
    if (ReadInt(file, "SPID" + n, "-1") != specialty)
      continue;
    auto read = [&](const char* key) {
      return platform::profile::get_string(file, kLayersSection, key + n, "", kRelationChars);
    };
    const std::string layer = read("LYNM");
    // An entry without a layer name is dropped. Colour "7" and state "1" are stored as "7|1".
    if (!layer.empty())
      relations[layer] = read("LYCR") + "|" + read("LYSS");
  }
  return relations;
}

void AttachReferenceDrawing(CAcorelModule& module) {
  platform::cad::Host& host = module.host;
  std::string specialtyName;
  const int specialty = static_cast<int>(RequestDwgSpecialty(module, &specialtyName));
  if (specialty != kNoSpecialty) {
    // This count only feeds the message; the reading loop bounds its own.
    const long count = ReadInt(GetAppDataFolder() / kTmpRefRelationIni, "Count", "0");
    if (count > 0)
      host.print("\n==读取图层参照配置信息[" + std::to_string(count) + "]...\n");
  }
  int type = 0;
  CDlgRefLayer dialog(host);
  dialog.m_mapLayers = ReadLayerRelations(specialty, &type);
  dialog.m_strRefPath = module.lastCommand.path;
  dialog.m_nRefType = type;
  if (dialog.do_modal() != platform::ui::IDOK)
    return;
  CCADWorkOperate operate(module);
  std::string name;
  if (operate.AttachXref(dialog.m_strRefPath, dialog.m_nRefType, dialog.m_dScale,
                         dialog.m_dRotation, dialog.m_bOnScreen,
                         {dialog.m_dX, dialog.m_dY, dialog.m_dZ}, name, module.lastCommand.nFileId,
                         module.lastCommand.nParam) == 0)
    return;
  // Runs after the attach, which fills in `name`. Visibility is set before the relation is looked
  // at, so a layer with an unusable relation is still shown or hidden.
  for (const auto& [layer, visible] : dialog.m_mapChosen) {
    const std::string full = name + "|" + layer;
    SetWorkingLayerOn(host, full, visible != "0");
    const auto relation = dialog.m_mapLayers.find(layer);
    if (relation == dialog.m_mapLayers.end())
      continue;
    // "7|1" gives colour "7". No bar, a second bar or an empty colour leaves the layer's colour as
    // it is.
    const size_t bar = relation->second.find('|');
    const std::string colour = relation->second.substr(0, bar);
    if (bar == std::string::npos || relation->second.find('|', bar + 1) != std::string::npos ||
        colour.empty())
      continue;
    // A colour outside the index sets none.
    const int index = std::atoi(colour.c_str());
    // Text that is no number becomes 0 in atoi and is turned away here too.
    if (index >= kFirstColorIndex && index <= kLastColorIndex)
      SetLayerColorIndex(host, full, index);
  }
}

void CmdCADRefDwgFile() {
  if (CAcorelModule* module = Acorel())
    AttachReferenceDrawing(*module);
}
