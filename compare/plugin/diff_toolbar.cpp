/*
 * Builds the compare commands' toolbar through the host's automation interface and offers two
 * small file-name helpers. The builder finds the menu group, stops if the toolbar is already
 * there, then adds one button per table row, gives it a bitmap if the file exists, and docks the
 * bar last. An error leaves at once through one reporting lambda, so a partly built toolbar stays
 * and a later call finds it by name and adds nothing.
 */
#include "compare/plugin/diff_toolbar.h"

#include <filesystem>

#include "platform/cad/host/automation.h"
#include "platform/cad/host/host_api.h"
#include "platform/text/case.h"

namespace automation = platform::cad::automation;

namespace {

struct ButtonRow {
  int index;
  const char* name;
  const char* help;
  // The trailing blank acts as Enter, so a click runs the command at once.
  const char* macro;
  const char* bitmap;  // in the module's folder
};

constexpr ButtonRow kButtons[] = {
    {100, "比图", "开始图纸对比", "TLDIFFBT ", "res\\DiffSee.bmp"},
    {101, "同步浏览设置", "同步浏览设置", "TLDIFFTBLL ", "res\\SynView.bmp"},
    {102, "比图设置", "比图参数设置", "TLDIFFBTSZ ", "res\\Setup.bmp"},
    {103, "下一不同点", "定位到下一不同点", "TLDIFFNEXT ", "res\\NextDiff.bmp"},
    {104, "上一不同点", "定位到上一不同点", "TLDIFFUPNEXT ", "res\\PrvDiff.bmp"},
};

// A Windows-style relative name ("res\DiffSee.bmp") under a folder.
std::string InFolder(const std::string& folder, std::string name) {
  // Outside Windows a backslash is an ordinary file-name character, so it has to become a slash
  // before the join. `name` is a copy; the table stays as it is.
  for (char& c : name) {
    if (c == '\\')
      c = '/';
  }
  return (std::filesystem::path(folder) / name).string();
}

}  // namespace

bool FileExists(const std::string& path) {
  // The error_code overload does not throw; a failed query counts as not existing.
  std::error_code error;
  return !path.empty() && std::filesystem::exists(path, error);
}

std::string GetFileExtension(const std::string& path) {
  const size_t dot = path.rfind('.');
  // "plan.DWG" gives "dwg"; "plan." and "plan" give an empty text.
  if (dot == std::string::npos || dot + 1 == path.size())
    return "";
  return platform::text::to_lower(path.substr(dot + 1));
}

void CreateDiffToolbar(platform::cad::Host& host, const std::string& moduleFolder) {
  automation::MenuGroups& groups = host.application()->menu_groups();
  automation::MenuGroup* acad = nullptr;
  for (size_t i = 0; i < groups.count() && acad == nullptr; ++i) {
    if (platform::text::equals_ignore_case(groups.item(i)->name(), "Acad"))
      acad = groups.item(i);
  }
  if (acad == nullptr)
    return;
  for (const auto& toolbar : acad->toolbars()) {
    if (toolbar->name() == kDiffToolbarName)
      return;
  }
  auto report = [&](const platform::Error& error) {
    host.print("\n" + std::string(kDiffToolbarName) + ": " + error.message + "\n");
  };
  platform::Result<automation::Toolbar*> made = acad->add_toolbar(kDiffToolbarName);
  if (!made.ok())
    return report(made.error());
  automation::Toolbar& toolbar = *made.value();
  for (const ButtonRow& row : kButtons) {
    platform::Result<void> added =
        toolbar.add_toolbar_button(row.index, row.name, row.help, row.macro);
    if (!added.ok())
      return report(added.error());
    const std::string bitmap = InFolder(moduleFolder, row.bitmap);
    if (!FileExists(bitmap))
      continue;  // the host's default image
    // The button just added is the last one.
    platform::Result<void> set =
        toolbar.set_bitmaps(static_cast<int>(toolbar.buttons().size()) - 1, bitmap, bitmap);
    if (!set.ok())
      return report(set.error());
  }
  platform::Result<void> docked = toolbar.dock(automation::kToolbarDockTop);
  if (!docked.ok())
    report(docked.error());
}
