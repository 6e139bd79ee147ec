/*
 * Checks the building blocks under the tag reader and writer: number and handle texts, the value
 * type of each group code, the text codec and the layout of written tags. Most tests are tables of
 * inputs with exact results, and several go both ways, since a value must survive being written
 * and read again. Non-ASCII input is spelled as byte escapes where the exact bytes matter.
 */
#include "platform/cad/base/tag.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/cad/dxf/tag_writer.h"
#include "platform/cad/dxf/text_codec.h"

namespace platform::cad::dxf {
namespace {

TEST(TagTest, RealsWrittenShortestReadBackExactly) {
  const double values[] = {3512345.6789,
                           1.000000123,
                           2461390.851574074,
                           0.1,
                           1e-300,
                           -0.0,
                           1.0 / 3.0,
                           123456789012345.6,
                           5e-324,
                           1e22,
                           std::nextafter(1.0, 2.0),
                           std::numeric_limits<double>::max()};
  for (double v : values) {
    std::string text = format_real(v);
    SCOPED_TRACE(text);
    ASSERT_TRUE(parse_real(text).has_value());
    // -0.0 == 0.0 holds, so the equality check below would not notice a lost sign.
    EXPECT_EQ(std::signbit(*parse_real(text)), std::signbit(v));
    EXPECT_EQ(*parse_real(text), v);
    // A real must still look like one when it is whole: 1.0 is written "1.0", not "1".
    EXPECT_NE(text.find_first_of(".e"), std::string::npos);
  }
  EXPECT_EQ(format_real(1.0), "1.0");
  // NaN never equals itself, so it cannot join the table above; it is written as zero.
  EXPECT_EQ(format_real(std::nan("")), "0.0");
}

TEST(TagTest, ValuesParsedWithAutoCadPaddingAndRejectedWhenGarbled) {
  EXPECT_EQ(parse_integer("     0"), 0);
  EXPECT_EQ(parse_integer("  -12 "), -12);
  EXPECT_EQ(parse_real(" 2.5"), 2.5);
  EXPECT_EQ(parse_real("+1.5e3"), 1500.0);
  EXPECT_FALSE(parse_real("1.5x").has_value());
  EXPECT_FALSE(parse_real("").has_value());
  EXPECT_FALSE(parse_integer("1.0").has_value());
  // Handles are read in either case, up to the full 64 bits, and written in upper case without
  // leading zeros, though zero keeps its one digit.
  EXPECT_EQ(parse_handle("1f"), 0x1Fu);
  EXPECT_EQ(parse_handle("FFFFFFFFFFFFFFFF"), 0xFFFFFFFFFFFFFFFFu);
  EXPECT_FALSE(parse_handle("G1").has_value());
  EXPECT_EQ(format_handle(0xABCDEF0123ULL), "ABCDEF0123");
  EXPECT_EQ(format_handle(0), "0");
}

TEST(TagTest, ValueTypesFollowTheGroupCodeRanges) {
  struct Case {
    int code;
    ValueType type;
  };
  // Neighbouring codes can differ in type, as 1004 (binary) and 1005 (handle) do, so the table
  // samples many ranges. The type matters when writing too: only text values are encoded for the
  // file.
  const Case cases[] = {
      {0, ValueType::kText},      {1, ValueType::kText},      {5, ValueType::kHandle},
      {8, ValueType::kText},      {10, ValueType::kReal},     {39, ValueType::kReal},
      {62, ValueType::kInteger},  {90, ValueType::kInteger},  {100, ValueType::kText},
      {105, ValueType::kHandle},  {160, ValueType::kInteger}, {290, ValueType::kBool},
      {310, ValueType::kBinary},  {330, ValueType::kHandle},  {360, ValueType::kHandle},
      {370, ValueType::kInteger}, {390, ValueType::kHandle},  {420, ValueType::kInteger},
      {430, ValueType::kText},    {1000, ValueType::kText},   {1004, ValueType::kBinary},
      {1005, ValueType::kHandle}, {1010, ValueType::kReal},   {1071, ValueType::kInteger},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(value_type(c.code), c.type);
  }
}

TEST(TextCodecTest, CodePage936AndEscapesDecodeToUtf8AndEncodeBack) {
  TextDecoder decoder(code_page_from_name("ANSI_936"));
  const std::string gbk = "\xD6\xD0\xCE\xC4";  // 中文 in code page 936
  EXPECT_EQ(decoder.decode(gbk), "中文");
  // An escape takes exactly four hex digits: the B after 4E2D is text, although it could be a
  // digit.
  EXPECT_EQ(decoder.decode("A\\U+4E2DB"), "A中B");
  // The two escapes are a surrogate pair for one character: 0x10000 + (0x3D << 10) + 0x200 =
  // 0x1F600, four bytes in UTF-8.
  EXPECT_EQ(decoder.decode("\\U+D83D\\U+DE00"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(decoder.decode("\\U+12"), "\\U+12");  // too short: kept as it stands

  EXPECT_EQ(encode_for_file("中文"), gbk);
  EXPECT_EQ(encode_for_file("a\r\nb"), "a\\U+000D\\U+000Ab");
  EXPECT_EQ(decoder.decode("a\\U+000D\\U+000Ab"), "a\r\nb");
  // Characters outside code page 936 travel as escapes and decode to themselves again.
  for (std::string text : {"ŉ x", "\xF0\x9F\x98\x80", "中\xE0\xA4\x85文"}) {
    SCOPED_TRACE(text);
    std::string file_text = encode_for_file(text);
    EXPECT_NE(file_text.find("\\U+"), std::string::npos);
    EXPECT_EQ(decoder.decode(file_text), text);
  }
}

TEST(TextCodecTest, OtherCodePagesAndUtf8Decode) {
  EXPECT_EQ(code_page_from_name("ANSI_1252"), 1252u);
  EXPECT_EQ(code_page_from_name("UTF8"), kUtf8CodePage);
  EXPECT_EQ(code_page_from_name("nonsense"), 0u);
  TextDecoder latin(1252);
  EXPECT_EQ(latin.decode("caf\xE9"), "café");
  TextDecoder utf8(kUtf8CodePage);
  // 0xFF can never occur in UTF-8, so it becomes U+FFFD while the character before it is kept.
  EXPECT_EQ(utf8.decode("中\xFF"), "中\xEF\xBF\xBD");
}

TEST(TextCodecTest, DoubleByteEscapesDecodeInTheirCodePage) {
  struct Case {
    const char* raw;
    const char* decoded;
  };
  // The digit after the plus selects the code page, whatever page the decoder itself was opened
  // for. In the last case 9 names no page and the second escape lacks a digit, so both stay as
  // they stand.
  for (const Case& c : {Case{"\\M+5B0A1", "啊"},            // code page 936
                        Case{"a\\M+182A0b", "aあb"},        // 932
                        Case{"\\M+2A4A4\\U+0041", "中A"},   // 950, with a \U+ beside it
                        Case{"\\M+3B0A1", "가"},            // 949
                        Case{"\\M+5FFFF", "\xEF\xBF\xBD"},  // no character there
                        Case{"\\M+9B0A1 \\M+5B0", "\\M+9B0A1 \\M+5B0"}}) {  // not escapes
    // This looks only for the start of an escape, so it is true even for the malformed ones that
    // decoding leaves unchanged.
    EXPECT_TRUE(TextDecoder::needs_decoding(c.raw)) << c.raw;
    EXPECT_EQ(TextDecoder(936).decode(c.raw), c.decoded) << c.raw;
  }
}

// A four-digit code such as 1001 gets no padding, and the real keeps its final zero because its
// text is copied.
TEST(TagWriterTest, CodesRightAlignedAndTextsEncoded) {
  TagWriter writer("\n");
  writer.write(0, "SECTION");
  writer.write(100, "AcDbEntity");
  writer.write(1001, "APP");
  writer.write(1, "中");
  writer.write(10, "1.50");
  EXPECT_EQ(writer.text(), "  0\nSECTION\n100\nAcDbEntity\n1001\nAPP\n  1\n\xD6\xD0\n 10\n1.50\n");
}

}  // namespace
}  // namespace platform::cad::dxf
