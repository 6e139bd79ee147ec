/*
 * Turns four comma-separated profile values into the editor's column list. The values are read
 * first, then split, and their entry counts compared before any column is built. Entry i of each
 * list describes column i, so the result is either complete or has no columns at all.
 */
#include "cadplugin/tools/dwg_edit/dwg_edit_config.h"

#include <cstdio>
#include <cstdlib>

#include "cadplugin/core/base/text_helpers.h"
#include "platform/profile/profile.h"

namespace {

constexpr const char* kSection = "DwgEdit";

// The leading decimal integer, 0 when there is none (as _ttoi reads it).
int leading_int(const std::string& text) {
  // Parsing stops at the first character that is no digit: "80px" gives 80, "abc" gives 0.
  return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

}  // namespace

DwgEditConfig ReadDwgEditConfig(const std::filesystem::path& ini_file) {
  auto read = [&](const char* key) {
    return platform::profile::get_string(ini_file, kSection, key, "", kDwgEditValueChars);
  };
  const std::string names = read("ArName");
  const std::string widths = read("ArWidth");
  const std::string marks = read("ArMark");
  const std::string shows = read("ArShow");
  DwgEditConfig config;
  // One empty value is enough to return no columns, and the error stays empty, so the caller shows
  // no message.
  if (names.empty() || widths.empty() || marks.empty() || shows.empty())
    return config;
  auto name_list = SplitString(names, ",");
  auto width_list = SplitString(widths, ",");
  auto mark_list = SplitString(marks, ",");
  auto show_list = SplitString(shows, ",");
  // Three names with two widths, for example, would leave the third column without a width, so
  // unequal counts give only an error text showing all four.
  if (name_list.size() != width_list.size() || name_list.size() != mark_list.size() ||
      name_list.size() != show_list.size()) {
    char text[200];
    std::snprintf(text, sizeof text, "配置发生错误:\r名称：%d   宽度：%d   标签：%d   显示：%d",
                  static_cast<int>(name_list.size()), static_cast<int>(width_list.size()),
                  static_cast<int>(mark_list.size()), static_cast<int>(show_list.size()));
    config.error = text;
    return config;
  }
  for (std::size_t i = 0; i < name_list.size(); ++i) {
    // Width "120" stays 120, while "0" or "abc" parses to 0 and takes the default of 100. A show
    // entry that parses to 0, such as an empty one, hides its column.
    int width = leading_int(width_list[i]);
    config.columns.push_back(DwgEditColumn{name_list[i],
                                           width == 0 ? kDwgEditDefaultWidthPx : width,
                                           mark_list[i], leading_int(show_list[i]) != 0});
  }
  return config;
}
