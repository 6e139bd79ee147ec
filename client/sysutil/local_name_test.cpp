/*
 * Checks the name rules from both sides: which texts are taken or refused as a single name, how
 * the same rule applies to the levels of a folder path, and how a refused text is rewritten. The
 * last test covers the join with a folder.
 */
#include "client/sysutil/local_name.h"

#include <gtest/gtest.h>

namespace {

TEST(LocalNameTest, TakesOnlyWhatWindowsCouldHoldAsOneFileName) {
  for (const char* name : {"平面图.dwg", "a b.dwg", "null", "..a", "a..dwg", ".dwg", "审图 (1).pdf",
                           "a'b&c;d$e.dwg", "x-%u0022.dwg"})
    EXPECT_TRUE(LocalName::IsValid(name)) << name;
  // The literals with \x01 and \x1f are split because a following b would be read as another hex
  // digit of the escape.
  for (const char* name : {"", ".", "..", "a\\b", "a/b", "C:x", "a*", "a?", "a\"b", "a<b", "a>b",
                           "a|b", "a\tb", "a\nb", "a\rb",
                           "a\x01"
                           "b",
                           "a\x1f"
                           "b"})
    EXPECT_FALSE(LocalName::IsValid(name)) << name;
  // The length is given because a plain literal would end at the NUL and pass as "a".
  EXPECT_FALSE(LocalName::IsValid(std::string_view("a\0b", 3)));
  // The argument a program would be split at.
  EXPECT_FALSE(LocalName::IsValid("a\" \"--script\" \"x.scr\" \".dwg"));
}

TEST(LocalNameTest, AFolderPathIsLevelsOfSuchNames) {
  for (const char* path : {"", "建筑", "建筑/平面", "建筑\\平面\\", "a//b", "a/"})
    EXPECT_TRUE(LocalName::IsValidFolderPath(path)) << path;
  // "C:/x" has no leading separator and fails on the colon in its first level.
  for (const char* path : {"/a", "\\a", "a/../b", "..", "a/.", "C:/x", "a/b\"c", "a/b|c", "a/\tb"})
    EXPECT_FALSE(LocalName::IsValidFolderPath(path)) << path;
}

TEST(LocalNameTest, ASuggestedNameBecomesOneThatWindowsCouldHold) {
  struct Case {
    std::string_view suggested;
    const char* name;
  } cases[] = {
      {"report.pdf", "report.pdf"},
      {"a:b.pdf", "a_b.pdf"},
      {"a\\..\\b", "a_.._b"},
      {"x/y?.dwg", "x_y_.dwg"},
      {"审图 \"1\".pdf", "审图 _1_.pdf"},
      {"a\tb", "a_b"},
      {std::string_view("a\0b", 3), "a_b"},
      {"", "_"},
      {".", "_"},
      {"..", "__"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.suggested));
    const LocalName name = LocalName::Replacing(c.suggested);
    EXPECT_EQ(name.str(), c.name);
    // Whatever Replacing returns must also pass the strict check, dot names and empty text
    // included.
    EXPECT_TRUE(LocalName::IsValid(name.str()));
  }
}

TEST(LocalNameTest, JoinsWithOneSeparator) {
  const LocalName name = *LocalName::From("a.dwg");
  EXPECT_EQ(name.In("/w"), "/w/a.dwg");
  EXPECT_EQ(name.In("/w/"), "/w/a.dwg");
  EXPECT_EQ(name.In(""), "a.dwg");
}

}  // namespace
