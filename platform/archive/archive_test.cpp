#include "platform/archive/archive.h"

#include <gtest/gtest.h>

namespace platform::archive {
namespace {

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
  writer.WriteString("图纸\xF0\x9F\x98\x80");
  EXPECT_EQ(writer.bytes(), std::string("\xFF\xFE\xFF\x04\xFE\x56\xB8\x7E\x3D\xD8\x00\xDE", 12));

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

TEST(ArchiveTest, ClassTagsNameTheClassOnceThenReferToIt) {
  Writer writer;
  writer.WriteClassTag("OSSFileInfo", 1);
  writer.WriteInt32(-2);
  writer.WriteClassTag("OSSFileInfo", 1);
  writer.WriteInt32(7);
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

  auto name = Reader(writer.bytes()).ReadClassTag("Other", 2);
  ASSERT_FALSE(name.ok());
  EXPECT_EQ(name.error().code, kArchiveBadClass);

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
  writer.WriteString(std::string(300, 'x'));
  const std::string& full = writer.bytes();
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
  Reader liar(promise);
  EXPECT_FALSE(liar.ReadString().ok());
}

}  // namespace
}  // namespace platform::archive
