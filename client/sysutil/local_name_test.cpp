#include "client/sysutil/local_name.h"

#include <gtest/gtest.h>

namespace {

TEST(LocalNameTest, TakesOnlyWhatWindowsCouldHoldAsOneFileName) {
  for (const char* name : {"平面图.dwg", "a b.dwg", "null", "..a", "a..dwg", ".dwg", "审图 (1).pdf",
                           "a'b&c;d$e.dwg", "x-%u0022.dwg"})
    EXPECT_TRUE(LocalName::IsValid(name)) << name;
  for (const char* name : {"", ".", "..", "a\\b", "a/b", "C:x", "a*", "a?", "a\"b", "a<b", "a>b",
                           "a|b", "a\tb", "a\nb", "a\rb",
                           "a\x01"
                           "b",
                           "a\x1f"
                           "b"})
    EXPECT_FALSE(LocalName::IsValid(name)) << name;
  EXPECT_FALSE(LocalName::IsValid(std::string_view("a\0b", 3)));
  // The argument a program would be split at.
  EXPECT_FALSE(LocalName::IsValid("a\" \"--script\" \"x.scr\" \".dwg"));
}

TEST(LocalNameTest, AFolderPathIsLevelsOfSuchNames) {
  for (const char* path : {"", "建筑", "建筑/平面", "建筑\\平面\\", "a//b", "a/"})
    EXPECT_TRUE(LocalName::IsValidFolderPath(path)) << path;
  for (const char* path : {"/a", "\\a", "a/../b", "..", "a/.", "C:/x", "a/b\"c", "a/b|c", "a/\tb"})
    EXPECT_FALSE(LocalName::IsValidFolderPath(path)) << path;
}

TEST(LocalNameTest, JoinsWithOneSeparator) {
  const LocalName name = *LocalName::From("a.dwg");
  EXPECT_EQ(name.In("/w"), "/w/a.dwg");
  EXPECT_EQ(name.In("/w/"), "/w/a.dwg");
  EXPECT_EQ(name.In(""), "a.dwg");
}

}  // namespace
