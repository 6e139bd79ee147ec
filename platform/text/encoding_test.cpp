/*
 * Checks the conversions between UTF-8 and page 936, UTF-16 and UTF-32 with tables of inputs and
 * expected bytes. The tables give the replaced flag next to the text, because a conversion reports
 * bad input through that flag and still returns a result. Page 936 gets the most attention: a
 * sweep over its double-byte range proves the round trip, and further tables cover private-use
 * codes, best fits and broken pairs.
 */
#include "platform/text/encoding.h"

#include <gtest/gtest.h>

#include "platform/text/utf8.h"

namespace platform::text {
namespace {

// Shared by tests of both directions: the one side is the input and the other the expected output,
// and replaced belongs to the direction under test. With replaced set, the two sides need not
// convert back into each other.
struct AnsiCase {
  const char* name;
  std::string utf8;
  std::string ansi;
  bool replaced;
};

// A prefix counts characters, not bytes, and never ends inside a sequence.
TEST(EncodingTest, Utf8PrefixCountsCharacters) {
  // A count beyond the end gives the whole text and a count of zero gives none. The four bytes of
  // the emoji count as one character.
  const struct {
    const char* text;
    size_t count;
    const char* prefix;
  } cases[] = {
      {"ERROR404", 3, "ERR"},
      {"错误页面说明", 4, "错误页面"},
      {"a错b", 2, "a错"},
      {"短", 8, "短"},
      {"", 3, ""},
      {"abc", 0, ""},
      {"\xF0\x9F\x98\x80x", 1, "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(utf8_prefix(c.text, c.count), c.prefix);
  }
}

// Each byte of a truncated sequence is replaced by itself: E4 B8 at the end first becomes two
// U+FFFD, then two question marks.
TEST(EncodingTest, Utf8ToAnsiTable) {
  const AnsiCase cases[] = {
      {"ascii", "C:\\dwg\\a.dwg", "C:\\dwg\\a.dwg", false},
      {"chinese", "中文", "\xD6\xD0\xCE\xC4", false},
      {"euro is 0x80", "\xE2\x82\xAC", "\x80", false},
      {"trail byte 0x5C", "\xE5\x8C\xBC", "\x85\x5C", false},  // 匼 ends in a back-slash byte
      {"hangul has no mapping",
       "a\xED\x95\x9C"
       "b",
       "a?b", true},
      {"emoji is two UTF-16 units, each the default", "\xF0\x9F\x98\x80", "??", true},
      {"invalid utf-8", "x\xFFy", "x?y", true},
      {"truncated sequence", "x\xE4\xB8", "x??", true},
      {"empty", "", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Converted out = utf8_to_ansi(c.utf8);
    EXPECT_EQ(out.text, c.ansi);
    EXPECT_EQ(out.replaced, c.replaced);
    // Being representable is the exact opposite of replaced, so each row tests both calls.
    EXPECT_EQ(is_ansi_representable(c.utf8), !c.replaced);
  }
}

// D6 30 gives a single question mark because the lead byte takes the digit with it. FF lies just
// above the last lead byte, FE, so it is looked up alone and the letter after it survives.
TEST(EncodingTest, AnsiToUtf8Table) {
  const AnsiCase cases[] = {
      {"chinese", "中文", "\xD6\xD0\xCE\xC4", false},
      {"trail byte 0x5C", "\xE5\x8C\xBC", "\x85\x5C", false},
      {"euro", "\xE2\x82\xAC", "\x80", false},
      {"lead byte at the end", "a?", "a\xD6", true},
      {"lead byte before a digit takes the digit", "?", "\xD6\x30", true},
      {"byte 0xFF",
       "\xEF\xA3\xB5"
       "a",
       "\xFF"
       "a",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Converted out = ansi_to_utf8(c.ansi);
    EXPECT_EQ(out.text, c.utf8);
    EXPECT_EQ(out.replaced, c.replaced);
  }
}

TEST(EncodingTest, AnsiRoundTripOfEveryDoubleByteCharacter) {
  // Every two-byte character that the code page defines comes back unchanged.
  size_t defined = 0;
  // 126 lead bytes times 190 trail bytes (191 values from 40 to FE, less 7F) make the 23,940 pairs
  // expected at the end.
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F)
        continue;
      std::string ansi{static_cast<char>(lead), static_cast<char>(trail)};
      Converted utf8 = ansi_to_utf8(ansi);
      // Skipping a pair hides it from the round-trip check, so the final count is what catches a
      // character that is no longer read.
      if (utf8.replaced)
        continue;
      ++defined;
      Converted back = utf8_to_ansi(utf8.text);
      // ASSERT stops at the first bad pair, where EXPECT could print thousands of failures.
      ASSERT_FALSE(back.replaced) << std::hex << lead << " " << trail;
      ASSERT_EQ(back.text, ansi) << std::hex << lead << " " << trail;
    }
  }
  // Every code of the range is a character on Windows: GBK's 21,791 and the rest private use.
  EXPECT_EQ(defined, 23940u);
}

// Code page 936 as Windows converts it, beyond GBK: the user-defined areas and the gaps
// of the standard rows as private-use characters in Windows' order, its best fit, and its
// reading of broken bytes.
TEST(EncodingTest, AnsiAsWindowsConvertsItTable) {
  struct Case {
    const char* name;
    std::string utf8;
    std::string ansi;
    bool replaced;
    bool round_trip;  // the ANSI bytes read back as the same text
  };
  // The private-use characters run on from area to area. AA-AF has 6 rows of 94 codes, 564 in all,
  // so it ends at U+E233 and F8A1 is U+E234. In row A1 the trails 40 to 7E are 63 codes, so A140
  // is U+E4C6 and A180, the next after the gap, is U+E505.
  const Case cases[] = {
      {"first user-defined code, lead AA", "\xEE\x80\x80", "\xAA\xA1", false, true},
      {"end of the AA-AF area", "\xEE\x88\xB3", "\xAF\xFE", false, true},
      {"start of the F8-FE area", "\xEE\x88\xB4", "\xF8\xA1", false, true},
      {"end of the F8-FE area", "\xEE\x93\x85", "\xFE\xFE", false, true},
      {"start of the A1-A7 area", "\xEE\x93\x86", "\xA1\x40", false, true},
      {"A1-A7 area after the 7F gap", "\xEE\x94\x85", "\xA1\x80", false, true},
      {"end of the A1-A7 area", "\xEE\x9D\xA5", "\xA7\xA0", false, true},
      {"a gap in row A2", "\xEE\x9D\xA6", "\xA2\xAB", false, true},
      {"private use between Chinese", "中\xEE\x80\x81文", "\xD6\xD0\xAA\xA2\xCE\xC4", false, true},
      {"byte FF", "\xEF\xA3\xB5", "\xFF", false, true},
      {"best fit: accented capital as its small letter", "\xC3\x80", "\xA8\xA4", true, false},
      {"best fit: superscript two", "\xC2\xB2", "2", true, false},
      {"best fit: cent sign", "\xC2\xA2", "\xA1\xE9", true, false},
      {"best fit: eth as D", "\xC3\x90", "D", true, false},
      {"best fit: compatibility ideograph", "\xE3\x86\x92", "\xD2\xBB", true, false},
      {"no best fit: hangul", "\xED\x95\x9C", "?", true, false},
      {"beyond the basic plane: two defaults",
       "a\xF0\xA0\x80\x80"
       "b",
       "a??b", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Converted written = utf8_to_ansi(c.utf8);
    EXPECT_EQ(written.text, c.ansi);
    EXPECT_EQ(written.replaced, c.replaced);
    Converted read = ansi_to_utf8(c.ansi);
    // Even bytes written as a best fit or a question mark are valid page 936, so reading them back
    // replaces nothing. Only the comparison of the texts below shows the loss.
    EXPECT_FALSE(read.replaced);
    EXPECT_EQ(read.text == c.utf8, c.round_trip);
  }
}

// The byte after a lead byte is lost with it even when it is a line feed, so broken input can join
// two lines. FF is a character when alone, but after FE it is taken as a trail.
TEST(EncodingTest, BrokenAnsiReadsAsWindowsReadsItTable) {
  const AnsiCase cases[] = {
      {"a pair with a bad second byte is one '?' and takes it", "?x", "\x81\x20x", true},
      {"a lead byte before a line end takes it", "a?b", "a\xD6\nb", true},
      {"a lead byte at the very end", "中?", "\xD6\xD0\xB0", true},
      {"a lead byte before 0x7F", "?", "\x81\x7F", true},
      {"a lead byte before 0xFF", "?", "\xFE\xFF", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Converted out = ansi_to_utf8(c.ansi);
    EXPECT_EQ(out.text, c.utf8);
    EXPECT_EQ(out.replaced, c.replaced);
  }
}

TEST(EncodingTest, Utf16RoundTripAndLittleEndianBytes) {
  std::string text = "A中\xF0\x9F\x98\x80";
  std::u16string wide = utf8_to_utf16(text);
  // U+1F600 less 0x10000 is 0xF600: its upper bits, 0x3D, give D83D and its low ten bits, 0x200,
  // give DE00.
  EXPECT_EQ(wide, (std::u16string{u'A', u'\u4E2D', 0xD83D, 0xDE00}));
  EXPECT_EQ(utf16_to_utf8(wide), text);
  // The length is passed because the bytes contain a zero, at which a plain C string would end.
  EXPECT_EQ(utf16_to_le_bytes(u"A\u4E2D"), std::string("A\0\x2D\x4E", 4));
  EXPECT_EQ(utf16_from_le_bytes(std::string("A\0\x2D\x4E\x01", 5)), u"A\u4E2D");
}

TEST(EncodingTest, InvalidInputIsReplacedNotDropped) {
  bool replaced = false;
  // C0 can begin no valid sequence and AF is a continuation byte without a start, so each becomes
  // its own U+FFFD.
  EXPECT_EQ(utf8_to_utf16("a\xC0\xAF"
                          "b",
                          &replaced),
            (std::u16string{u'a', 0xFFFD, 0xFFFD, u'b'}));
  EXPECT_TRUE(replaced);
  // Cleared so that the value left by the call above cannot satisfy the next check.
  replaced = false;
  EXPECT_EQ(utf16_to_utf8(std::u16string{u'x', 0xDC00}, &replaced), "x\xEF\xBF\xBD");
  EXPECT_TRUE(replaced);

  EXPECT_TRUE(is_valid_utf8("中文 plain"));
  // In order: an overlong zero, the surrogate D800, the value 0x110000 just past the Unicode
  // range, a sequence cut short and a lone continuation byte.
  for (const char* bad : {"\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE4\xB8", "\x80"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(is_valid_utf8(bad));
    Converted clean = sanitize_utf8(bad);
    EXPECT_TRUE(clean.replaced);
    EXPECT_TRUE(is_valid_utf8(clean.text));
  }
}

TEST(EncodingTest, Utf32Table) {
  struct Case {
    const char* name;
    std::string utf8;
    std::u32string utf32;
    bool replaced;
  } const cases[] = {
      {"every length", "A\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", U"A\u00E9\u4E2D\U0001F600", false},
      {"an overlong form", "\xC0\xAF", {0xFFFD, 0xFFFD}, true},
      {"a surrogate's bytes", "\xED\xA0\xBD", {0xFFFD, 0xFFFD, 0xFFFD}, true},
      {"empty", "", U"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts as the opposite of the expected value, so a row passes only if the call writes the
    // flag, also when nothing was replaced.
    bool replaced = !c.replaced;
    EXPECT_EQ(utf8_to_utf32(c.utf8, &replaced), c.utf32);
    EXPECT_EQ(replaced, c.replaced);
  }
  // What has no UTF-8 form becomes U+FFFD instead of bytes that are no UTF-8.
  bool replaced = false;
  // Unlike in UTF-16, two surrogates in UTF-32 are not joined into one character: each is
  // replaced, and so is 0x110000.
  EXPECT_EQ(utf32_to_utf8(std::u32string{0xD83D, 0xDE00, 0x110000, U'x'}, &replaced),
            "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDx");
  EXPECT_TRUE(replaced);
  // The flag is still true from the call above, so this also checks that a good text sets it back
  // to false.
  EXPECT_EQ(utf32_to_utf8(U"A\u00E9\U0001F600", &replaced), "A\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_FALSE(replaced);
}

}  // namespace
}  // namespace platform::text
