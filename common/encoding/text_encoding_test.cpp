/*
 * Pins the Base64, URL and wide-string conversions to exact bytes through tables of inputs and
 * outputs, round trips and refused calls. The string overloads show the values. The pointer
 * overloads show what is refused: a missing pointer or a buffer that is too small gives false. URL
 * encoding works byte by byte, so one Chinese character comes out as three %XX groups.
 */
#include "common/encoding/text_encoding.h"

#include <gtest/gtest.h>

namespace {

TEST(Base64EncodeTest, Table) {
  // The input is a std::string because one case has a zero byte in the middle, where a C string
  // would end.
  struct Case {
    std::string input;
    std::string output;
  } const cases[] = {
      {"abc", "YWJj"},
      {"ab", "YWI="},
      {"a", "YQ=="},
      {"", ""},
      {std::string("\xFF\x00\x80", 3), "/wCA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(Base64Encode(c.input), c.output);
  }
}

TEST(Base64EncodeTest, LineBreaksOnlyBetweenLinesOf76) {
  // 57 bytes are 19 groups of three, and each group becomes four characters: 19 * 4 = 76, one full
  // line with nothing after it to break from.
  std::string one_line = Base64Encode(std::string(57, 'x'));
  EXPECT_EQ(one_line.size(), 76u);
  EXPECT_EQ(one_line.find('\r'), std::string::npos);

  // The 58th byte opens a second line: 76 characters, 2 for the break and 4 for the padded group
  // make 82.
  std::string two_lines = Base64Encode(std::string(58, 'x'));
  ASSERT_EQ(two_lines.size(), 82u);
  EXPECT_EQ(two_lines.substr(0, 76), one_line);
  EXPECT_EQ(two_lines.substr(76), "\r\neA==");

  // Exactly two full lines: one break, none after the last line.
  std::string exact = Base64Encode(std::string(114, 'x'));
  // 114 bytes give 152 characters, and the single two-byte break makes 154.
  EXPECT_EQ(exact.size(), 154u);
  EXPECT_EQ(exact.substr(76, 2), "\r\n");
  EXPECT_NE(exact.back(), '\n');
}

TEST(Base64EncodeTest, MissingOrSmallOutputIsRefused) {
  const unsigned char input[] = {'a', 'b', 'c'};
  char out[8];
  // Starts at a value no call here should give, so the 0 checked at the end must have been written
  // by the call with empty input.
  size_t length = 99;
  EXPECT_FALSE(Base64Encode(input, 3, nullptr, sizeof out, &length));
  EXPECT_FALSE(Base64Encode(input, 3, out, sizeof out, nullptr));
  // Three bytes encode to four characters, so a capacity of 3 is one short.
  EXPECT_FALSE(Base64Encode(input, 3, out, 3, &length));
  ASSERT_TRUE(Base64Encode(input, 0, out, sizeof out, &length));
  EXPECT_EQ(length, 0u);
}

TEST(Base64DecodeTest, IgnoresWhatIsOutsideTheAlphabet) {
  std::string bytes;
  for (int i = 0; i < 200; ++i)
    bytes += static_cast<char>(i * 7);
  // 200 bytes leave a last group of two and fill more than one line, so this text has both padding
  // and breaks for the loop below to drop.
  std::string clean = Base64Encode(bytes);
  EXPECT_EQ(Base64Decode(clean), bytes);

  std::string noisy;
  for (char c : clean) {
    if (c == '=' || c == '\r' || c == '\n')
      continue;  // padding and breaks dropped
    noisy += c;
    noisy += ' ';
  }
  EXPECT_EQ(Base64Decode(noisy), bytes);
  // Without padding the count of leftover characters decides: three carry 18 bits and give two
  // bytes, two carry 12 bits and give one, and a lone one has only 6 bits and gives none.
  EXPECT_EQ(Base64Decode("YWI"), "ab");
  EXPECT_EQ(Base64Decode("YQ"), "a");
  EXPECT_EQ(Base64Decode("Y"), "");

  unsigned char out[4];
  size_t count = 0;
  EXPECT_FALSE(Base64Decode(nullptr, 0, out, sizeof out, &count));
  EXPECT_FALSE(Base64Decode("YWJj", 4, nullptr, sizeof out, &count));
  EXPECT_FALSE(Base64Decode("YWJj", 4, out, sizeof out, nullptr));
  // Eight characters decode to six bytes, which do not fit the four of the buffer.
  EXPECT_FALSE(Base64Decode("YWJjYWJj", 8, out, sizeof out, &count));
}

TEST(UrlEncodeTest, Table) {
  struct Case {
    std::string input;
    std::string output;
  } const cases[] = {
      {"a b", "a+b"},          {"/", "%2F"},     {"中", "%E4%B8%AD"}, {".-_~", "%2E%2D%5F%7E"},
      {"\t\n\v\f\r", "+++++"}, {"Az09", "Az09"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(UrlEncode(c.input), c.output);
  }
  // Code page 936 input goes through AnsiToUtf8 first.
  EXPECT_EQ(UrlEncode(AnsiToUtf8("\xD6\xD0", 2)), "%E4%B8%AD");
}

// The bytes of every class: letters and digits stay, blanks are "+", all else is %XX.
TEST(UrlEncodeTest, EveryKindOfByte) {
  using namespace std::string_literals;
  struct Case {
    std::string input;
    std::string output;
  } const cases[] = {
      {"Az09", "Az09"},
      {"\x00\x01\x1F"s, "%00%01%1F"},
      {" \t\n\v\f\r", "++++++"},
      {"!\"#$%&'()*+,/:;<=>?@[\\]^`{|}",
       "%21%22%23%24%25%26%27%28%29%2A%2B%2C%2F%3A%3B%3C%3D%3E%3F%40%5B%5C%5D%5E%60%7B%7C%7D"},
      {"-._~", "%2D%2E%5F%7E"},
      {"\x7F\x80\xFF", "%7F%80%FF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(UrlEncode(c.input), c.output);
  }
}

TEST(Utf8ToWideStringTest, ReplacesInvalidSequences) {
  EXPECT_EQ(Utf8ToWideString("图纸"), "图纸");
  std::string out;
  Utf8ToWideString("a\xFF", out);
  // The byte 0xFF cannot occur in UTF-8; it is replaced by U+FFFD, whose UTF-8 form is EF BF BD.
  EXPECT_EQ(out, "a\xEF\xBF\xBD");
  EXPECT_EQ(Utf8ToWideString(nullptr), "");
}

}  // namespace
