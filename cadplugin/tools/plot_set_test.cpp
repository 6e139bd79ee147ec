/*
 * Checks the stored text form in both directions, then what Parse takes from texts of different
 * lengths, then the setters for paper name and orientation. Apart from the first, the table rows
 * extend one 22-field text, so they show at which field count each optional group starts to be
 * read.
 */
#include "cadplugin/tools/plot_set.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* kStoredExample =
    "打印设置1||DWG To PDF.pc3|||横向|acad.ctb|0|毫米|自定义|1.000|100.000|0|0|0.000|0.000|0|1|1|0|"
    "0|0|1||||||0|0.000|0.000";

TEST(PlotSetTest, TheStoredTextOfASetAndBack) {
  PlotSet set;
  set.strName = "打印设置1";
  set.strPlotter = "DWG To PDF.pc3";
  set.strOrientation = "横向";
  set.strStyleSheet = "acad.ctb";
  set.strUnits = "毫米";
  set.SetCustomScale(100);
  EXPECT_EQ(set.strScaleText, "1:100");
  EXPECT_EQ(set.Format(), kStoredExample);

  PlotSet read;
  ASSERT_TRUE(read.Parse(kStoredExample));
  EXPECT_EQ(read.Format(), kStoredExample);
  EXPECT_EQ(read.dScaleDenominator, 100);
  EXPECT_EQ(read.strScaleText, "");  // not stored
}

TEST(PlotSetTest, ShortAndOddTextsKeepTheDefaultsOfWhatTheyLack) {
  // The checks at the end of the loop rely on these values: "x" as the denominator holds no number
  // and reads 0, 3 as the lineweight flag reads as on, and -1.25 must keep its sign.
  const std::string fields22 = "a|b|c|d|e|f|g|1|h|i|2.5|x|3|0|-1.25|7|0|0|0|1|1|1";
  const struct {
    const char* name;
    std::string text;
    bool read;
    bool plotToFile, swap;
    const char* spare1;
    double portX, numerator;
  } cases[] = {
      {"21 fields are no set", "a|b|c|d|e|f|g|1|h|i|2|3|0|0|0|0|0|1|1|0|0", false, true, false, "",
       0, 0},
      {"22 fields keep plot-to-file on", fields22, true, true, false, "", 0, 2.5},
      {"23rd field taken", fields22 + "|0", true, false, false, "", 0, 2.5},
      {"spares only with 28", fields22 + "|0|s1|s2|s3|s4", true, false, false, "", 0, 2.5},
      {"28 fields", fields22 + "|0|s1|s2|s3|s4|s5", true, false, false, "s1", 0, 2.5},
      {"29: swap; 30 alone not taken", fields22 + "|1|s1|s2|s3|s4|s5| 7|9", true, true, true, "s1",
       0, 2.5},
      {"31 fields", fields22 + "|1|s1|s2|s3|s4|s5|1|9.5|-2", true, true, true, "s1", 9.5, 2.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlotSet set;
    // A marker: a refused text must leave it in place, while a text that is read replaces it with
    // "a".
    set.strName = "kept";
    EXPECT_EQ(set.Parse(c.text), c.read);
    if (!c.read) {
      EXPECT_EQ(set.strName, "kept");
      continue;
    }
    EXPECT_EQ(set.bPlotToFile, c.plotToFile);
    EXPECT_EQ(set.bSwapOrientation, c.swap);
    EXPECT_EQ(set.strSpare[0], c.spare1);
    EXPECT_EQ(set.dPortOffsetX, c.portX);
    EXPECT_EQ(set.dScaleNumerator, c.numerator);
    // A number that is none reads 0; a flag is its leading integer not 0.
    EXPECT_EQ(set.dScaleDenominator, 0);
    EXPECT_TRUE(set.bScaleLineweights);
    EXPECT_EQ(set.dLandOffsetX, -1.25);
  }
}

TEST(PlotSetTest, PaperNameAndOrientationCodes) {
  PlotSet set;
  set.strMediaName = "ISO_A3";
  set.SetPaperName("标准图框", "A3");
  EXPECT_EQ(set.strPaperName, "标准图框A3");
  EXPECT_EQ(set.strMediaName, "");
  const struct {
    const char* code;
    const char* orientation;
  } codes[] = {{"H", "横向"}, {"V", "纵向"}, {"X", "纵向"}, {"h", "纵向"}};
  // One set goes through the codes in order, so "X" and "h" are expected to leave the portrait
  // value that "V" set just before them.
  for (const auto& c : codes) {
    set.SetOrientation(c.code);
    EXPECT_EQ(set.strOrientation, c.orientation) << c.code;
  }
}

}  // namespace
