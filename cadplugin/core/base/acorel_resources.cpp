/*
 * Walks a fixed table of ids and texts and registers each with the UI kit, leaving in place a text
 * that an id already has.
 */
#include "cadplugin/core/base/acorel_resources.h"

#include "platform/ui/dialogs/resources.h"

namespace ui = platform::ui;

namespace {

struct StringResource {
  int id;
  const char* text;
};

constexpr StringResource kStrings[] = {
    {IDS_PLOT_MANAGER_TITLE, "图纸多文件打印管理器"},
    {IDS_ACOREL_TOOL_CAPTION, "图纸批量处理工具"},
};

}  // namespace

void RegisterAcorelResources() {
  for (const StringResource& resource : kStrings) {
    if (!ui::has_string(resource.id))
      ui::register_string(resource.id, resource.text);
  }
}
