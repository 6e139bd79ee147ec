/*
 * Reads the finished drawings of a project from an INI file and turns them into directory rows.
 * Reading keeps the well-formed entries; extraction then finds a book for each drawing and
 * collects its row under its specialty. The collected groups are joined in specialty order before
 * numbering, which needs the final row order. When there is nothing to work with, extraction
 * returns early with a message and a table that has columns but no rows.
 */
#include "cadplugin/tools/dwg_dir/product_data.h"

#include <algorithm>
#include <iterator>

#include "cadplugin/core/base/text_helpers.h"
#include "platform/profile/profile.h"

namespace {

constexpr std::size_t kProductFields = 5;

// Changes the bytes a to z and nothing else, whatever the locale.
std::string UpperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// Both ends belong to the range and the comparison runs character by character, not by numeric
// value: A01~A12 covers a05 and A10 but not A9, since '9' sorts after '1'. A text without a tilde
// covers nothing.
bool RangeCovers(const std::string& range, const std::string& number) {
  std::size_t tilde = range.find('~');
  if (range.empty() || tilde == std::string::npos)
    return false;
  const std::string from = UpperAscii(range.substr(0, tilde));
  const std::string to = UpperAscii(range.substr(tilde + 1));
  const std::string value = UpperAscii(number);
  return from <= value && value <= to;
}

// The book of a drawing of `specialty`: its one book, or the book of the first range that
// covers the number; the joined text (no book) when none does.
std::string BookOfDrawing(const BookAssignments& books, const std::string& specialty,
                          const std::string& number) {
  // A specialty with no assignment gets the default book; the caller still drops the drawing if
  // that book is not listed.
  auto named = books.booksOf.find(specialty);
  if (named == books.booksOf.end())
    return kDefaultBookName;
  const std::string& joined = named->second;
  if (joined.find(',') == std::string::npos)
    return joined;
  auto ranged = books.rangesOf.find(specialty);
  std::vector<std::string> names = SplitString(joined, ",");
  std::vector<std::string> ranges =
      SplitString(ranged == books.rangesOf.end() ? std::string() : ranged->second, ",");
  // Names and ranges pair up by position, so lists of different length match nothing and the
  // joined text is returned.
  if (names.size() == ranges.size())
    for (std::size_t i = 0; i < names.size(); ++i)
      if (RangeCovers(ranges[i], number))
        return names[i];
  return joined;
}

}  // namespace

ProductData ReadProductData(const std::filesystem::path& ini_file) {
  platform::profile::ReadBatch batch;
  auto read = [&](const std::string& key, const char* default_value) {
    return platform::profile::get_string(ini_file, kProductDataSection, key, default_value,
                                         kDwgDirValueChars);
  };
  ProductData data;
  data.prjCode = read("PrjCode", "");
  data.count = LeadingInteger(read("Count", "0"));
  // Keys run from Dwg0 to Dwg(keys - 1). The cap bounds the loop whatever count the file claims,
  // and a negative count reads none; data.count itself keeps the claimed value.
  const long keys = std::min<long>(data.count, kMaxDirectoryRows);
  for (long k = 0; k < keys; ++k) {
    std::vector<std::string> fields = SplitString(read("Dwg" + std::to_string(k), ""), "||");
    if (fields.size() != kProductFields)
      continue;
    data.drawings.push_back(ProductDrawing{fields[0], fields[1], fields[2], fields[3], fields[4]});
  }
  return data;
}

Extraction ExtractDirectory(const ProductData& data, const std::string& prj_code,
                            const BookAssignments& books, const DwgDirSettings& settings,
                            const std::vector<DwgDirItem>& shown) {
  Extraction result;
  result.table.shownItems = shown;
  // The project codes must match exactly, letter case included, and the count tested is the
  // claimed one, not the number of entries read.
  if (data.prjCode != prj_code || data.count <= 0) {
    result.message = "成品区无图纸信息数据！";
    return result;
  }
  if (books.specialties.empty()) {
    result.message = "请首先进行[分册及专业模板管理]，再重试此功能！";
    return result;
  }
  // Rows come out grouped by specialty in list order, and within a specialty in file order.
  std::vector<std::vector<std::vector<std::string>>> bySpecialty(books.specialties.size());
  for (const ProductDrawing& drawing : data.drawings) {
    auto found = std::find(books.specialties.begin(), books.specialties.end(), drawing.specialty);
    if (found == books.specialties.end())
      continue;
    std::string book = BookOfDrawing(books, drawing.specialty, drawing.number);
    // Also passes over a shared specialty whose number no range covered, unless its joined text is
    // itself a listed book.
    if (std::find(books.books.begin(), books.books.end(), book) == books.books.end())
      continue;
    // The empty third field is the serial number, which is filled in once all rows stand in their
    // final order.
    DirectoryEntry entry{book,
                         ProjectItemOf(settings, drawing.specialty),
                         "",
                         drawing.name,
                         drawing.number,
                         drawing.sheetSize,
                         drawing.sheetCount,
                         ""};
    bySpecialty[static_cast<std::size_t>(found - books.specialties.begin())].push_back(
        MakeDirectoryRow(shown, entry));
  }
  auto& rows = result.table.rows;
  for (auto& group : bySpecialty)
    std::move(group.begin(), group.end(), std::back_inserter(rows));
  // Has to come after the groups are joined: a book's rows may come from several specialties, and
  // numbering restarts where the book changes.
  NumberRowsPerBook(&result.table);
  return result;
}
