/*
 * Divides the books' rows into pages, sets the pages out in a grid and plans the texts and lines
 * of one page. LayoutPages gives each page a half-open row range, firstRow up to but not including
 * endRow, counted over the whole table, plus a column and line that PlacePage turns into a
 * rectangle. PlanPageRows works on one such range and returns positions only; nothing is drawn
 * here.
 */
#include "cadplugin/tools/dwg_dir/page_layout.h"

#include <algorithm>

namespace cad = platform::cad;

namespace {

// The spacing of pages in the sheet layout, in frame sizes.
constexpr double kPageSpacing = 1.1;

// Rounds up: 20 rows at 19 a page give (20 + 18) / 19 = 2. `per_page` must be at least 1; a
// negative `rows`, as when the head page has room to spare, gives 0.
int PagesFor(int rows, int per_page) {
  return rows <= 0 ? 0 : (rows + per_page - 1) / per_page;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text, so a replacement that contains `from` is not
  // replaced again. `from` must not be empty, or the loop would not end.
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

std::vector<DirectoryPage> LayoutPages(const std::vector<DirectoryBook>& books, int head_rows,
                                       int next_rows, int pages_per_line,
                                       const std::string& sheet_name_template) {
  // Keeps the division in PagesFor from dividing by zero, whatever the caller passes.
  next_rows = std::max(next_rows, 1);
  head_rows = std::max(head_rows, 0);
  std::vector<DirectoryPage> pages;
  auto add = [&](std::size_t book, int number, int count, int first, int end, bool head) {
    DirectoryPage page;
    page.book = book;
    page.bookLabel = books.size() >= 2 ? books[book].name : std::string();
    page.pageNumber = number;
    page.pageCount = count;
    page.firstRow = first;
    page.endRow = end;
    page.head = head;
    const int k = static_cast<int>(pages.size());
    page.column = pages_per_line < 1 ? k : k % pages_per_line;
    page.line = pages_per_line < 1 ? 0 : k / pages_per_line;
    // The book name goes in first, so a {PageNum} inside it is replaced as well. With a single
    // book the label is empty, and the default template gives 图纸目录-第1页.
    page.sheetName = ReplaceAll(ReplaceAll(sheet_name_template, "{BookName}", page.bookLabel),
                                "{PageNum}", std::to_string(number));
    pages.push_back(std::move(page));
  };
  for (std::size_t b = 0; b < books.size(); ++b) {
    const int n = books[b].rowCount;
    const int s = books[b].firstRow;
    // Only the first book has a head page, and it gets one even without rows. With 40 rows, 16 on
    // the head and 19 on each next page, the ranges are 0-16, 16-35 and 35-40.
    if (b == 0) {
      const int on_head = std::min(head_rows, n);
      const int following = PagesFor(n - head_rows, next_rows);
      add(0, 1, 1 + following, s, s + on_head, true);
      for (int p = 0; p < following; ++p) {
        const int first = s + on_head + p * next_rows;
        add(0, p + 2, 1 + following, first, std::min(first + next_rows, s + n), false);
      }
      continue;
    }
    // Later books number their pages from 1 again, and one without rows gets no page.
    const int count = PagesFor(n, next_rows);
    for (int p = 0; p < count; ++p) {
      const int first = s + p * next_rows;
      add(b, p + 1, count, first, std::min(first + next_rows, s + n), false);
    }
  }
  return pages;
}

PageRect PlacePage(const DirectoryPage& page, const cad::Point3d& origin, double width,
                   double height) {
  PageRect rect;
  rect.lowerLeft = cad::Point3d{origin.x + page.column * kPageSpacing * width,
                                origin.y - page.line * kPageSpacing * height, origin.z};
  rect.upperRight = cad::Point3d{rect.lowerLeft.x + width, rect.lowerLeft.y + height, origin.z};
  return rect;
}

PageDrawing PlanPageRows(const DirectoryTable& table, int first, int end,
                         const std::vector<ColumnAnchor>& anchors, const cad::Point3d& cell,
                         double cell_width, double row_height) {
  PageDrawing drawing;
  const double h = row_height;
  end = std::min(end, static_cast<int>(table.rows.size()));
  // A copy, because each anchor steps down one row after every text it places.
  std::vector<ColumnAnchor> moving = anchors;
  auto row_bottom = [&](int j) { return cell.y - j * h; };
  auto label = [&](const std::string& text, int group_row, int group_rows) {
    const double y = row_bottom(group_row) + h / 3;
    // `group_row` is the group's top row, and the text sits a third of a row above that row's
    // bottom. Vertical text is shifted half a row further right: at height 9, 7.5 instead of 3.
    if (group_rows == 1)
      drawing.texts.push_back(RowText{RowText::kText, text, {cell.x + h / 3, y, cell.z}});
    else
      drawing.texts.push_back(
          RowText{RowText::kVerticalText, text, {cell.x + h / 3 + h / 2, y, cell.z}});
  };
  auto line_at = [&](double y) {
    drawing.lines.push_back(RowLine{{cell.x, y, cell.z}, {cell.x + cell_width, y, cell.z}});
  };
  bool has_group_item = false;
  std::string group_item;
  int group_start = 0;
  int j = 0;
  for (int r = std::max(first, 0); r < end; ++r, ++j) {
    const std::vector<std::string>& row = table.rows[static_cast<std::size_t>(r)];
    for (std::size_t c = 0; c < table.shownItems.size() && c < row.size(); ++c) {
      const std::string& item = table.shownItems[c].name;
      if (item == "BOOK")
        continue;
      if (item == "XM") {
        has_group_item = true;
        // Groups start afresh on each page, so one that runs over a page break is labelled on both
        // pages.
        if (j == 0) {
          group_item = row[c];
          group_start = 0;
        } else if (row[c] != group_item) {
          // The top of row j is the bottom of the finished group. For items A, A, B with height 10
          // and cell.y 100, the line falls at 80 + 10 = 90 and A is labelled over two rows, before
          // `group_item` is overwritten.
          line_at(row_bottom(j) + h);
          label(group_item, group_start, j - group_start);
          group_item = row[c];
          group_start = j;
        }
        continue;
      }
      // The loop does not stop at the first match, so several anchors of one item each receive the
      // text. Empty texts are placed too, which keeps the anchor in step with the rows.
      for (ColumnAnchor& anchor : moving)
        if (anchor.item == item) {
          drawing.texts.push_back(RowText{RowText::kText, row[c], anchor.at});
          anchor.at.y -= h;
        }
    }
  }
  // No change of item follows the last group, so it is closed here. A page without rows, or a
  // table that does not show XM, gets no lines.
  if (j > 0 && has_group_item) {
    line_at(row_bottom(j - 1));
    label(group_item, group_start, j - group_start);
  }
  return drawing;
}
