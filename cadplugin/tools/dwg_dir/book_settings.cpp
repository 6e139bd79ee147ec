/*
 * Loads, checks and saves the division of a project's specialties among its books, kept as
 * numbered keys in one ini section. Each book's checks and ranges are comma-joined lists matched
 * to the specialties by position alone, so a list counts only when its length equals the number of
 * specialties. LoadBookSheet and SaveBookSheet serve the editing side, with CheckBookSheet meant
 * to pass before a save; LoadBookAssignments turns the same keys into lists per specialty.
 */
#include "cadplugin/tools/dwg_dir/book_settings.h"

#include <cstdio>

#include "cadplugin/core/base/text_helpers.h"
#include "platform/profile/profile.h"

namespace {

std::string ReadBookValue(const std::filesystem::path& ini_file, const std::string& key) {
  return platform::profile::get_string(ini_file, kBookDataSection, key, "", kDwgDirValueChars);
}

std::string Numbered(const char* key, std::size_t i) {
  return key + std::to_string(i);
}

// Empty parts keep their comma, which holds every later part at its position: {"", "J6~J9"} gives
// ",J6~J9".
std::string JoinComma(const std::vector<std::string>& parts) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i)
    text += (i > 0 ? "," : "") + parts[i];
  return text;
}

}  // namespace

BookSheet LoadBookSheet(const std::filesystem::path& ini_file, const std::string& prj_code,
                        const DwgDirSettings& settings) {
  platform::profile::ReadBatch batch;
  std::string specialty_text = settings.zySets;
  long book_count = 0;
  // Stored books are used only if the project code matches and NowZYSets is not empty. Otherwise
  // book_count stays 0 and the default book below is made from zySets.
  if (ReadBookValue(ini_file, "LastPrjCode") == prj_code) {
    std::string now = ReadBookValue(ini_file, "NowZYSets");
    if (!now.empty()) {
      specialty_text = now;
      book_count = LeadingInteger(ReadBookValue(ini_file, "NameCounts"));
    }
  }
  BookSheet sheet;
  // The filter applies to stored specialties too. With two stored and one left out, count is 1,
  // and a stored "1,0" no longer fits.
  for (const std::string& specialty : SplitString(specialty_text, ","))
    if (!IsSpecialtyLeftOut(settings, specialty))
      sheet.specialties.push_back(specialty);
  const std::size_t count = sheet.specialties.size();
  if (book_count <= 0) {
    sheet.books.push_back(
        BookRow{kDefaultBookName, std::vector<bool>(count, true), std::vector<std::string>(count)});
    return sheet;
  }
  for (long i = 0; i < book_count; ++i) {
    const auto at = static_cast<std::size_t>(i);
    // Starts from every check set and every range empty; checks and ranges are then replaced
    // independently, each only if its own length fits.
    BookRow book{ReadBookValue(ini_file, Numbered("Name", at)), std::vector<bool>(count, true),
                 std::vector<std::string>(count)};
    std::vector<std::string> checks =
        SplitString(ReadBookValue(ini_file, Numbered("ZYCheck", at)), ",");
    std::vector<std::string> ranges =
        SplitString(ReadBookValue(ini_file, Numbered("ZYData", at)), ",");
    if (checks.size() == count)
      for (std::size_t j = 0; j < count; ++j)
        book.checks[j] = LeadingInteger(checks[j]) != 0;
    if (ranges.size() == count)
      book.ranges = ranges;
    sheet.books.push_back(std::move(book));
    // A count the file claims beyond what a grid can show is no book list.
    if (sheet.books.size() >= static_cast<std::size_t>(kMaxBookRows))
      break;
  }
  return sheet;
}

// Goes row by row and returns at the first fault, so a later row's fault shows only once the
// earlier rows are in order.
std::string CheckBookSheet(const BookSheet& sheet) {
  if (sheet.books.empty())
    return "请先添加分册名称再确定！";
  // Rows are shown from 1. Formats without %s simply ignore the extra text argument, and a message
  // longer than the buffer is cut.
  auto numbered = [](const char* format, std::size_t row, const std::string& text = {}) {
    char message[600];
    std::snprintf(message, sizeof message, format, static_cast<int>(row + 1), text.c_str());
    return std::string(message);
  };
  for (std::size_t i = 0; i < sheet.books.size(); ++i) {
    const BookRow& book = sheet.books[i];
    if (book.name.empty())
      return numbered("第[%d]行分册名称不能为空！", i);
    // The stored lists are joined by ",": a comma would split the name on reading.
    if (book.name.find(',') != std::string::npos)
      return numbered("第[%d]行分册名称[%s]不能包含逗号！", i, book.name);
    // Stays false for a book with no checks at all, so a sheet without specialties is refused
    // here.
    bool any = false;
    for (bool check : book.checks)
      any = any || check;
    if (!any)
      return numbered("第[%d]行分册至少应该选中一个专业！", i);
    // Ranges are tested even where the specialty is not ticked: "A10" is refused for want of a
    // "~", and an empty range passes.
    for (const std::string& range : book.ranges) {
      if (!range.empty() && range.find('~') == std::string::npos)
        return numbered("第[%d]行分册的图号范围[%s]不正确！", i, range);
      if (range.find(',') != std::string::npos)
        return numbered("第[%d]行分册的图号范围[%s]不能包含逗号！", i, range);
    }
    // A specialty ticked in two books needs a range in both. If row 1 has "A1~A5" and row 2 has
    // none, row 2 is named.
    for (std::size_t j = 0; j < book.checks.size() && j < sheet.specialties.size(); ++j)
      if (book.checks[j] && IsCheckedElsewhere(sheet, i, j) &&
          (j >= book.ranges.size() || book.ranges[j].empty()))
        return numbered("第[%d]行[%s]专业需要设置图号范围！", i, sheet.specialties[j]);
  }
  return {};
}

// A book whose checks are too short to reach the specialty counts as not taking it.
bool IsCheckedElsewhere(const BookSheet& sheet, std::size_t book, std::size_t specialty) {
  for (std::size_t i = 0; i < sheet.books.size(); ++i)
    if (i != book && specialty < sheet.books[i].checks.size() && sheet.books[i].checks[specialty])
      return true;
  return false;
}

// Stops at the first failed write; keys written before it keep their new values. Keys numbered
// past the new NameCounts are not touched, and both loaders stop at that count.
platform::Result<void> SaveBookSheet(const std::filesystem::path& ini_file,
                                     const std::string& prj_code, const BookSheet& sheet) {
  auto write = [&](const std::string& key, const std::string& value) {
    return platform::profile::write_string(ini_file, kBookDataSection, key, value);
  };
  ATELION_RETURN_IF_ERROR(write("LastPrjCode", prj_code));
  ATELION_RETURN_IF_ERROR(write("NowZYSets", JoinComma(sheet.specialties)));
  ATELION_RETURN_IF_ERROR(write("NameCounts", std::to_string(sheet.books.size())));
  for (std::size_t i = 0; i < sheet.books.size(); ++i) {
    const BookRow& book = sheet.books[i];
    std::vector<std::string> checks, ranges;
    // Runs over the specialties, not the book's own lists, so short lists are padded with "0" or
    // an empty range and fit the length test on loading.
    for (std::size_t j = 0; j < sheet.specialties.size(); ++j) {
      checks.push_back(j < book.checks.size() && book.checks[j] ? "1" : "0");
      ranges.push_back(j < book.ranges.size() ? book.ranges[j] : std::string());
    }
    ATELION_RETURN_IF_ERROR(write(Numbered("Name", i), book.name));
    ATELION_RETURN_IF_ERROR(write(Numbered("ZYCheck", i), JoinComma(checks)));
    ATELION_RETURN_IF_ERROR(write(Numbered("ZYData", i), JoinComma(ranges)));
  }
  return platform::Success{};
}

// Unlike LoadBookSheet, compares no project code and drops no left-out specialties: it takes the
// section as last saved.
BookAssignments LoadBookAssignments(const std::filesystem::path& ini_file) {
  platform::profile::ReadBatch batch;
  BookAssignments assignments;
  std::string now = ReadBookValue(ini_file, "NowZYSets");
  if (!now.empty())
    assignments.specialties = SplitString(now, ",");
  const std::size_t count = assignments.specialties.size();
  const long books = LeadingInteger(ReadBookValue(ini_file, "NameCounts"));
  for (long i = 0; i < books && i < kMaxBookRows; ++i) {
    const auto at = static_cast<std::size_t>(i);
    std::string name = ReadBookValue(ini_file, Numbered("Name", at));
    // Added before the length test, so a book whose lists do not fit still appears among the books
    // but takes no specialty.
    assignments.books.push_back(name);
    std::vector<std::string> checks =
        SplitString(ReadBookValue(ini_file, Numbered("ZYCheck", at)), ",");
    std::vector<std::string> ranges =
        SplitString(ReadBookValue(ini_file, Numbered("ZYData", at)), ",");
    if (checks.size() != count || ranges.size() != count)
      continue;
    for (std::size_t j = 0; j < count; ++j) {
      // Only the exact text "1" counts as ticked here.
      if (checks[j] != "1")
        continue;
      const std::string& specialty = assignments.specialties[j];
      // The first value is stored as it is and later ones follow a comma. Books A and B give
      // "A,B". Empty ranges are joined too, so the entries of booksOf and rangesOf stay paired by
      // position.
      auto join = [](std::map<std::string, std::string>& map, const std::string& key,
                     const std::string& value) {
        auto [entry, fresh] = map.try_emplace(key, value);
        if (!fresh)
          entry->second += "," + value;
      };
      join(assignments.booksOf, specialty, name);
      join(assignments.rangesOf, specialty, ranges[j]);
    }
  }
  return assignments;
}
