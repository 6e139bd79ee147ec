/*
 * Checks the archive's byte form in both directions: what Writer produces is compared with bytes
 * spelled out by hand, then read back through Reader. Other tests feed Reader bytes that Writer
 * would not produce, such as 8-bit texts, lone surrogates, unknown references and cut-off records,
 * and look at the text or the error code that comes back.
 */
#include "platform/archive/archive.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text/encoding.h"

namespace platform::archive {
namespace {

// The sizes lie on both sides of each change of length form: 254 is the last with one byte, 255
// the first with two, 0xFFFD the last with two and 0xFFFE the first with four.
TEST(ArchiveTest, TextLengthForms) {
  struct Case {
    size_t characters;
    std::string header;  // bytes before the characters
  } const cases[] = {
      {0, std::string("\xFF\xFE\xFF\x00", 4)},
      {254, std::string("\xFF\xFE\xFF\xFE", 4)},
      {255, std::string("\xFF\xFE\xFF\xFF\xFF\x00", 6)},
      {0xFFFD, std::string("\xFF\xFE\xFF\xFF\xFD\xFF", 6)},
      {0xFFFE, std::string("\xFF\xFE\xFF\xFF\xFF\xFF\xFE\xFF\x00\x00", 10)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.characters);
    Writer writer;
    std::string text(c.characters, 'a');
    writer.WriteString(text);
    ASSERT_EQ(writer.bytes().size(), c.header.size() + 2 * c.characters);
    EXPECT_EQ(writer.bytes().substr(0, c.header.size()), c.header);
    Reader reader(writer.bytes());
    auto back = reader.ReadString();
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value(), text);
    EXPECT_TRUE(reader.at_end());
  }
}

TEST(ArchiveTest, WideAndEightBitTexts) {
  Writer writer;
  // Two characters of one unit each and one that needs a surrogate pair make the length 4, not 3.
  // U+56FE is stored as FE 56, and the pair D83D DE00 as 3D D8 00 DE.
  writer.WriteString("图纸\xF0\x9F\x98\x80");
  EXPECT_EQ(writer.bytes(), std::string("\xFF\xFE\xFF\x04\xFE\x56\xB8\x7E\x3D\xD8\x00\xDE", 12));

  // The length of an 8-bit text counts bytes: two letters and two double-byte characters make 6.
  std::string eight_bit(
      "\x06"
      "a\xD6\xD0"
      "b\xCE\xC4",
      7);  // code page 936 "a中b文" without the wide mark
  Reader reader(eight_bit);
  auto text = reader.ReadString();
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(text.value(), "a中b文");
}

// The archive converts texts itself; it must give what the text layer's conversions give,
// for text that does not decode too.
TEST(ArchiveTest, TextsConvertAsTheTextLayerDoes) {
  const std::string written[] = {
      "plain ascii",
      "图纸/平面图-1.dwg",
      "\xF0\x9F\x98\x80 and \xC3\xA4",  // four- and two-byte sequences
      "\x80 lone continuation",
      "cut \xE5\x9B",  // a sequence that ends too soon
      "\xC0\xAF overlong",
      "\xED\xA0\x80 surrogate",
      "\xF4\x90\x80\x80 above U+10FFFF",
      "\xFF\xFE bytes that never lead",
      std::string("nul \0 inside", 13),
  };
  for (const std::string& utf8 : written) {
    SCOPED_TRACE(utf8);
    const std::u16string wide = text::utf8_to_utf16(utf8);
    std::string expected("\xFF\xFE\xFF", 3);
    // One length byte is enough only while each sample stays below 255 units.
    expected += static_cast<char>(wide.size());
    for (char16_t unit : wide) {
      expected += static_cast<char>(unit & 0xFF);
      expected += static_cast<char>(unit >> 8);
    }
    Writer writer;
    writer.WriteString(utf8);
    EXPECT_EQ(writer.bytes(), expected);
    Reader reader(writer.bytes());
    // Compared with the converted text and not with `utf8`, since malformed input comes back with
    // U+FFFD in its place.
    EXPECT_EQ(reader.ReadString().value(), text::utf16_to_utf8(wide));
  }

  // These bytes are put together by hand because WriteString, which takes UTF-8, cannot write a
  // lone surrogate.
  const std::u16string read[] = {
      u"图纸",
      std::u16string{0xD83D, 0xDE00},        // a pair
      std::u16string{u'a', 0xD83D},          // a high surrogate at the end
      std::u16string{0xDE00, 0xD83D, u'b'},  // the pair reversed
      std::u16string{0xD83D, u'c', 0xDE00},  // each half alone
      std::u16string{u'x', 0x00FF, 0x0100},  // the first units past ASCII
      std::u16string{u'y', 0x0080},
  };
  for (const std::u16string& wide : read) {
    std::string bytes("\xFF\xFE\xFF", 3);
    bytes += static_cast<char>(wide.size());
    for (char16_t unit : wide) {
      bytes += static_cast<char>(unit & 0xFF);
      bytes += static_cast<char>(unit >> 8);
    }
    Reader reader(bytes);
    EXPECT_EQ(reader.ReadString().value(), text::utf16_to_utf8(wide));
    EXPECT_TRUE(reader.at_end());
  }
}

TEST(ArchiveTest, ClassTagsNameTheClassOnceThenReferToIt) {
  Writer writer;
  writer.WriteClassTag("OSSFileInfo", 1);
  writer.WriteInt32(-2);
  writer.WriteClassTag("OSSFileInfo", 1);
  writer.WriteInt32(7);
  // The first record spends 17 bytes on its tag: FFFF, schema 1, length 11 and the name. The
  // second needs only the two bytes of 0x8001, since the class took number 1.
  EXPECT_EQ(writer.bytes(),
            std::string(
                "\xFF\xFF\x01\x00\x0B\x00OSSFileInfo\xFE\xFF\xFF\xFF\x01\x80\x07\x00\x00\x00", 27));

  Reader reader(writer.bytes());
  ASSERT_TRUE(reader.ReadClassTag("OSSFileInfo", 1).ok());
  EXPECT_EQ(reader.ReadInt32().value(), -2);
  ASSERT_TRUE(reader.ReadClassTag("OSSFileInfo", 1).ok());
  EXPECT_EQ(reader.ReadInt32().value(), 7);
  EXPECT_TRUE(reader.at_end());
}

TEST(ArchiveTest, RefusesOtherClassesSchemasAndReferences) {
  Writer writer;
  writer.WriteClassTag("OSSFileInfo", 2);
  auto schema = Reader(writer.bytes()).ReadClassTag("OSSFileInfo", 1);
  ASSERT_FALSE(schema.ok());
  EXPECT_EQ(schema.error().code, kArchiveBadSchema);

  // The schema matches what was written, so the name alone causes the refusal.
  auto name = Reader(writer.bytes()).ReadClassTag("Other", 2);
  ASSERT_FALSE(name.ok());
  EXPECT_EQ(name.error().code, kArchiveBadClass);

  // 0x8001 refers to class 1 before any class was introduced; 0x0005 lacks the class bit and so
  // stands for an object.
  for (const std::string& bytes : {std::string("\x01\x80"), std::string("\x05\x00", 2)}) {
    auto result = Reader(bytes).ReadClassTag("OSSFileInfo", 1);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().code, kArchiveBadIndex);
  }
}

TEST(ArchiveTest, EveryTruncationIsAnEndOfFileError) {
  Writer writer;
  writer.WriteClassTag("OSSFileInfo", 1);
  writer.WriteInt32(1);
  // 300 characters need the two-byte length form, so the cuts also fall inside a longer header.
  writer.WriteString(std::string(300, 'x'));
  const std::string& full = writer.bytes();
  // Stops short of the full size, so at least one of the three reads has to fail at each cut.
  for (size_t size = 0; size < full.size(); ++size) {
    Reader reader(std::string_view(full).substr(0, size));
    bool failed = !reader.ReadClassTag("OSSFileInfo", 1).ok();
    if (!failed)
      failed = !reader.ReadInt32().ok();
    if (!failed) {
      auto text = reader.ReadString();
      failed = !text.ok();
      if (failed) {
        EXPECT_EQ(text.error().code, kArchiveEndOfFile) << size;
      }
    }
    EXPECT_TRUE(failed) << size;
  }
  // A length that promises more than is left is refused before anything is taken.
  const std::string promise("\xFF\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 10);
  // The header claims 0x7FFFFFFF wide characters, nearly 4 GiB, with no bytes after it.
  Reader liar(promise);
  EXPECT_FALSE(liar.ReadString().ok());
}

}  // namespace
}  // namespace platform::archive
