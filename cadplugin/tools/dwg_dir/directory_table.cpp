/*
 * Converts directory data between CSV records, named entries and the rows of cells a grid shows.
 * Loading reads seven or eight positional fields into an entry, groups consecutive rows into
 * books, and lays the entry out as one cell per shown item, so the shown items passed in fix the
 * width and order of the rows. Formatting writes the cells back under the items' titles. The other
 * functions work on finished rows, renumbering them or deciding which a book's tab lists.
 */
#include "cadplugin/tools/dwg_dir/directory_table.h"

#include "cadplugin/tools/dwg_dir/dwg_dir_csv.h"

namespace {

const std::string* FieldOfItem(const DirectoryEntry& entry, const std::string& item) {
  if (item == "BOOK")
    return &entry.book;
  if (item == "XM")
    return &entry.projectItem;
  if (item == "DR_XH")
    return &entry.sequence;
  if (item == "DR_TM")
    return &entry.drawingName;
  if (item == "DR_TF")
    return &entry.sheetSize;
  if (item == "DR_TH")
    return &entry.drawingNumber;
  if (item == "DR_ZS")
    return &entry.sheetCount;
  if (item == "DR_BZ")
    return &entry.remark;
  return nullptr;
}

}  // namespace

std::vector<DwgDirItem> ShownItems(const std::vector<DwgDirItem>& items) {
  std::vector<DwgDirItem> shown;
  for (const DwgDirItem& item : items)
    if (item.shown)
      shown.push_back(item);
  return shown;
}

std::vector<std::string> MakeDirectoryRow(const std::vector<DwgDirItem>& shown,
                                          const DirectoryEntry& entry) {
  std::vector<std::string> row;
  for (const DwgDirItem& item : shown) {
    const std::string* field = FieldOfItem(entry, item.name);
    // An item with an unknown name still gets an empty cell, so cell i of the row keeps belonging
    // to shown[i].
    row.push_back(field ? *field : std::string());
  }
  return row;
}

std::string FormatDirectoryCsv(const DirectoryTable& table) {
  std::vector<std::string> titles;
  for (const DwgDirItem& item : table.shownItems)
    titles.push_back(item.title);
  std::string text = FormatCsvLine(titles);
  for (const auto& row : table.rows)
    text += FormatCsvLine(row);
  return text;
}

DirectoryTable LoadDirectoryRecords(const std::vector<DwgDirItem>& shown,
                                    const std::vector<std::vector<std::string>>& records) {
  DirectoryTable table;
  table.shownItems = shown;
  for (std::size_t r = 1; r < records.size(); ++r) {
    const std::vector<std::string>& fields = records[r];
    if (fields.size() != kCsvFieldsWithoutRemark && fields.size() != kCsvFieldsWithRemark) {
      ++table.recordsSkipped;
      continue;
    }
    // Tested before a book is opened, so rows past the limit neither add a book nor raise a row
    // count.
    if (table.rows.size() >= static_cast<std::size_t>(kMaxDirectoryRows)) {
      ++table.rowsPastLimit;
      continue;
    }
    // Compares with the last book alone: the names A, A, B, A give three books with first rows 0,
    // 2, 3 and counts 2, 1, 1.
    if (table.books.empty() || table.books.back().name != fields[0])
      table.books.push_back(DirectoryBook{fields[0], static_cast<int>(table.rows.size()), 0});
    DirectoryBook& book = table.books.back();
    ++book.rowCount;
    DirectoryEntry entry;
    entry.book = fields[0];
    entry.projectItem = fields[1];
    // rowCount already includes this row, so an empty number in a book's third row becomes 3,
    // whatever numbers the two before it carry.
    entry.sequence = fields[2].empty() ? std::to_string(book.rowCount) : fields[2];
    entry.drawingName = fields[3];
    entry.sheetSize = fields[4];
    entry.drawingNumber = fields[5];
    entry.sheetCount = fields[6];
    if (fields.size() == kCsvFieldsWithRemark)
      entry.remark = fields[7];
    table.rows.push_back(MakeDirectoryRow(shown, entry));
  }
  if (table.books.empty())
    table.books.push_back(DirectoryBook{kDefaultBookName, 0, 0});
  return table;
}

void NumberRowsPerBook(DirectoryTable* table) {
  constexpr std::size_t kSequenceColumn = 2;
  int number = 0;
  const std::string* previous = nullptr;
  for (auto& row : table->rows) {
    // Points into the table's own row; it stays valid because the loop replaces the text of one
    // cell and resizes no row.
    const std::string* first = row.empty() ? nullptr : &row[0];
    bool same = previous && first && *previous == *first;
    number = same ? number + 1 : 1;
    if (row.size() > kSequenceColumn)
      row[kSequenceColumn] = std::to_string(number);
    previous = first;
  }
}

bool RowShownInBook(const std::vector<std::string>& row, int column, const std::string& book) {
  if (book.empty() || column < 0 || static_cast<std::size_t>(column) >= row.size())
    return true;
  return row[static_cast<std::size_t>(column)] == book;
}
