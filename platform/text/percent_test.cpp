/*
 * Table tests for encoding and decoding, and direct checks of the byte sets that steer the
 * encoder. Encoding is tried with two configurations, decoding with well-formed and broken
 * escapes. The set test needs no encoder.
 */
#include "platform/text/percent.h"

#include <gtest/gtest.h>

namespace platform::text {
namespace {

using namespace std::string_literals;

TEST(PercentEncodeTest, KeptBytesPlusBlanksAndHexCase) {
  // Only letters and digits are kept here, so even "-" becomes "%2D", while a blank becomes "+".
  const PercentEncoding form(kAsciiAlphanumerics, ByteSet::of(" "));
  const PercentEncoding lower(kUrlUnreserved, ByteSet(), HexCase::kLower);
  struct Case {
    const char* name;
    const PercentEncoding& encoding;
    // A std::string from an s literal keeps its length, so the input that begins with a zero byte
    // is not cut to nothing.
    std::string input;
    std::string output;
  } const cases[] = {
      {"form", form, "a b/c"s, "a+b%2Fc"s},
      {"form, every byte outside is escaped", form, "\x00\x7F\xFF-"s, "%00%7F%FF%2D"s},
      {"unreserved, lower-case hex", lower, "~a-b._\xE4\xB8\xAD"s, "~a-b._%e4%b8%ad"s},
      {"empty", form, ""s, ""s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(percent_encode(c.input, c.encoding), c.output);
  }
}

TEST(PercentDecodeTest, Table) {
  struct Case {
    std::string text;
    // Nullopt marks a refused text, which differs from the empty string that empty input gives.
    std::optional<std::string> bytes;
  } const cases[] = {
      {"a%20b", "a b"},
      {"%e4%B8%ad", "\xE4\xB8\xAD"},
      {"%00", "\x00"s},
      {"a+b", "a+b"},
      {"", ""},
      {"%", std::nullopt},
      {"%4", std::nullopt},
      {"a%4", std::nullopt},
      {"%G0", std::nullopt},
      {"%0x", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(percent_decode(c.text), c.bytes);
  }
}

TEST(ByteSetTest, RangesUnionsAndComplements) {
  constexpr ByteSet controls = ByteSet::range(0x00, 0x1F);
  constexpr ByteSet marks = ByteSet::of("%@");
  // The complement spans all 256 values, so 0xFF belongs to it although neither source set
  // mentions it.
  constexpr ByteSet others = ~(controls | marks);
  EXPECT_TRUE(controls.contains(0x00));
  EXPECT_TRUE(controls.contains(0x1F));
  EXPECT_FALSE(controls.contains(0x20));
  EXPECT_TRUE(marks.contains('@'));
  EXPECT_FALSE(others.contains('%'));
  EXPECT_FALSE(others.contains(0x10));
  EXPECT_TRUE(others.contains(0xFF));
  EXPECT_TRUE(others.contains('a'));
}

}  // namespace
}  // namespace platform::text
