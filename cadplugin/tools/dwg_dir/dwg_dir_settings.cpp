/*
 * Reads the [DwgDir] section into one settings value and derives the columns and specialty rules
 * from it. Each key is fetched as text with a built-in default, then split, converted to a number
 * or joined to the plug-in folder. Nothing is kept here between calls: the caller hands in the
 * last result as `previous`, which is what an emptied list falls back to. The lists are stored as
 * read, and only DirectoryItems checks that they fit together.
 */
#include "cadplugin/tools/dwg_dir/dwg_dir_settings.h"

#include "cadplugin/core/base/text_helpers.h"
#include "platform/profile/profile.h"

namespace {

// The five lists are parallel, eight entries each, so a column is added or removed in all of them
// at once. The fourth entries make DR_TM: title 图纸名称, shown, left-aligned (2 is not 0), 300 wide.
constexpr const char* kDefaultItemNames = "BOOK|XM|DR_XH|DR_TM|DR_TF|DR_TH|DR_ZS|DR_BZ";
constexpr const char* kDefaultItemTitles = "分册|项目|序号|图纸名称|图幅|图号|张数|备注";
constexpr const char* kDefaultItemShow = "1|1|1|1|1|1|1|0";
constexpr const char* kDefaultItemDirect = "1|2|0|1|0|1|0|0";
constexpr const char* kDefaultGridWidths = "0|120|60|300|60|160|60|180";
constexpr const char* kDefaultHeadTemplate = "图纸目录-首页.dwg";
constexpr const char* kDefaultNextTemplate = "图纸目录-次页.dwg";
constexpr const char* kDefaultSheetName = "图纸目录{BookName}-第{PageNum}页";
constexpr const char* kDefaultZyGetZt = "项目负责人|说明";

std::filesystem::path FromPluginFolder(const std::filesystem::path& plugin_folder,
                                       const std::string& text) {
  std::filesystem::path path(text);
  return path.is_absolute() ? path : plugin_folder / path;
}

}  // namespace

DwgDirSettings ReadDwgDirSettings(const std::filesystem::path& ini_file,
                                  const std::filesystem::path& plugin_folder,
                                  const DwgDirSettings& previous,
                                  std::vector<std::string>* warnings) {
  platform::profile::ReadBatch batch;
  auto read = [&](const char* key, const char* default_value,
                  std::size_t chars = kDwgDirValueChars) {
    return platform::profile::get_string(ini_file, kDwgDirSection, key, default_value, chars);
  };
  DwgDirSettings settings;
  // An absent key gives the built-in list; a key present with nothing after the equals sign gives
  // `before`. If that is empty too, as on a first run, the list stays empty and DirectoryItems
  // yields no columns.
  auto read_list = [&](const char* key, const char* default_value,
                       const std::vector<std::string>& before, std::vector<std::string>* list) {
    std::string text = read(key, default_value);
    *list = text.empty() ? before : SplitString(text, "|");
  };
  read_list("DRItemName", kDefaultItemNames, previous.itemNames, &settings.itemNames);
  read_list("DRItemTitle", kDefaultItemTitles, previous.itemTitles, &settings.itemTitles);
  read_list("DRItemShow", kDefaultItemShow, previous.itemShow, &settings.itemShow);
  read_list("DRItemDirect", kDefaultItemDirect, previous.itemDirect, &settings.itemDirect);
  read_list("DRGridWidth", kDefaultGridWidths, previous.gridWidths, &settings.gridWidths);

  // Trailing text is dropped and an empty value counts as zero: "12abc" gives 12, "" gives 0. An
  // emptied DRHeadPageNums is therefore a valid head page without rows, while an emptied
  // DRNextPageNums falls to the check below.
  auto read_int = [&](const char* key, const char* default_value) {
    return static_cast<int>(LeadingInteger(read(key, default_value)));
  };
  // Not range-checked, because LayoutPages accepts values below one and then puts the pages on a
  // single line.
  settings.pagesPerLine = read_int("DRPageShowCols", "3");
  settings.headPageRows = read_int("DRHeadPageNums", "16");
  settings.nextPageRows = read_int("DRNextPageNums", "19");
  // A following page must hold a row, and the head page cannot hold fewer than none.
  if (settings.headPageRows < 0) {
    // The text is built before the field is overwritten, so that it shows the rejected value.
    warnings->push_back("\n警告：DRHeadPageNums 的值 " + std::to_string(settings.headPageRows) +
                        " 无效，按 " + std::to_string(kDefaultHeadPageRows) + " 行处理.\n");
    settings.headPageRows = kDefaultHeadPageRows;
  }
  if (settings.nextPageRows < 1) {
    warnings->push_back("\n警告：DRNextPageNums 的值 " + std::to_string(settings.nextPageRows) +
                        " 无效，按 " + std::to_string(kDefaultNextPageRows) + " 行处理.\n");
    settings.nextPageRows = kDefaultNextPageRows;
  }
  settings.headTemplate =
      FromPluginFolder(plugin_folder, read("DRHeadPageTmp", kDefaultHeadTemplate));
  settings.nextTemplate =
      FromPluginFolder(plugin_folder, read("DRNextPageTmp", kDefaultNextTemplate));
  settings.sheetNameTemplate = read("TKDrawNameTmp", kDefaultSheetName);
  std::string local = read("LocalPath", "", kDwgDirPathChars);
  // Joining an empty text would leave a trailing separator on the folder, and the path would no
  // longer compare equal to `plugin_folder`.
  settings.localPath = local.empty() ? plugin_folder : FromPluginFolder(plugin_folder, local);
  settings.prjName = read("PrjName", "");
  settings.prjCode = read("PrjCode", "");
  settings.zySets = read("ZYSets", "");
  settings.zySetsOut = read("ZYSetsOut", "");
  settings.zyAddPixx = read("ZYAddPixx", "");
  std::string getZt = read("ZYGetZT", kDefaultZyGetZt);
  // Without a bar the whole pair is replaced, so a lone word such as 总图 is never combined with
  // half of the default.
  if (getZt.find('|') == std::string::npos)
    getZt = kDefaultZyGetZt;
  std::vector<std::string> words = SplitString(getZt, "|");
  settings.zyGetZtWord = words[0];
  settings.zyGetZtItem = words.size() > 1 ? words[1] : std::string();
  // DRItemBlockName, DRNumPageTmp, DRSumPageTmp and DRNumBookTmp are read by the tools'
  // configuration but the tags they name are fixed.
  return settings;
}

std::vector<DwgDirItem> DirectoryItems(const DwgDirSettings& settings) {
  // The names set the count. The lengths are compared before any indexing; spare widths are
  // ignored, so two names with widths 5|6|7 use 5 and 6.
  const std::size_t count = settings.itemNames.size();
  if (settings.itemTitles.size() != count || settings.itemShow.size() != count ||
      settings.itemDirect.size() != count || settings.gridWidths.size() < count)
    return {};
  std::vector<DwgDirItem> items;
  // The two flags are tested differently: only the exact text "1" shows an item, but anything
  // except "0" aligns it left. A "2" therefore hides in DRItemShow and means left in DRItemDirect.
  for (std::size_t i = 0; i < count; ++i)
    items.push_back(DwgDirItem{settings.itemNames[i], settings.itemTitles[i],
                               settings.itemShow[i] == "1", settings.itemDirect[i] != "0",
                               static_cast<int>(LeadingInteger(settings.gridWidths[i]))});
  return items;
}

bool IsSpecialtyLeftOut(const DwgDirSettings& settings, std::string_view specialty) {
  // The value is not split at its commas, so a name that is part of a listed one matches too: 电 is
  // found in "暖通,电气".
  return settings.zySetsOut.find(specialty) != std::string::npos;
}

std::string ProjectItemOf(const DwgDirSettings& settings, const std::string& specialty) {
  // The exact match comes first and takes no suffix. With 总图|总说明 and the suffix 专业, 总图 gives 总说明
  // and 电气 gives 电气专业.
  if (specialty == settings.zyGetZtWord)
    return settings.zyGetZtItem;
  return specialty + settings.zyAddPixx;
}
