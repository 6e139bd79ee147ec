/*
 * Tests the book settings against ini files in a scratch folder: what loading falls back to, which
 * message each faulty sheet gets, and whether checks and ranges follow their specialties through a
 * save and a load. Loading and checking are driven by tables of cases, each named through
 * SCOPED_TRACE so that a failure tells which row broke. The sheets are positional, so the entries
 * of every expected list stand in the order of its specialties.
 */
#include "cadplugin/tools/dwg_dir/book_settings.h"

#include <gtest/gtest.h>

#include "cadplugin/tools/dwg_dir/dwg_dir_test_support.h"
#include "platform/fs/test_folder.h"
#include "platform/profile/profile.h"

namespace {

using dwg_dir_testing::WriteAnsiFile;

// Sets only the two settings these cases vary; the other members keep their defaults.
DwgDirSettings Specialties(const char* sets, const char* out = "") {
  DwgDirSettings settings;
  settings.zySets = sets;
  settings.zySetsOut = out;
  return settings;
}

TEST(BookSheetTest, LoadRules) {
  platform::fs::ScratchFolder folder;
  const auto ini = folder.path() / kDwgDirIniName;
  // The first book's lists have two entries each, the second's only one. Which book falls back
  // therefore depends on whether two specialties or one remain after filtering.
  const char* stored =
      "[BookData]\nLastPrjCode=P1\nNowZYSets=建筑,结构\nNameCounts=2\n"
      "Name0=分册1\nZYCheck0=1,0\nZYData0=A1~A9,\n"
      "Name1=分册2\nZYCheck1=1\nZYData1=x~y\n";
  struct Case {
    const char* name;
    const char* ini;
    const char* prj;
    DwgDirSettings settings;
    BookSheet sheet;
  };
  // In the left-out case one specialty remains: the first book's two-entry lists are dropped for
  // the defaults, while the second's "1" and "x~y" now fit. In the last case the empty project
  // code equals the missing LastPrjCode, and it is the empty NowZYSets that leads to the default
  // book.
  const Case cases[] = {
      {"first opening: one default book with every specialty not left out",
       "",
       "P1",
       Specialties("建筑,暖通,电气", "暖通"),
       {{"建筑", "电气"}, {{"图纸目录", {true, true}, {"", ""}}}}},
      {"stored books of the project; lists of the wrong length give all checks, no ranges",
       stored,
       "P1",
       Specialties("给排水"),
       {{"建筑", "结构"},
        {{"分册1", {true, false}, {"A1~A9", ""}}, {"分册2", {true, true}, {"", ""}}}}},
      {"another project starts from ZYSets",
       stored,
       "P2",
       Specialties("给排水"),
       {{"给排水"}, {{"图纸目录", {true}, {""}}}}},
      {"a left-out specialty shortens the lists, so the stored ones no longer fit",
       stored,
       "P1",
       Specialties("", "结构"),
       {{"建筑"}, {{"分册1", {true}, {""}}, {"分册2", {true}, {"x~y"}}}}},
      {"empty ZYSets and no books: the name column only",
       "",
       "",
       Specialties(""),
       {{}, {{"图纸目录", {}, {}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written anew for each case, so no case depends on what an earlier one stored.
    WriteAnsiFile(ini, c.ini);
    BookSheet sheet = LoadBookSheet(ini, c.prj, c.settings);
    EXPECT_EQ(sheet.specialties, c.sheet.specialties);
    EXPECT_EQ(sheet.books, c.sheet.books);
  }
}

TEST(BookSheetTest, SaveChecksInOrder) {
  const std::vector<std::string> two = {"建筑", "结构"};
  struct Case {
    const char* name;
    BookSheet sheet;
    const char* message;
  };
  // Apart from the missing book and the accepted sheet, each case expects one message with its row
  // counted from 1. An empty message means that the sheet may be saved.
  const Case cases[] = {
      {"no book", {two, {}}, "请先添加分册名称再确定！"},
      {"an empty name",
       {two, {{"a", {true, false}, {"", ""}}, {"", {false, true}, {"", ""}}}},
       "第[2]行分册名称不能为空！"},
      {"no specialty ticked",
       {two, {{"a", {false, false}, {"", ""}}}},
       "第[1]行分册至少应该选中一个专业！"},
      {"no specialty at all", {{}, {{"a", {}, {}}}}, "第[1]行分册至少应该选中一个专业！"},
      {"a range without a tilde, even unticked",
       {two, {{"a", {true, false}, {"", "A10"}}}},
       "第[1]行分册的图号范围[A10]不正确！"},
      {"a shared specialty without its range",
       {two, {{"a", {true, false}, {"A1~A5", ""}}, {"b", {true, true}, {"", ""}}}},
       "第[2]行[建筑]专业需要设置图号范围！"},
      {"a comma in a name",
       {two, {{"a,b", {true, false}, {"", ""}}}},
       "第[1]行分册名称[a,b]不能包含逗号！"},
      {"shared with ranges on both sides",
       {two, {{"a", {true, false}, {"A1~A5", ""}}, {"b", {true, true}, {"A6~A9", ""}}}},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CheckBookSheet(c.sheet), c.message);
  }
}

// Saves twice to the same file, so the second save must replace the lists of the first in the new
// order.
TEST(BookSheetTest, ANewOrderKeepsChecksAndRangesWithTheirSpecialties) {
  platform::fs::ScratchFolder folder;
  const auto ini = folder.path() / kDwgDirIniName;
  BookSheet sheet{{"建筑", "结构", "电气"},
                  {{"分册1", {true, false, true}, {"J1~J5", "", "D1~D9"}},
                   {"分册2", {true, true, false}, {"J6~J9", "G1~G9", ""}}}};
  ASSERT_TRUE(SaveBookSheet(ini, "P1", sheet).ok());
  // The third specialty moved to the top, as the sort dialog gives it back.
  BookSheet sorted = sheet;
  sorted.specialties = {"电气", "建筑", "结构"};
  for (BookRow& book : sorted.books) {
    // Rotating by one through reverse iterators moves the last element to the front: {true, false,
    // true} becomes {true, true, false}, matching the move of the third specialty.
    std::rotate(book.checks.rbegin(), book.checks.rbegin() + 1, book.checks.rend());
    std::rotate(book.ranges.rbegin(), book.ranges.rbegin() + 1, book.ranges.rend());
  }
  ASSERT_TRUE(SaveBookSheet(ini, "P1", sorted).ok());
  // ZYSets is empty here, so the specialties that come back can only be the stored ones.
  BookSheet back = LoadBookSheet(ini, "P1", Specialties(""));
  EXPECT_EQ(back.specialties, sorted.specialties);
  EXPECT_EQ(back.books[0], (BookRow{"分册1", {true, true, false}, {"D1~D9", "J1~J5", ""}}));
  // The raw text is read to pin the stored form as well: the leading comma of ZYData1 is the empty
  // range of the specialty now first.
  EXPECT_EQ(platform::profile::get_string(ini, "BookData", "ZYCheck1", "", 260), "0,1,1");
  EXPECT_EQ(platform::profile::get_string(ini, "BookData", "ZYData1", "", 260), ",J6~J9,G1~G9");
}

TEST(BookAssignmentsTest, SpecialtiesMapToTheirBooksAndRanges) {
  platform::fs::ScratchFolder folder;
  const auto ini = folder.path() / kDwgDirIniName;
  // Book C has one entry per list against two specialties, so it must be listed among the books
  // yet add nothing to either map.
  WriteAnsiFile(ini,
                "[BookData]\nNowZYSets=建筑,结构\nNameCounts=3\n"
                "Name0=A\nZYCheck0=1,1\nZYData0=A1~A12,\n"
                "Name1=B\nZYCheck1=1,0\nZYData1=A13~A20,\n"
                "Name2=C\nZYCheck2=1\nZYData2=x\n");
  BookAssignments books = LoadBookAssignments(ini);
  EXPECT_EQ(books.specialties, (std::vector<std::string>{"建筑", "结构"}));
  // C is kept here although its lists do not fit.
  EXPECT_EQ(books.books, (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(books.booksOf.at("建筑"), "A,B");
  // The ranges stand in the same order as the books in booksOf: A claims the first, B the second.
  EXPECT_EQ(books.rangesOf.at("建筑"), "A1~A12,A13~A20");
  EXPECT_EQ(books.booksOf.at("结构"), "A");
}

}  // namespace
