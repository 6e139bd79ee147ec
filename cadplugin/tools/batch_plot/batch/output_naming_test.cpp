/*
 * Pins the naming rules with a table of templates, fields and expected names, then compares the
 * two public functions on the same page number. The expected names are upper-case even where a
 * field is lower-case.
 */
#include "cadplugin/tools/batch_plot/batch/output_naming.h"

#include <gtest/gtest.h>

#include "cadplugin/tools/plot_node.h"

namespace {

constexpr const char* kDefault = "{DrawCode} {DrawName}";

// The fields are filled by position: code, name, page number, page total, sheet, completed,
// edition. Those left out stay empty, so a change of order in OutputNameFields changes what the
// cases mean.
struct NamingCase {
  const char* what;
  const char* templet;
  OutputNameFields fields;
  const char* expected;
};

TEST(ComposeOutputFileNameTest, FollowsTheTemplate) {
  // In the case of underscores only, the template and the name "_" make "___", which is stripped
  // to nothing; the result has to stay empty, with no substitute name. In the upward case the
  // separators become "_" while the dots stay, so the result is one file name.
  const NamingCase cases[] = {
      {"code, blank, name", kDefault, {"A-01", "平面图"}, "A-01 平面图"},
      {"empty code trimmed away", kDefault, {"", "平面图"}, "平面图"},
      {"empty template joins name and code", "", {"A-01", "平面图"}, "平面图-A-01"},
      {"empty template, no code", "", {"", "平面图"}, "平面图"},
      {"empty sheet leaves one underscore",
       "{DrawName}_{PageSize}_{PageNum}",
       {"", "平面图", "3", "10"},
       "平面图_03-10"},
      {"a one-character Chinese page number padded too",
       "{DrawName}_{PageNum}",
       {"", "平面图", "三", "十"},
       "平面图_0三-十"},
      {"page without total",
       "{DrawName}_{PageSize}_{PageNum}",
       {"", "平面图", "3", ""},
       "平面图_03"},
      {"trailing underscore of an empty edition", "{DrawName}_{Edition}", {"", "平面图"}, "平面图"},
      {"literal text upper-cased", "x{drawname}", {"", "plan"}, "XPLAN"},
      {"separators and colon made safe", "{DrawName}", {"", "a/b:c"}, "A_B-C"},
      {"a full-width colon stays", "{DrawName}", {"", "a：b"}, "A：B"},
      {"underscores only end empty", "{DrawName}__", {"", "_"}, ""},
      {"every occurrence replaced", "{DrawCode}-{DrawCode}", {"X1", "n"}, "X1-X1"},
      {"unknown braces stay", "{DrawName}{Other}", {"", "n"}, "N{OTHER}"},
      {"completed and sheet",
       "{DrawName}{Completed}{PageSize}",
       {"", "n", "", "", "A1", "施工"},
       "N施工A1"},
      {"a name leading upwards stays a file name", "{DrawName}", {"", "..\\..\\x"}, ".._.._X"},
  };
  for (const NamingCase& c : cases) {
    // Names the failing case in the output; the loop still goes on to the remaining ones.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ComposeOutputFileName(c.templet, c.fields), c.expected);
  }
}

// Template, name and page number are the same for both calls, so "03" against "3" shows the
// padding alone.
TEST(BuildOutputFileNameTest, KeepsThePageNumberAsStored) {
  CPlotNode node;
  node.m_strDrawName = "平面图";
  node.m_strPageNum = "3";
  const char* templet = "{DrawName}_{PageNum}";
  EXPECT_EQ(ComposeOutputFileName(templet, {"", "平面图", "3"}), "平面图_03");
  EXPECT_EQ(BuildOutputFileName(templet, node), "平面图_3");
}

}  // namespace
