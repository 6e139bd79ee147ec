/*
 * Checks how DXF text is split into tags, decoded, refused and written back. The tests join a
 * generated header section to a body or a short fragment, hand the whole to parse_tags and compare
 * tags, line numbers and statuses. Two go on to the writer's side: one writes the tags again and
 * compares bytes, the other rewrites the header variables. Expected indexes and line numbers
 * depend on the length of that header, so a tag added to it shifts them.
 */
#include "platform/cad/dxf/tag_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/cad/base/status.h"
#include "platform/cad/dxf/tag_writer.h"

namespace platform::cad::dxf {
namespace {

std::string header(std::string_view version, std::string_view code_page = "ANSI_936") {
  return "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\n" + std::string(version) +
         "\n  9\n$DWGCODEPAGE\n  3\n" + std::string(code_page) + "\n  0\nENDSEC\n";
}

const std::string kBody =
    "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  5\n2A\n100\nAcDbEntity\n  8\n0\n100\nAcDbLine\n"
    " 10\n0.1000000000000000055511\n 20\n     3\n 30\n0.0\n 11\n1e3\n 21\n2\n 31\n0\n"
    "  0\nENDSEC\n  0\nEOF\n";

TEST(TagReaderTest, SplitsTagsAndKeepsValueTextsAsRead) {
  Result<TagFile> file = parse_tags(header("AC1018") + kBody);
  ASSERT_TRUE(file.ok()) << file.error().message;
  EXPECT_EQ(file.value().version, "AC1018");
  EXPECT_EQ(file.value().line_ending, "\n");
  const std::vector<Tag>& tags = file.value().tags;
  ASSERT_GE(tags.size(), 20u);
  EXPECT_EQ(tags[9], (Tag{0, "LINE"}));
  // A trip through a double would lose the extra digits and the padding, so the texts themselves
  // are compared.
  EXPECT_EQ(tags[14], (Tag{10, "0.1000000000000000055511"}));
  EXPECT_EQ(tags[15], (Tag{20, "     3"}));
  EXPECT_EQ(file.value().lines[9], 19u);
}

// The GBK bytes must become UTF-8 and return to the same bytes, and \U+0149 must become a
// character and then an escape again, as code page 936 lacks it. Group codes in the input are
// already padded to three columns; otherwise the writer's padding would make the bytes differ.
TEST(TagReaderTest, WrittenBackByteForByte) {
  for (std::string ending : {"\n", "\r\n"}) {
    std::string text = header("AC1018") +
                       "  0\nSECTION\n  2\nX\n  1\n\xD6\xD0\xCE\xC4 trailing  \n  1\nA\\U+0149\n"
                       "  0\nENDSEC\n" +
                       kBody;
    std::string with_ending;
    for (char c : text) {
      if (c == '\n') {
        with_ending += ending;
      } else {
        with_ending += c;
      }
    }
    Result<TagFile> file = parse_tags(with_ending);
    ASSERT_TRUE(file.ok()) << file.error().message;
    TagWriter writer(file.value().line_ending);
    writer.write_all(file.value().tags);
    EXPECT_EQ(writer.text(), with_ending);
  }
}

TEST(TagReaderTest, TextsDecodedByCodePageAndVersion) {
  std::string section = "  0\nSECTION\n  2\nX\n  1\n\xD6\xD0\xCE\xC4 \n  0\nENDSEC\n  0\nEOF\n";
  Result<TagFile> gbk = parse_tags(header("AC1018") + section);
  ASSERT_TRUE(gbk.ok());
  ASSERT_GT(gbk.value().tags.size(), 9u);
  EXPECT_EQ(gbk.value().tags[9].value, "中文 ");
  // From AC1021 on texts are UTF-8 whatever the code page says.
  Result<TagFile> utf8 =
      parse_tags(header("AC1024") + "  0\nSECTION\n  2\nX\n  1\n中\n  0\nENDSEC\n");
  ASSERT_TRUE(utf8.ok());
  ASSERT_GT(utf8.value().tags.size(), 9u);
  EXPECT_EQ(utf8.value().tags[9].value, "中");
}

TEST(TagReaderTest, RefusesWhatItCannotReadWithStatusAndLine) {
  struct Case {
    const char* name;
    std::string content;
    int status;
    std::string message_part;
  };
  const Case cases[] = {
      {"binary dwg", std::string("AC1018\0\0\0\0", 10), kStatusBinaryDwg, "binary DWG"},
      {"binary dxf", std::string("AutoCAD Binary DXF\r\n\x1a\0", 22), kStatusBinaryDwg,
       "binary DXF"},
      {"newer", header("AC1032") + kBody, kStatusNewerDrawingFormat, "AC1032"},
      {"older", header("AC1009") + kBody, kStatusOlderDrawingFormat, "AC1009"},
      {"no version", kBody, kStatusOlderDrawingFormat, "$ACADVER"},
      {"empty", "", kStatusMalformedDxf, "no DXF tags"},
      {"code not a number", header("AC1018") + "  0\nSECTION\nXY\nfoo\n", kStatusMalformedDxf,
       "line 17: group code expected, found \"XY\""},
      {"code out of range", header("AC1018") + "5000\nfoo\n", kStatusMalformedDxf, "line 15"},
      {"truncated after code", header("AC1018") + "  0\nSECTION\n  2", kStatusMalformedDxf,
       "line 17: the file ends after group code 2"},
      {"garbled real", header("AC1018") + "  0\nLINE\n 10\n1.2.3\n", kStatusMalformedDxf,
       "line 18: group code 10 needs a real number, found \"1.2.3\""},
      {"garbled integer", header("AC1018") + " 62\nred\n", kStatusMalformedDxf,
       "line 16: group code 62 needs an integer"},
      {"garbled handle", header("AC1018") + "  5\nXYZ\n", kStatusMalformedDxf,
       "needs a hexadecimal handle"},
      {"nul byte",
       header("AC1018") + std::string(600, ' ') + "\n  0\n" + std::string("LINE\0\n", 6),
       kStatusMalformedDxf, "line 17: a NUL byte"},
      {"control bytes quoted", header("AC1018") + "\x01\x02\n", kStatusMalformedDxf,
       "\"\\x01\\x02\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<TagFile> file = parse_tags(c.content);
    ASSERT_FALSE(file.ok());
    EXPECT_EQ(file.error().code, c.status);
    EXPECT_NE(file.error().message.find(c.message_part), std::string::npos) << file.error().message;
  }
}

TEST(TagReaderTest, MissingFileIs76AndTheMessageNamesIt) {
  Result<TagFile> file = read_tag_file("/nonexistent/folder/drawing.dwg");
  ASSERT_FALSE(file.ok());
  EXPECT_EQ(file.error().code, kStatusFileNotFound);
  EXPECT_NE(file.error().message.find("drawing.dwg"), std::string::npos);
}

// Both variables start with values other than the written ones, so neither check can pass on an
// unchanged header.
TEST(TagReaderTest, R2004HeaderSetForWriting) {
  Result<TagFile> file = parse_tags(header("AC1015", "ANSI_1252") + kBody);
  ASSERT_TRUE(file.ok());
  make_r2004_header(file.value().tags);
  EXPECT_EQ(header_value(file.value().tags, "$ACADVER"), "AC1018");
  EXPECT_EQ(header_value(file.value().tags, "$DWGCODEPAGE"), "ANSI_936");
}

}  // namespace
}  // namespace platform::cad::dxf
