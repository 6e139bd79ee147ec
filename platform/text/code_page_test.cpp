/*
 * Runs short byte strings of several code pages through the decoder and compares both the UTF-8
 * text and the replaced flag. The table covers each route of decode: plain ASCII, UTF-8, page 936
 * and iconv. The other tests check that unlisted numbers are refused and that one decoder can be
 * moved and used again after a bad byte.
 */
#include "platform/text/code_page.h"

#include <gtest/gtest.h>

namespace platform::text {
namespace {

using namespace std::string_literals;

TEST(CodePageTest, DecodeTable) {
  struct Case {
    const char* name;
    unsigned code_page;
    // A literal is split where a letter such as b follows a hex escape, as the compiler would
    // otherwise read that letter as one more hex digit.
    std::string bytes;
    std::string utf8;
    bool replaced;
  } const cases[] = {
      {"1252", 1252, "caf\xE9", "café", false},
      {"1252 euro", 1252, "\x80", "\xE2\x82\xAC", false},
      {"437", 437, "\x82", "é", false},
      {"932", 932, "\x82\xA0", "あ", false},
      {"949", 949, "\xB0\xA1", "가", false},
      {"950", 950, "\xA4\xA4", "中", false},
      {"1361 (Johab)", 1361, "\x88\x61", "가", false},
      {"936", 936, "\xD6\xD0", "中", false},
      {"936 user-defined area", 936, "\xAA\xA1", "\xEE\x80\x80", false},
      {"936 bad trail: the lead takes it", 936, "\x81\x20x", "\xEF\xBF\xBDx", true},
      {"UTF-8", kUtf8CodePage, "中\xFF", "中\xEF\xBF\xBD", true},
      {"ascii in any page", 1251, "abc", "abc", false},
      {"932 lead byte at the end", 932, "a\x82", "a\xEF\xBF\xBD", true},
      {"932 bad trail: only the lead is dropped", 932, "\x81\x20x", "\xEF\xBF\xBD x", true},
      {"1253 byte without a character", 1253,
       "a\xAA"
       "b",
       "a\xEF\xBF\xBD"
       "b",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<Converted> out = code_page_to_utf8(c.code_page, c.bytes);
    // ASSERT leaves the test here, before an empty optional would be dereferenced below.
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(out->text, c.utf8);
    EXPECT_EQ(out->replaced, c.replaced);
  }
}

// iconv gives numbers of its own to other tables (37 is EBCDIC): only Windows' own
// code pages are taken.
TEST(CodePageTest, UnknownCodePagesAreRefused) {
  for (unsigned code_page : {0u, 37u, 500u, 1026u, 20127u, 65000u, 99999u}) {
    SCOPED_TRACE(code_page);
    EXPECT_FALSE(is_known_code_page(code_page));
    EXPECT_FALSE(CodePageDecoder::open(code_page).has_value());
  }
}

TEST(CodePageTest, ADecoderServesManyTextsAndMoves) {
  std::optional<CodePageDecoder> opened = CodePageDecoder::open(1252);
  ASSERT_TRUE(opened.has_value());
  CodePageDecoder decoder = std::move(*opened);
  EXPECT_EQ(decoder.code_page(), 1252u);
  // Bytes from 0x80 up are needed here: ASCII is copied without touching the converter, so it
  // would not show that the converter survived the move.
  EXPECT_EQ(decoder.decode("\xE9").text, "é");
  EXPECT_TRUE(decoder.decode("\x81").replaced);  // 0x81 has no character in 1252
  EXPECT_EQ(decoder.decode("\xE8").text, "è");   // the state was reset after the failure
}

}  // namespace
}  // namespace platform::text
