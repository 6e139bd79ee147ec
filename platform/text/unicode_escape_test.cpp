/*
 * Covers decoding of whole texts, the position handling of the single reader, and writing escapes
 * that are then read back. Malformed escapes must come through as plain text, whereas unpaired
 * surrogates become U+FFFD.
 */
#include "platform/text/unicode_escape.h"

#include <gtest/gtest.h>

namespace platform::text {
namespace {

TEST(UnicodeEscapeTest, DecodeTable) {
  struct Case {
    const char* name;
    std::string text;
    // In "A\U+4E2DB" the final B is also a hexadecimal digit, but it stays text because an escape
    // takes exactly four.
    std::string decoded;
  } const cases[] = {
      {"no escape", "a\\b", "a\\b"},
      {"one escape", "A\\U+4E2DB", "A中B"},
      {"lower-case u and hex digits", "\\u+4e2d", "中"},
      {"a surrogate pair", "\\U+D83D\\U+DE00", "\xF0\x9F\x98\x80"},
      {"a high surrogate alone", "a\\U+D83Db",
       "a\xEF\xBF\xBD"
       "b"},
      {"a high surrogate before a letter escape", "\\U+D83D\\U+0041",
       "\xEF\xBF\xBD"
       "A"},
      {"a low surrogate alone", "\\U+DE00", "\xEF\xBF\xBD"},
      {"two high surrogates", "\\U+D83D\\U+D83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"too short", "\\U+12", "\\U+12"},
      {"not hexadecimal", "\\U+12G4", "\\U+12G4"},
      {"a sign is no digit", "\\U+-123", "\\U+-123"},
      {"line breaks", "a\\U+000D\\U+000Ab", "a\r\nb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode_unicode_escapes(c.text), c.decoded);
  }
}

TEST(UnicodeEscapeTest, ReadAdvancesPastWhatItTook) {
  // The pair fills positions 1 to 14, "y" stands at 15 and the last escape runs from 16 to the end
  // at 23.
  std::string text = "x\\U+D83D\\U+DE00y\\U+0041";
  size_t pos = 0;
  // No escape starts at "x", so the position must not move.
  EXPECT_EQ(read_unicode_escape(text, pos), std::nullopt);
  EXPECT_EQ(pos, 0u);
  pos = 1;
  EXPECT_EQ(read_unicode_escape(text, pos), U'\U0001F600');
  EXPECT_EQ(pos, 15u);
  pos = 16;
  EXPECT_EQ(read_unicode_escape(text, pos), U'A');
  EXPECT_EQ(pos, text.size());
}

TEST(UnicodeEscapeTest, AppendTableAndRoundTrip) {
  struct Case {
    char32_t cp;
    const char* escape;
  } const cases[] = {
      {0x0D, "\\U+000D"},
      {0x4E2D, "\\U+4E2D"},
      {0xFFFD, "\\U+FFFD"},
      {0x1F600, "\\U+D83D\\U+DE00"},
      {0x10FFFF, "\\U+DBFF\\U+DFFF"},
  };
  // U+FFFD is in the table as a real character: its own escape must read back the same as any
  // other.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.escape);
    std::string out;
    append_unicode_escape(out, c.cp);
    EXPECT_EQ(out, c.escape);
    size_t pos = 0;
    EXPECT_EQ(read_unicode_escape(out, pos), c.cp);
  }
}

}  // namespace
}  // namespace platform::text
