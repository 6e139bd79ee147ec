/*
 * Runs each text function over a table of inputs and expected results, chosen around the bounds
 * where the answer changes. SCOPED_TRACE names the failing entry, since the checks of a table
 * share one line.
 */
#include "client/upload/upload_text.h"

#include <gtest/gtest.h>

#include "client/upload/sync_resources.h"

namespace {

TEST(FormatFileSizeTextTest, EachUnitStartsAboveTheLastOnesBound) {
  // The unit names come from the string table, so the resources are registered before the first
  // size is formatted.
  RegisterSyncResources();
  // Each bound appears twice, exact and one byte above, to pin down the strict comparison: 1024
  // still counts in bytes, while 1025 / 1024 is about 1.001 and prints as 1.00 KB.
  const struct {
    std::uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 字节"},
      {1024, "1024 字节"},
      {1025, "1.00 KB"},
      {1048576, "1024.00 KB"},
      {1048577, "1.00 MB"},
      {1073741824, "1024.00 MB"},
      {1073741825, "1.00 GB"},
      // Past 32 bits the size is still the file's own.
      {5ull * 1073741824, "5.00 GB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(FormatFileSizeText(c.bytes), c.text);
  }
}

TEST(GetVersionedFileNameTest, VersionGoesBeforeTheLastExtension) {
  // Versions 0 and -5 are both raised to 1. "a.b.dwg" shows that the last dot counts, and "readme"
  // that the mark goes at the end when there is no dot.
  const struct {
    const char* name;
    int version;
    const char* versioned;
  } cases[] = {
      {"plan.dwg", 3, "plan-$3$.dwg"},
      {"plan.dwg", 0, "plan-$1$.dwg"},
      {"plan.dwg", -5, "plan-$1$.dwg"},
      {"a.b.dwg", 2, "a.b-$2$.dwg"},
      {"平面图.dwg", 12, "平面图-$12$.dwg"},
      {"readme", 4, "readme-$4$"},
      {".dwg", 1, "-$1$.dwg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GetVersionedFileName(c.name, c.version), c.versioned);
  }
}

TEST(UploadOperationFromTextTest, OnlyTheExactTextsAreOperations) {
  // The leading space in the last entry proves that the text is not trimmed before it is compared.
  const struct {
    const char* text;
    UploadOperation operation;
  } cases[] = {
      {"上传新文件", kUploadNewFile},
      {"上传覆盖", kUploadOverwrite},
      {"生成新版", kUploadNewVersion},
      {"不上传", kUploadNone},
      {"", kUploadNone},
      {" 上传覆盖", kUploadNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(UploadOperationFromText(c.text), c.operation);
  }
}

TEST(GetFileIconIndexTest, UpperCaseExtensionsPickTheirIcon) {
  // "DWGX" would find the DWG icon if the lookup matched prefixes, and the empty extension must
  // get the fallback icon as well.
  const struct {
    const char* extension;
    int icon;
  } cases[] = {
      {"DWG", 4},
      {"DXF", 5},
      {"DWF", 6},
      {"BMP", 7},
      {"DIB", 8},
      {"JPG", 9},
      {"GIF", 10},
      {"JPEG", 11},
      {"PNG", 12},
      {"DOC", 13},
      {"DOCX", 14},
      {"XLS", 15},
      {"XLSX", 16},
      {"PPT", 17},
      {"PPTX", 18},
      {"TXT", 19},
      {"RTF", 19},
      {"ZIP", 20},
      {"RAR", 21},
      {"PDF", 22},
      {"AVI", 23},
      {"RMVB", 24},
      {"WMV", 25},
      // Lower case is not recognised: the grid passes upper-case extensions.
      {"rtf", 27},
      {"DWGX", 27},
      {"", 27},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extension);
    EXPECT_EQ(GetFileIconIndex(c.extension), c.icon);
  }
}

TEST(XrefCellTextTest, AnEmptyListShowsAsAnEmptyCell) {
  // A lone bracket is both the first and the last character, so it must not pass for a list. "[x]"
  // has the right ends but something between them, and is shown unchanged.
  const struct {
    const char* info;
    const char* cell;
  } cases[] = {
      {"", ""},
      {"[]", ""},
      {" [ ]\r\n", ""},
      {"[{\"Id\":12,\"Ver\":3,\"Name\":\"底图.dwg\"}]",
       "[{\"Id\":12,\"Ver\":3,\"Name\":\"底图.dwg\"}]"},
      {"[", "["},
      {"]", "]"},
      {"[x]", "[x]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.info);
    EXPECT_EQ(XrefCellText(c.info), c.cell);
  }
}

}  // namespace
