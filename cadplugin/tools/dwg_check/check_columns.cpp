/*
 * Turns the client's "|"-separated lists into column records and a signature tag map. Each list
 * holds one property for all columns, so entry i of every list belongs to column i, and the counts
 * are compared before anything is indexed. The signature part is read on its own, whether or not
 * the columns were accepted.
 */
#include "cadplugin/tools/dwg_check/check_columns.h"

#include "cadplugin/core/base/text_helpers.h"
#include "platform/profile/profile.h"
#include "platform/text/format.h"

namespace {

// Each value is read into a buffer of 780 characters.
constexpr std::size_t kColumnValueChars = 780;
constexpr int kDefaultColumnWidthPx = 100;
constexpr int kColumnWidthUnitPx = 10;

}  // namespace

// Gives the first column with this key, or null. The pointer leads into `columns` and lasts only
// as long as that vector is unchanged.
const CheckColumn* CheckColumns::Find(const std::string& key) const {
  for (const CheckColumn& column : columns) {
    if (column.key == key)
      return &column;
  }
  return nullptr;
}

CheckColumns ReadCheckColumns(const std::filesystem::path& file, std::string* message) {
  message->clear();
  namespace profile = platform::profile;
  auto read = [&](const char* section, const char* key) {
    return profile::get_string(file, section, key, "", kColumnValueChars);
  };
  CheckColumns set;
  const std::string names = read("DwgCheck", "ArName"), codes = read("DwgCheck", "ArCode"),
                    widths = read("DwgCheck", "ArWidth"), marks = read("DwgCheck", "ArMark"),
                    shows = read("DwgCheck", "ArShow"), musts = read("DwgCheck", "ArMust"),
                    fields = read("DwgCheck", "ArFeild");
  // With one of these four lists empty the set has no columns, and no message is given either.
  if (!names.empty() && !widths.empty() && !marks.empty() && !shows.empty()) {
    const auto name = SplitString(names, "|"), code = SplitString(codes, "|"),
               width = SplitString(widths, "|"), mark = SplitString(marks, "|"),
               show = SplitString(shows, "|"), must = SplitString(musts, "|"),
               field = SplitString(fields, "|");
    const size_t n = name.size();
    // Marks and shows, like musts and fields, may be longer than the names as long as each pair
    // agrees: 5 names with 6 marks and 6 shows pass, and the sixth is not read. Codes and widths
    // must match the names exactly, since they are indexed by the same i.
    const bool taken = code.size() == n && width.size() == n && mark.size() == show.size() &&
                       must.size() == field.size() && mark.size() >= n && must.size() >= n;
    if (!taken) {
      *message =
          platform::text::format("配置发生错误:\r名称：%d   宽度：%d   标签：%d   显示：%d",
                                 static_cast<int>(n), static_cast<int>(width.size()),
                                 static_cast<int>(mark.size()), static_cast<int>(show.size()));
    } else {
      for (size_t i = 0; i < n; ++i) {
        CheckColumn column;
        column.key = name[i];
        column.mark = mark[i];
        column.required = LeadingInteger(must[i]) != 0;
        const long units = LeadingInteger(width[i]);
        // Widths are given in units of 10 pixels: 12 becomes 120, while 0 takes the default of
        // 100.
        column.widthPx =
            units == 0 ? kDefaultColumnWidthPx : static_cast<int>(units) * kColumnWidthUnitPx;
        column.shown = LeadingInteger(show[i]) != 0;
        // The first configured column gets 3, the fifth gets 7.
        column.position = kFirstCheckColumn + static_cast<int>(i);
        // If two columns carry the same code, the later one wins.
        if (code[i] == "DRAWCODE")
          set.drawCodeKey = column.key;
        else if (code[i] == "DRAWNAME")
          set.drawNameKey = column.key;
        else if (code[i] == "PAGENUM")
          set.pageNumKey = column.key;
        set.columns.push_back(std::move(column));
      }
    }
  }
  const std::string labels = read("SignPara", "SnLabel");
  if (!labels.empty()) {
    const auto label = SplitString(labels, "|"),
               role = SplitString(read("SignPara", "SnCode"), "|");
    // Unequal counts leave the map empty without a message.
    if (label.size() == role.size()) {
      for (size_t i = 0; i < label.size(); ++i)
        set.signCodes[label[i]] = role[i];
    }
  }
  return set;
}
