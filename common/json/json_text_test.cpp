#include "common/json/json_text.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// What WriteJsonText makes of a text alone: the text between the brackets of an array
// holding only it.
std::string TreeWritersText(const std::string& text) {
  Json::Value array(Json::arrayValue);
  array.append(text);
  std::string written;
  WriteJsonText(array, written);
  return written.substr(1, written.size() - 3);  // "[" ... "]\n"
}

// A reply written straight to its text reads as the tree writer's: every byte alone, and
// texts where escapes, UTF-8 and bytes that are no UTF-8 stand side by side.
TEST(JsonTextTest, AStringIsWrittenAsTheTreeWriterWritesIt) {
  for (int byte = 1; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const std::string text(1, static_cast<char>(byte));
    std::string direct;
    AppendJsonString(direct, text);
    EXPECT_EQ(direct, TreeWritersText(text));
  }
  for (const std::string& text : std::vector<std::string>{
           "", "plain.dwg", "图纸 \"引号\" \\反斜杠\\", "a\nb\rc\td\be\ff\x01g\x1f", "équipe🙂",
           "\xff\xfe\xe5\x9b", "end\\", std::string("nul\0inside", 10)}) {
    SCOPED_TRACE(text);
    std::string direct = "prefix";
    AppendJsonString(direct, text);
    EXPECT_EQ(direct, "prefix" + TreeWritersText(text));
  }
}

}  // namespace
