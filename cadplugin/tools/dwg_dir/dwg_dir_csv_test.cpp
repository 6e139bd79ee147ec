/*
 * Checks the directory's CSV form at two levels. The first tests compare the exact bytes and
 * fields of FormatCsvLine and ParseCsvRecords, with the choice between a quoted record and the old
 * split at every comma. The later ones mostly pass parsed records on to LoadDirectoryRecords and
 * check the rows, books and counts it makes; the last two call the row helpers directly. Literals
 * are UTF-8 and go through Ansi where a file's Chinese text is needed.
 */
#include "cadplugin/tools/dwg_dir/dwg_dir_csv.h"

#include <gtest/gtest.h>

#include "cadplugin/tools/dwg_dir/directory_table.h"
#include "cadplugin/tools/dwg_dir/dwg_dir_test_support.h"
#include "platform/text/encoding.h"

namespace {

using Records = std::vector<std::vector<std::string>>;

std::string Ansi(const std::string& utf8) {
  return platform::text::utf8_to_ansi(utf8).text;
}

TEST(DwgDirCsvTest, LinesAreQuotedWhereTheyMustBe) {
  struct Case {
    std::vector<std::string> fields;
    std::string line;  // UTF-8, before the CR LF
  };
  // Only the field that needs quotes gets them, and an empty last field leaves a trailing comma. A
  // field ending in CR LF goes out as CR CR LF; reading drops just the CR next to the LF, so the
  // field comes back whole.
  const Case cases[] = {
      {{"分册", "项目", ""}, "分册,项目,"},
      {{"a,b", "c"}, "\"a,b\",c"},
      {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
      {{"two\nlines", "x"}, "\"two\r\nlines\",x"},
      {{"mid\"quote"}, "\"mid\"\"quote\""},
      // Text mode writes every LF as CR LF, one that follows a CR too.
      {{"cr lf\r\n", "lone\r"}, "\"cr lf\r\r\n\",\"lone\r\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(FormatCsvLine(c.fields), Ansi(c.line) + "\r\n");
  }
}

TEST(DwgDirCsvTest, RecordsReadBack) {
  struct Case {
    const char* name;
    std::string bytes;
    Records records;
  };
  // The quoted cases are records of two or three fields, no directory rows under either reading,
  // so they pass the row count at 0 against 0 and the exact rewriting decides.
  const Case cases[] = {
      {"plain lines, empty ones skipped, LF or CR LF",
       "a,b,,c\r\n\r\nd\ne,f\r\n",
       {{"a", "b", "", "c"}, {"d"}, {"e", "f"}}},
      {"quoted fields with commas, doubled quotes and line breaks",
       "\"a,b\",\"x\"\"y\",\"1\r\n2\"\r\nnext\r\n",
       {{"a,b", "x\"y", "1\n2"}, {"next"}}},
      {"a spreadsheet's LF inside a quoted cell", "\"1\n2\",x\r\n", {{"1\n2", "x"}}},
      {"carriage returns inside a quoted cell", ",\"\r\r\r\n\",\r\n", {{"", "\r\r\n", ""}}},
      {"code page 936", Ansi("图纸,目录\r\n"), {{"图纸", "目录"}}},
      {"no final line break", "a,b", {{"a", "b"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseCsvRecords(c.bytes), c.records);
  }
}

// Files written before quoting came in split every line at every comma, whatever quotes
// their fields hold: they read so still, and no line is taken into another's field.
TEST(DwgDirCsvTest, OldFilesWithQuotesReadAsTheyAlwaysDid) {
  struct Case {
    const char* name;
    std::string bytes;
    Records records;
  };
  // The first four fail before rows are counted: no quote opens a field, the rewritten text
  // differs, or the quote never closes. The rest rewrite exactly and fall to the count. The quote
  // closed on a later row would make one record of seven fields, against two old rows; the quoted
  // comma would leave six fields, no row, against one old row of seven.
  const Case cases[] = {
      {"a quote inside a field is text", "ab\"c,d\r\n", {{"ab\"c", "d"}}},
      {"a field in quotes keeps them", "\"ab\",d\r\n", {{"\"ab\"", "d"}}},
      {"text after a closing quote", "\"ab\"c,d\r\n", {{"\"ab\"c", "d"}}},
      {"a quote that never closes", "\"open,b\r\nc,d\r\n", {{"\"open", "b"}, {"c", "d"}}},
      {"a quote closed on a later row",
       "A,x,,\"name,A1,J-01,1\r\nA,y,,tail\",A1,J-02,1\r\n",
       {{"A", "x", "", "\"name", "A1", "J-01", "1"}, {"A", "y", "", "tail\"", "A1", "J-02", "1"}}},
      {"a quoted comma in a row of seven",
       "A,x,,\"name,A1\",J-01,1\r\n",
       {{"A", "x", "", "\"name", "A1\"", "J-01", "1"}}},
      {"two rows a quote spans across an empty line",
       "A,x,,\"n1,A1,J-01,1\r\n\r\nA,y,,t\",A1,J-02,1\r\n",
       {{"A", "x", "", "\"n1", "A1", "J-01", "1"}, {"A", "y", "", "t\"", "A1", "J-02", "1"}}},
      {"two rows a quote spans across a line that is no row",
       "A,x,,\"n1,A1,J-01,1\r\nshort\r\nA,y,,t\",A1,J-02,1\r\n",
       {{"A", "x", "", "\"n1", "A1", "J-01", "1"},
        {"short"},
        {"A", "y", "", "t\"", "A1", "J-02", "1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseCsvRecords(c.bytes), c.records);
  }
}

TEST(DwgDirCsvTest, AnyFieldsReadBackAsWritten) {
  // Eight and seven fields make each record one row, so the quoted reading holds while the old one
  // finds at most one. Here it finds none in the two quoted records: the first one's lines split
  // into 2, 2, 2 and 6 pieces. The seven empty fields are written as six bare commas, which is no
  // empty line, and come back by the plain split.
  const std::vector<std::vector<std::string>> rows = {
      {"\r", "\r\n", "\n\r", "\r\r\n", "\"", "\"\"", ",", "\"a\""},
      {"", "", "", "", "", "", ""},
      {"line\n", "\nline", "a,\"b\"\r\nc", "说明\r\n第二行", "x", "y", "z"},
  };
  std::string bytes;
  for (const auto& row : rows)
    bytes += FormatCsvLine(row);
  EXPECT_EQ(ParseCsvRecords(bytes), rows);
}

TEST(DwgDirCsvTest, BooksFollowTheRowOrder) {
  const std::string csv = Ansi(
      "分册,项目,序号,图纸名称,图幅,图号,张数\r\n"
      "A,建筑,,一层,A1,J-01,1\r\n"
      "A,建筑,7,二层,A1,J-02,1\r\n"
      "too,few,fields\r\n"
      "B,结构,,基础,A0,G-01,2,备注\r\n"
      "A,电气,,照明,A2,D-01,1\r\n");
  DirectoryTable table =
      LoadDirectoryRecords(dwg_dir_testing::DefaultShownItems(), ParseCsvRecords(csv));
  // A book is a run of neighbouring rows, given as name, first row and row count. The title line
  // and the line of three fields take no row index, so B starts at 2.
  EXPECT_EQ(table.books, (std::vector<DirectoryBook>{{"A", 0, 2}, {"B", 2, 1}, {"A", 3, 1}}));
  ASSERT_EQ(table.rows.size(), 4u);
  // The CSV's field order is fixed: sheet size before drawing number.
  EXPECT_EQ(table.rows[0], (std::vector<std::string>{"A", "建筑", "1", "一层", "A1", "J-01", "1"}));
  // A number in the file is kept, while an empty one is filled in, starting at 1 again for B and
  // for the second run of A.
  EXPECT_EQ(table.rows[1][2], "7");
  EXPECT_EQ(table.rows[2][2], "1");
  EXPECT_EQ(table.rows[3][2], "1");
  // The second run of A keeps its own first row: its tab and its pages start there.
  EXPECT_EQ(table.books[2].firstRow, 3);
}

// What the table leaves out is counted, so that the window can say so.
TEST(DwgDirCsvTest, TheTableCountsTheLinesThatAreNoRowAndKeepsEveryRowOfAnOldFile) {
  // The quote opened before 二层 closes after 屋面, past an empty line. Read as quoting, that would be
  // one row in place of two, so the lines are split the old way and the quotes stay in the names.
  const std::string csv = Ansi(
      "分册,项目,序号,图纸名称,图幅,图号,张数\r\n"
      "A,建筑,,\"一层,A1\",J-01,1\r\n"
      "A,建筑,,\"二层,A1,J-02,1\r\n"
      "\r\n"
      "A,建筑,,屋面\",A1,J-03,1\r\n"
      "too,few\r\n");
  DirectoryTable table =
      LoadDirectoryRecords(dwg_dir_testing::DefaultShownItems(), ParseCsvRecords(csv));
  ASSERT_EQ(table.rows.size(), 3u);
  EXPECT_EQ(table.rows[0][3], "\"一层");
  EXPECT_EQ(table.rows[1][5], "J-02");
  EXPECT_EQ(table.rows[2][3], "屋面\"");
  // Only the line of two fields counts as skipped; the title line and the empty line do not.
  EXPECT_EQ(table.recordsSkipped, 1u);
  EXPECT_EQ(table.rowsPastLimit, 0u);
}

TEST(DwgDirCsvTest, OnlyATitleLineIsOneEmptyBook) {
  DirectoryTable table = LoadDirectoryRecords(dwg_dir_testing::DefaultShownItems(),
                                              ParseCsvRecords(Ansi("分册,项目,序号\r\n")));
  EXPECT_TRUE(table.rows.empty());
  // With no row to name a book, the table still gets one, under a default name and with no rows.
  EXPECT_EQ(table.books, (std::vector<DirectoryBook>{{"图纸目录", 0, 0}}));
}

TEST(DwgDirCsvTest, ExportedTableReadsBackWithAQuotedComma) {
  DirectoryTable table;
  table.shownItems = dwg_dir_testing::DefaultShownItems();
  // The name with a comma is a tie: quoted, the line is one row of seven fields; split at every
  // comma, it has eight, also a row's width. One row against one lets the quoted reading stand.
  // The table's books are left unset here, since reading back derives them from the rows.
  table.rows = {{"分册1", "建筑", "1", "平面,立面", "A1", "J-01", "1"},
                {"分册1", "建筑", "2", "说\"明\"", "A1", "J-02", "1"}};
  const std::string bytes = FormatDirectoryCsv(table);
  EXPECT_EQ(bytes.substr(0, bytes.find("\r\n")), Ansi("分册,项目,序号,图纸名称,图幅,图号,张数"));
  DirectoryTable back =
      LoadDirectoryRecords(dwg_dir_testing::DefaultShownItems(), ParseCsvRecords(bytes));
  EXPECT_EQ(back.rows, table.rows);
  EXPECT_EQ(back.books, (std::vector<DirectoryBook>{{"分册1", 0, 2}}));
}

TEST(DwgDirCsvTest, ItemsMapToTheirColumns) {
  // The remark shown and the sequence hidden: each value stands under its own title.
  std::vector<DwgDirItem> shown = {{"BOOK", "分册", true, true, 0},
                                   {"DR_TM", "图纸名称", true, true, 300},
                                   {"DR_BZ", "备注", true, true, 180},
                                   {"OTHER", "其它", true, true, 10}};
  DirectoryEntry entry{"b", "x", "1", "name", "no", "A1", "2", "remark"};
  // A shown item with an unknown code gives an empty cell, so the row keeps one value for each
  // shown column.
  EXPECT_EQ(MakeDirectoryRow(shown, entry), (std::vector<std::string>{"b", "name", "remark", ""}));
}

TEST(DwgDirCsvTest, TabsShowTheirOwnBookOnly) {
  const std::vector<std::string> row10 = {"分册10", "x"};
  // Names are compared whole: 分册1 is a prefix of 分册10 but does not match it.
  EXPECT_FALSE(RowShownInBook(row10, 0, "分册1"));
  EXPECT_TRUE(RowShownInBook(row10, 0, "分册10"));
  // An empty book name shows the row whatever its book.
  EXPECT_TRUE(RowShownInBook(row10, 0, ""));
  // Column 5 lies past the end of this two-field row, so there is no book to compare and the row
  // is shown.
  EXPECT_TRUE(RowShownInBook(row10, 5, "分册1"));
}

}  // namespace
