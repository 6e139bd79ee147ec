/*
 * Checks printf-style formatting with the Windows size prefixes I64, I32 and bare I, then with
 * UTF-8 text and long output.
 */
#include "platform/text/format.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace platform::text {
namespace {

TEST(FormatTest, WindowsSizePrefixes) {
  EXPECT_EQ(format("%I64d", INT64_MIN), "-9223372036854775808");
  EXPECT_EQ(format("%I64u", UINT64_MAX), "18446744073709551615");
  // The width must survive the prefix: 42 in a field of 8 gives six blanks and two digits.
  EXPECT_EQ(format("[%8I64d]", int64_t{42}), "[      42]");
  EXPECT_EQ(format("%I64X", uint64_t{0xABCDEF0123}), "ABCDEF0123");
  EXPECT_EQ(format("%I32d/%d", 7, 8), "7/8");
  EXPECT_EQ(format("%Iu", size_t{5}), "5");
  EXPECT_EQ(format("100%% %I64d%%", int64_t{3}), "100% 3%");
  EXPECT_EQ(translate_format("%%I64d"), "%%I64d");  // an escaped percent is no conversion
}

TEST(FormatTest, TextsAndLongOutput) {
  EXPECT_EQ(format("\n错误：没有找到[%s]！\n", "图纸.dwg"), "\n错误：没有找到[图纸.dwg]！\n");
  // The result has 1002 bytes, so a cut at a smaller fixed size would fail the comparison.
  std::string long_text(1000, 'x');
  EXPECT_EQ(format("<%s>", long_text.c_str()), "<" + long_text + ">");
  EXPECT_EQ(format("%d,%.3f,%s", -1, 0.5, ""), "-1,0.500,");
}

}  // namespace
}  // namespace platform::text
