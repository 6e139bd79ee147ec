/*
 * Checks what the read functions return for files of known bytes: code page 936 and UTF-16LE, with
 * CR LF, lone CR and lone LF line ends. The fixture writes the files into a temporary folder, and
 * tables of cases then ask for one key each and compare text, length or integer. The last test
 * counts parses to show that a ReadBatch reads an unchanged file once and still follows a write
 * made inside it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/profile/profile.h"
#include "platform/profile/profile_test_support.h"
#include "platform/profile/read_batch.h"

namespace platform::profile {
namespace {

using testing::read_bytes;
using testing::TempFolder;
using testing::write_bytes;

// Code page 936 bytes, written out so that the fixture does not depend on the encoder.
#define GBK_ZHONGWENZIFU "\xd6\xd0\xce\xc4\xd7\xd6\xb7\xfb"            // 中文字符
#define GBK_ZHONGWENJIE "\xd6\xd0\xce\xc4\xbd\xda"                     // 中文节
#define GBK_JIAN "\xbc\xfc"                                            // 键
#define GBK_ZHI "\xd6\xb5"                                             // 值
#define GBK_RAZDEL "\xa7\xe2\xa7\xd1\xa7\xd9\xa7\xd5\xa7\xd6\xa7\xdd"  // раздел
#define GBK_KLYUCH "\xa7\xac\xa7\xad\xa7\xc0\xa7\xb9"                  // КЛЮЧ
// Eight characters in sixteen bytes, so the expected length of 8 further down shows that
// characters are counted and not bytes.
#define GBK_ZNACHENIE "\xa7\xd9\xa7\xdf\xa7\xd1\xa7\xe9\xa7\xd6\xa7\xdf\xa7\xda\xa7\xd6"
#define GBK_FULLWIDTH_ABC "\xa3\xc1\xa3\xc2\xa3\xc3"  // ＡＢＣ

// One line for each reading rule. [Plain] appears twice and Dup twice, so that a lookup which
// merged sections or took the last key would show. The last line has no line end on purpose, and
// Orphan stands before the first header, where no section name reaches it.
constexpr std::string_view kAnsiFile =
    "; settings written by hand\r\n"
    "Orphan=before any section\r\n"
    "[Plain]\r\n"
    "Key=Value\r\n"
    "Empty=\r\n"
    "Blank   =   \r\n"
    "  Spaced  =  padded value \t\r\n"
    "Quoted=\"quoted value\"\r\n"
    "Single='single'\r\n"
    "Inner=\"\"twice\"\"\r\n"
    "Inside= \" kept \" \r\n"
    "Mixed=\"mixed'\r\n"
    "Open=\"open\r\n"
    "Lone=\"\r\n"
    "Equals=a=b=c\r\n"
    "Semicolon=value ; not a comment\r\n"
    "NoEquals\r\n"
    ";Commented=1\r\n"
    "Dup=first\r\n"
    "Dup=second\r\n"
    "Chinese=" GBK_ZHONGWENZIFU
    "\r\n"
    "\r\n"
    "[ Spaced Section ]\r\n"
    "K=spaced section\r\n"
    "[" GBK_ZHONGWENJIE "]\r\n" GBK_JIAN "=" GBK_ZHI
    "\r\n"
    "[" GBK_RAZDEL "]\r\n" GBK_KLYUCH "=" GBK_ZNACHENIE
    "\r\n"
    "[" GBK_FULLWIDTH_ABC
    "]\r\n"
    "Wide=full-width section\r\n"
    "[Plain]\r\n"
    "Later=in a second section of the same name\r\n"
    "[Last]\r\n"
    "Unended=no line end";

// UTF-16LE bytes of `text`, with the mark FF FE in front.
std::string utf16_file(std::u16string_view text) {
  // The mark is what makes the reader take the file as UTF-16LE instead of code page 936.
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : text) {
    // The low byte goes first: U+4E2D becomes 2D 4E. A character outside the basic plane arrives
    // here as two units and so takes four bytes.
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

// Gives each test its own folder with freshly written inputs, so a test may change files without
// touching what another one reads.
class ProfileReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write_bytes(folder_ / "ansi.ini", kAnsiFile);
    // The value of name2 is quoted, so the case on it needs both the CR split and the quote
    // stripping to work.
    write_bytes(folder_ / "cr.ini", "[s]\rname1=val1\rname2=\"val2\"\rname4=a\r[section2]\r");
    // name1 stands in both sections with different values; asking for it in [t] must give "other",
    // which a search that ignored headers would miss.
    write_bytes(folder_ / "lf.ini", "[s]\nname1=val1\n[t]\nname1=other\n");
    // é, € and 😀 (a surrogate pair); the last two are not in code page 936.
    write_bytes(folder_ / "utf16.ini",
                utf16_file(u"[Unicode]\r\nName=caf\u00e9 \u20ac\r\nEmoji=\U0001F600\U0001F600\r\n"
                           u"Chinese=\u4e2d\u6587\r\n"));
  }

  TempFolder folder_;
};

// Runs one table through read_string and get_string. Text and length are checked apart because the
// text is UTF-8 while the length counts UTF-16 units: "café €" is 9 bytes but has length 6.
TEST_F(ProfileReadTest, ReadsValuesByWindowsRules) {
  struct Case {
    const char* name;
    const char* file;
    const char* section;
    const char* key;
    const char* default_value;
    std::size_t buffer_chars;
    const char* expected;
    std::uint32_t expected_length;
  };
  // Larger than any value in the fixtures, so cases that use it are never cut.
  constexpr std::size_t kBig = 2048;
  // The cut cases follow from size - 1. "Value" with a buffer of 4 keeps 3 units, "Val". The Emoji
  // value is two pairs, 4 units: a buffer of 4 has room for 3, the third would be half of the
  // second pair, so one emoji of length 2 comes back. With a buffer of 2 not even the first pair
  // fits and the text is empty. A default made only of spaces is special: it shrinks to one space,
  // not to nothing.
  const std::vector<Case> cases = {
      {"missing file", "none.ini", "Plain", "Key", "dflt", kBig, "dflt", 4},
      {"missing section", "ansi.ini", "Nowhere", "Key", "dflt", kBig, "dflt", 4},
      {"missing key", "ansi.ini", "Plain", "Nokey", "dflt", kBig, "dflt", 4},
      {"plain value", "ansi.ini", "Plain", "Key", "dflt", kBig, "Value", 5},
      {"names ignore case", "ansi.ini", "PLAIN", "kEy", "dflt", kBig, "Value", 5},
      {"asked names are trimmed", "ansi.ini", "  Plain ", "\tKey  ", "dflt", kBig, "Value", 5},
      {"Key= gives empty, not the default", "ansi.ini", "Plain", "Empty", "dflt", kBig, "", 0},
      {"blanks only give empty", "ansi.ini", "Plain", "Blank", "dflt", kBig, "", 0},
      {"key and value trimmed", "ansi.ini", "Plain", "Spaced", "", kBig, "padded value", 12},
      {"double quotes stripped", "ansi.ini", "Plain", "Quoted", "", kBig, "quoted value", 12},
      {"single quotes stripped", "ansi.ini", "Plain", "Single", "", kBig, "single", 6},
      {"one pair only", "ansi.ini", "Plain", "Inner", "", kBig, "\"twice\"", 7},
      {"blanks inside quotes kept", "ansi.ini", "Plain", "Inside", "", kBig, " kept ", 6},
      {"unlike quotes kept", "ansi.ini", "Plain", "Mixed", "", kBig, "\"mixed'", 7},
      {"unclosed quote kept", "ansi.ini", "Plain", "Open", "", kBig, "\"open", 5},
      {"lone quote kept", "ansi.ini", "Plain", "Lone", "", kBig, "\"", 1},
      {"first '=' splits", "ansi.ini", "Plain", "Equals", "", kBig, "a=b=c", 5},
      {"';' inside a value is text", "ansi.ini", "Plain", "Semicolon", "", kBig,
       "value ; not a comment", 21},
      {"line without '=' is no key", "ansi.ini", "Plain", "NoEquals", "dflt", kBig, "dflt", 4},
      {"comment is no key", "ansi.ini", "Plain", "Commented", "dflt", kBig, "dflt", 4},
      {"first of two keys", "ansi.ini", "Plain", "Dup", "", kBig, "first", 5},
      {"only the first section of a name", "ansi.ini", "Plain", "Later", "dflt", kBig, "dflt", 4},
      {"lines before any section", "ansi.ini", "", "Orphan", "dflt", kBig, "dflt", 4},
      {"code page 936 value", "ansi.ini", "Plain", "Chinese", "", kBig, "中文字符", 4},
      {"header trimmed", "ansi.ini", "Spaced Section", "K", "", kBig, "spaced section", 14},
      {"Chinese names", "ansi.ini", "中文节", "键", "", kBig, "值", 1},
      {"Cyrillic names ignore case", "ansi.ini", "РАЗДЕЛ", "ключ", "", kBig, "значение", 8},
      {"full-width names ignore case", "ansi.ini", "ａｂｃ", "wide", "", kBig, "full-width section",
       18},
      {"unended last line", "ansi.ini", "Last", "Unended", "", kBig, "no line end", 11},
      // Truncation: buffer_chars - 1 characters, counted as UTF-16 units.
      {"cut to size - 1", "ansi.ini", "Plain", "Key", "", 4, "Val", 3},
      {"exact fit", "ansi.ini", "Plain", "Key", "", 6, "Value", 5},
      {"one short", "ansi.ini", "Plain", "Key", "", 5, "Valu", 4},
      {"buffer of one", "ansi.ini", "Plain", "Key", "", 1, "", 0},
      {"buffer of none", "ansi.ini", "Plain", "Key", "dflt", 0, "", 0},
      {"Chinese cut by characters", "ansi.ini", "Plain", "Chinese", "", 3, "中文", 2},
      {"default cut too", "ansi.ini", "Plain", "Nokey", "default", 4, "def", 3},
      // The default.
      {"default loses trailing spaces", "ansi.ini", "Plain", "Nokey", "one two  ", kBig, "one two",
       7},
      {"default of spaces keeps one", "ansi.ini", "Plain", "Nokey", "   ", kBig, " ", 1},
      {"default keeps leading spaces and quotes", "ansi.ini", "Plain", "Nokey", "  \"q\"", kBig,
       "  \"q\"", 5},
      // Other line ends and UTF-16 files.
      {"CR-only lines", "cr.ini", "s", "name2", "", kBig, "val2", 4},
      {"CR-only last key", "cr.ini", "s", "name4", "", kBig, "a", 1},
      {"LF-only lines", "lf.ini", "t", "name1", "", kBig, "other", 5},
      {"UTF-16 value", "utf16.ini", "unicode", "NAME", "", kBig, "café €", 6},
      {"UTF-16 Chinese", "utf16.ini", "Unicode", "Chinese", "", kBig, "中文", 2},
      {"surrogate pair counts two", "utf16.ini", "Unicode", "Emoji", "", 3, "😀", 2},
      {"cut never splits a pair", "utf16.ini", "Unicode", "Emoji", "", 4, "😀", 2},
      {"cut never splits the only pair", "utf16.ini", "Unicode", "Emoji", "", 2, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProfileString got =
        read_string(folder_ / c.file, c.section, c.key, c.default_value, c.buffer_chars);
    EXPECT_EQ(got.text, c.expected);
    EXPECT_EQ(got.length, c.expected_length);
    // get_string has to give the same text as read_string for the same arguments, the cut
    // included.
    EXPECT_EQ(get_string(folder_ / c.file, c.section, c.key, c.default_value, c.buffer_chars),
              c.expected);
  }
}

// Checks the integer parser through get_int. Most cases use 5 as the default, a value that none of
// them expects, so a result taken from the default by mistake shows up.
TEST_F(ProfileReadTest, ReadsIntegersAsWindowsDoes) {
  write_bytes(folder_ / "int.ini",
              "[Int]\r\n"
              "Plain=123\r\nNegative=-1\r\nPlus=+7\r\nTrailing=42abc\r\nGarbage=abc\r\n"
              "Empty=\r\nQuoted=\"17\"\r\nHex=0x1A\r\nHexUpperX=0X1A\r\nOctal=0o17\r\n"
              "Binary=0b101\r\nBinaryBad=0b2\r\nHexOnly=0x\r\nLeadingZero=08\r\n"
              "Wrap=4294967296\r\nWrapOne=4294967297\r\nNegativeWrap=-4294967297\r\n"
              "Big=99999999999\r\nTwoSigns=--5\r\nSignSpace=- 5\r\nInnerSpace=1 2\r\n"
              "FullWidth=\xa3\xb1\xa3\xb2\r\nNegativeHex=-0x10\r\n");
  struct Case {
    const char* key;
    int default_value;
    int expected;
  };
  // Big is 99999999999 - 23 * 4294967296 = 1215752191. NegativeWrap first wraps 4294967297 to 1
  // and then takes the sign, giving -1. An upper-case X is no prefix, so "0X1A" stops after the 0,
  // and "08" is plain decimal 8. Garbage gives 0 because a value is there, while Empty gives its
  // default of 55. Quoted gives 17 because the quotes are gone before the digits are read.
  const std::vector<Case> cases = {
      {"Plain", 5, 123},   {"Negative", 5, -1},     {"Plus", 5, 7},         {"Trailing", 5, 42},
      {"Garbage", 5, 0},   {"Empty", 55, 55},       {"Missing", -3, -3},    {"Quoted", 5, 17},
      {"Hex", 5, 26},      {"HexUpperX", 5, 0},     {"Octal", 5, 15},       {"Binary", 5, 5},
      {"BinaryBad", 5, 0}, {"HexOnly", 5, 0},       {"LeadingZero", 5, 8},  {"Wrap", 5, 0},
      {"WrapOne", 5, 1},   {"NegativeWrap", 5, -1}, {"Big", 5, 1215752191}, {"TwoSigns", 5, 0},
      {"SignSpace", 5, 0}, {"InnerSpace", 5, 1},    {"FullWidth", 5, 0},    {"NegativeHex", 5, -16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(get_int(folder_ / "int.ini", "Int", c.key, c.default_value), c.expected);
  }
  // A missing file leads to the default just as a missing key does.
  EXPECT_EQ(get_int(folder_ / "none.ini", "Int", "Plain", 70), 70);
}

// A file with a long line (4 MB here; 20 MB took seconds a key) read key by key, as the
// settings of a start are read: inside a batch it is read and parsed once, a rewrite is
// seen at once, and the bytes written stay those of a write without a batch.
TEST_F(ProfileReadTest, ABatchOfReadsParsesALongLinedFileOnce) {
  const auto file = folder_ / "long.ini";
  // 4 << 20 is 4194304 characters on a single line, placed before A and B so that a search for
  // them has to get past it.
  const std::string long_line = "Note=" + std::string(4 << 20, 'n') + "\r\n";
  write_bytes(file, "[Setting]\r\n" + long_line + "A=1\r\nB=2\r\n");
  const auto copy = folder_ / "copy.ini";
  // The copy is taken before the first write, so both files start from the same bytes and can be
  // compared at the end.
  write_bytes(copy, read_bytes(file));
  {
    // The braces bound the batch's life: it ends before the copy is written.
    ReadBatch batch;
    // Only the difference from this starting count is checked, so parses made by earlier tests do
    // not matter.
    const std::size_t before = detail::documents_parsed();
    // Sixty lookups in all, among them a missing key, which must not cause a new parse either.
    for (int round = 0; round < 20; ++round) {
      EXPECT_EQ(get_int(file, "Setting", "A", 0), 1);
      EXPECT_EQ(get_string(file, "Setting", "B", "", 16), "2");
      EXPECT_EQ(get_string(file, "Setting", "None", "d", 16), "d");
    }
    EXPECT_EQ(detail::documents_parsed() - before, 1u);

    ASSERT_TRUE(write_string(file, "Setting", "A", "5").ok());
    EXPECT_EQ(get_int(file, "Setting", "A", 0), 5);
    // The write and the read after it together add one parse, which brings the total from 1 to 2.
    EXPECT_EQ(detail::documents_parsed() - before, 2u);
    // A file that does not exist gives the default inside a batch too.
    EXPECT_EQ(get_string(folder_ / "none.ini", "Setting", "A", "d", 16), "d");
  }
  // The same edit with no batch alive; the two files must then be equal byte for byte.
  ASSERT_TRUE(write_string(copy, "Setting", "A", "5").ok());
  EXPECT_EQ(read_bytes(file), read_bytes(copy));
}

}  // namespace
}  // namespace platform::profile
