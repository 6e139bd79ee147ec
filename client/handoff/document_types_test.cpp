/*
 * Runs tables of paths and extensions through both functions, each row traced by its input so that
 * a failure names it.
 */
#include "client/handoff/document_types.h"

#include <gtest/gtest.h>

namespace {

TEST(DocumentTypesTest, ExtensionIsAfterTheLastDotOfTheWholePath) {
  struct Case {
    const char* path;
    const char* extension;
  } cases[] = {
      {"D:\\work\\plan.dwg", "DWG"},
      {"D:\\v1.2\\readme", "2\\README"},  // the only dot lies in a folder name
      {"README", "README"},
      {"", ""},
      {"a.b.Pdf", "PDF"},
      {"name.", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(GetFileExtension(c.path), c.extension);
  }
}

TEST(DocumentTypesTest, TypeCodesIgnoreCase) {
  struct Case {
    const char* extension;
    // Written as plain numbers, not as the constants, so that changing the value of a constant
    // fails here.
    int code;
  } cases[] = {
      {"dwg", 0},  {"DxF", 0}, {"DWF", 0},  {"docx", 1},  {"PPT", 1},         {"xlsx", 1},
      {"frm", 2},  {"PDF", 3}, {"jpeg", 4}, {"Tif", 4},   {"bmp", 4},         {"rvt", 5},
      {"ADSK", 5}, {"rte", 5}, {"", 255},   {"TXT", 255}, {"2\\README", 255}, {"DWGX", 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extension);
    EXPECT_EQ(GetFileTypeCode(c.extension), c.code);
  }
  // The two steps chained: the path gives "RFA", and "RFA" gives the Revit code.
  EXPECT_EQ(GetFileTypeCode(GetFileExtension("C:\\a\\b.Rfa")), kFileTypeRevit);
}

}  // namespace
