// The plug-in's text and path helpers.
#include "cadplugin/core/base/text_helpers.h"

#include <gtest/gtest.h>

namespace {

TEST(TextHelpersTest, SplitStringKeepsEmptyFieldsAndTakesLongSeparatorsWhole) {
  struct Case {
    const char* text;
    const char* separators;
    std::vector<std::string> fields;
  } cases[] = {
      {"a,,b", ",", {"a", "", "b"}},
      {"", ",", {""}},
      {"a||b", "||", {"a", "b"}},
      // Any character cuts, and the next field starts two characters later.
      {"a;b,c", ",;", {"a", "", ""}},
      {"abc", ",", {"abc"}},
      {"a,", ",", {"a", ""}},
  };
  // The row "a;b,c" shows the skip: the cut at 1 goes on at 3, directly on the comma, which gives
  // an empty field; that cut then skips the "c" as well and leaves the last field empty.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SplitString(c.text, c.separators), c.fields);
  }
}

TEST(TextHelpersTest, ExtentsComeFromSixOrEightFields) {
  struct Case {
    const char* text;
    bool ok;
    double x1, y1, x2, y2;
  } cases[] = {
      {"420,297,10,20,0,5", true, 0, 5, 10, 20}, {"1,2,420,297,0,0,420,297", true, 0, 0, 420, 297},
      {"0,0,420,297", false, 0, 0, 0, 0},        {"1,0,0,420,297", false, 0, 0, 0, 0},
      {"1,1,0,0,420,297,1", false, 0, 0, 0, 0},  {"1,1,1,1,0,0,420,297,1", false, 0, 0, 0, 0},
  };
  // The first row names its upper right corner first (10,20 and then 0,5), so it also proves that
  // the corners are sorted. The refused rows have 4, 5, 7 and 9 fields.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    platform::cad::Point3d ll, ur;
    // Must stop the test on a mismatch, as the points are not written when the text is refused.
    ASSERT_EQ(ParseExtents(c.text, &ll, &ur), c.ok);
    if (!c.ok)
      continue;
    // The table holds the bare corners; the margin is applied here.
    EXPECT_DOUBLE_EQ(ll.x, c.x1 - 0.0001);
    EXPECT_DOUBLE_EQ(ll.y, c.y1 - 0.0001);
    EXPECT_DOUBLE_EQ(ur.x, c.x2 + 0.0001);
    EXPECT_DOUBLE_EQ(ur.y, c.y2 + 0.0001);
  }
}

TEST(TextHelpersTest, AWindowHasAnAreaOnlyWithFourFiniteNumbersApart) {
  struct Case {
    const char* text;
    bool area;
  } cases[] = {
      {"420,297,0,0,420,297", true}, {"1,2,420,297,420,297,0,0", true},
      {"0,0,5,5,5,5", false},        {"0,0,0,0,420,0", false},
      {"0,0,a,b,c,d", false},        {"0,0,nan,0,420,297", false},
      {"0,0,0,0,inf,297", false},    {"0,0,420,297", false},
  };
  // Reversed corners still have an area. Letters read as four zeros and fail as a single point,
  // while "nan" and "inf" differ from their neighbours and fail only through the finite test.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ExtentsHaveArea(c.text), c.area);
  }
}

TEST(TextHelpersTest, SafeFileNamesAndBlanks) {
  // Mixes full-width and plain forms of the same characters, so a full-width slash must pass
  // through two replacements to end as "_".
  std::string name = "a＼b／c\\d/e:f*g?h\"i<j>k|l·m．n＿o—p－q（r）";
  MakeSafeFileName(name);
  EXPECT_EQ(name, "A_B_C_D_E-F-G-H-I-J-K-L.M.N_O-P-Q(R)");
  EXPECT_TRUE(EqualIgnoreSpaces("A B ", "AB"));
  EXPECT_FALSE(EqualIgnoreSpaces("AB", "AC"));
  EXPECT_EQ(RemoveSpaces(" a b "), "ab");
  EXPECT_TRUE(EqualNoCase("abc", "ABC"));
}

TEST(TextHelpersTest, RelativePathsSheetMultiplesAndScales) {
  EXPECT_EQ(GetRelativePath("/A/B/X.DWG", "/A/C/R.DWG"), "../c/r.dwg");
  EXPECT_EQ(GetRelativePath("/A/X.DWG", "/A/R.DWG"), "./r.dwg");
  // Only the root is shared here, which does not count, so the whole target comes back.
  EXPECT_EQ(GetRelativePath("/A/X.DWG", "/Z/R.DWG"), "/z/r.dwg");
  EXPECT_EQ(GetRelativePath("C:\\A\\B\\X.DWG", "C:\\A\\C\\R.DWG"), "../c/r.dwg");
  // Different drives share nothing, and the target keeps its backslashes.
  EXPECT_EQ(GetRelativePath("C:\\A\\X.DWG", "D:\\R.DWG"), "d:\\r.dwg");

  EXPECT_EQ(FormatA1Multiple(841, 594), "1.000");
  // The plain ratio is 0.2497, so the value shows the rounding to an eighth.
  EXPECT_EQ(FormatA1Multiple(420, 297), "0.250");
  // The plain ratio is 2.0017, which is rounded down.
  EXPECT_EQ(FormatA1Multiple(1189, 841), "2.000");
  EXPECT_EQ(FormatA1Multiple(0, 0), "0.000");

  EXPECT_EQ(GetStdScaleIndex("1:100"), 27);
  EXPECT_EQ(GetStdScaleIndex("ScaleFit"), 0);
  EXPECT_EQ(GetStdScaleIndex("1:1"), 16);
  EXPECT_EQ(GetStdScaleIndex("100:1"), 32);
  EXPECT_EQ(GetStdScaleIndex("1:1000"), -1);
}

}  // namespace
