/*
 * Checks the base64 functions by round trips and tables of exact results, and checks at compile
 * time that Base64Text and plain strings do not convert into each other implicitly. The tables set
 * the lenient decoder against the strict check: a missing padding or a blank is fine for the first
 * and refused by the second.
 */
#include "platform/text/base64.h"
#include "platform/text/base64_text.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace platform::text {
namespace {

// Plain and encoded texts never pass for each other without a call that says so.
static_assert(!std::is_convertible_v<std::string, Base64Text>);
static_assert(!std::is_convertible_v<const char*, Base64Text>);
static_assert(!std::is_convertible_v<Base64Text, std::string>);

using namespace std::string_literals;

TEST(Base64Test, RoundTripsEveryLengthAndByte) {
  std::string bytes;
  for (int i = 0; i < 256; ++i)
    bytes.push_back(static_cast<char>(i));
  // Lengths 0 to 7 end in a final group of one, two and three bytes, both alone and after whole
  // groups.
  for (size_t n = 0; n <= 7; ++n)
    EXPECT_EQ(base64_decode(base64_encode(bytes.substr(0, n))), bytes.substr(0, n));
  EXPECT_EQ(base64_decode(base64_encode(bytes)), bytes);
  // 256 bytes fill more than four lines of 57 bytes, so the decoder has to skip real line breaks.
  EXPECT_EQ(base64_decode(base64_encode(bytes, kBase64MimeLineChars)), bytes);
  EXPECT_EQ(base64_encode("Man"), "TWFu");
  EXPECT_EQ(base64_encode("Ma"), "TWE=");
  EXPECT_EQ(base64_decode("TW\nFu"), "Man");
}

// A full line of 76 characters holds 57 bytes, so the cases sit on either side of that edge. 115
// bytes make 39 groups: 156 characters, plus two breaks of two characters, is 160.
TEST(Base64Test, LinesBreakBetweenAndNeverAfterTheLast) {
  struct Case {
    size_t bytes;
    size_t line_chars;
    size_t length;
    size_t breaks;
  } const cases[] = {
      {57, kBase64MimeLineChars, 76, 0},   {58, kBase64MimeLineChars, 82, 1},
      {114, kBase64MimeLineChars, 154, 1}, {115, kBase64MimeLineChars, 160, 2},
      {115, kBase64OneLine, 156, 0},       {0, kBase64MimeLineChars, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    std::string encoded = base64_encode(std::string(c.bytes, 'x'), c.line_chars);
    EXPECT_EQ(encoded.size(), c.length);
    EXPECT_EQ(base64_encoded_length(c.bytes, c.line_chars), c.length);
    size_t breaks = 0;
    for (size_t at = encoded.find("\r\n"); at != std::string::npos;
         at = encoded.find("\r\n", at + 2)) {
      // Taking off the earlier breaks leaves the count of encoded characters, which must be whole
      // lines. With kBase64OneLine no break is found, so the remainder by zero is not reached.
      EXPECT_EQ((at - breaks * 2) % c.line_chars, 0u);
      ++breaks;
    }
    EXPECT_EQ(breaks, c.breaks);
    EXPECT_FALSE(encoded.ends_with("\r\n"));
  }
}

// Padding, breaks and any other character outside the alphabet are skipped, also in the
// middle; a final short group gives what its bits hold.
TEST(Base64Test, DecodeSkipsWhatIsOutsideTheAlphabet) {
  // In "YQ==YWI=" the padding does not end a group: the decoder reads YQYW as three bytes and
  // drops the lone I. The last case needs its s suffix, since a plain literal would stop at the
  // zero byte.
  struct Case {
    std::string text;
    std::string bytes;
  } const cases[] = {
      {"YWJj", "abc"},
      {"YW Jj\r\n", "abc"},
      {"YWI=", "ab"},
      {"YWI", "ab"},
      {"YQ==", "a"},
      {"YQ", "a"},
      {"Y", ""},
      {"", ""},
      {"YQ==YWI=", "a\x06\x16"},
      {"/wCA", "\xFF\x00\x80"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(base64_decode(c.text), c.bytes);
  }
}

// Several refusals have a valid length of four and fail for another reason: three "=", a letter
// after "=", a blank, and "-" and "_", which belong to the URL-safe alphabet.
TEST(Base64Test, StrictFormTable) {
  struct Case {
    const char* text;
    bool strict;
  } const cases[] = {
      {"YWJj", true},      {"YWI=", true},  {"YQ==", true},  {"", false},
      {"YWJ", false},      {"Y===", false}, {"YW=j", false}, {"YW J", false},
      {"YWJj\r\n", false}, {"+/+/", true},  {"-_-_", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(is_strict_base64(c.text), c.strict);
  }
}

}  // namespace
}  // namespace platform::text
