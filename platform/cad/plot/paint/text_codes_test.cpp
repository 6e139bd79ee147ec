/*
 * Checks the single-line and the multiline decoder against tables of inputs and expected results.
 * Each row is independent and carries a name, which is traced so that a failure tells its row, and
 * a failed row does not stop those after it.
 */
#include "platform/cad/plot/paint/text_codes.h"

#include <gtest/gtest.h>

namespace platform::cad::plot {
namespace {

TEST(TextCodesTest, DecodeTable) {
  struct Case {
    const char* name;
    std::string text;
    std::string shown;
  } const cases[] = {
      {"the special characters", "%%c%%d%%p%%%", "Ø°±%"},
      {"an escape before a control code", "\\U+0025%%d", "%°"},
      {"under- and overline toggles", "%%u50%%o", "50"},
      {"an unknown control code stays", "\\U+4E2D%%x", "中%%x"},
      {"lower-case escape", "\\u+00e9", "é"},
      {"too short for an escape", "\\U+12", "\\U+12"},
      {"a lone %%", "%%", "%%"},
      {"a surrogate pair", "a\\U+D83D\\U+DE00b",
       "a\xF0\x9F\x98\x80"
       "b"},
      {"a high surrogate alone", "\\U+D83Dx",
       "\xEF\xBF\xBD"
       "x"},
      {"a low surrogate alone", "\\U+DE00", "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode_text_codes(c.text), c.shown);
  }
}

// Backslashes are doubled for C++: the escaped braces row hands the decoder two backslashes, then
// a backslash before each brace, and expects one backslash and both braces on a single line.
TEST(TextCodesTest, MTextLinesTable) {
  struct Case {
    const char* name;
    std::string contents;
    std::vector<std::string> lines;
  } const cases[] = {
      {"paragraphs and an escape", "a\\U+4E2D\\Pb", {"a中", "b"}},
      {"a font change and a hard space", "{\\fArial;x}\\~y", {"x y"}},
      {"a stacked fraction", "\\S1^2;", {"1/2"}},
      {"escaped braces", "\\\\\\{\\}", {"\\{}"}},
      {"a surrogate pair", "\\U+D83D\\U+DE00\\Px", {"\xF0\x9F\x98\x80", "x"}},
      {"a lone surrogate", "\\U+DE00", {"\xEF\xBF\xBD"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mtext_lines(c.contents), c.lines);
  }
}

}  // namespace
}  // namespace platform::cad::plot
