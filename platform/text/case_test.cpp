/*
 * Checks equality and hash on the same table of pairs, since an unordered container finds a key
 * only when the two agree, then order, conversion and a set that uses both.
 */
#include "platform/text/case.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace platform::text {
namespace {

TEST(CaseTest, EqualsIgnoreCaseTable) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  } const cases[] = {
      {"TmpCmdData.ini", "tmpcmddata.INI", true},
      {"Ärger", "äRGER", true},
      {"ＡＢＣ", "ａｂｃ", true},  // full-width letters
      {"ΣΟΦΙΑ", "σοφια", true},
      {"中文", "中文", true},
      {"Straße", "STRASSE", false},  // simple folding only, as Windows compares names
      {"abc", "abcd", false},
      {"a\xFF", "a\xFE", false},  // invalid bytes compare as themselves
      {"a\xFF", "A\xFF", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(equals_ignore_case(c.a, c.b), c.equal);
    // Unequal texts may share a hash, so the hashes are compared only for pairs that must be
    // equal.
    if (c.equal) {
      EXPECT_EQ(IgnoreCaseHash{}(c.a), IgnoreCaseHash{}(c.b));
    }
  }
}

TEST(CaseTest, OrderAndConversion) {
  EXPECT_LT(compare_ignore_case("apple", "BANANA"), 0);
  EXPECT_GT(compare_ignore_case("Zeta", "alpha"), 0);
  // The folded texts agree up to the end of the shorter one, which then sorts first.
  EXPECT_LT(compare_ignore_case("ab", "ABC"), 0);
  EXPECT_EQ(to_lower("C:\\Users\\ÄBC\\中.DWG"), "c:\\users\\äbc\\中.dwg");
  EXPECT_EQ(to_upper("close"), "CLOSE");

  std::unordered_set<std::string, IgnoreCaseHash, IgnoreCaseEqual> names{"Layer0"};
  EXPECT_TRUE(names.count("LAYER0"));
}

}  // namespace
}  // namespace platform::text
