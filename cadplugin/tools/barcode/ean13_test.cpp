/*
 * Checks the encoder without any drawing: check digits against known full numbers, the symbol by
 * having zbarimg read a picture of it, refusal of unsuitable texts, and the places of the guard
 * modules.
 */
#include "cadplugin/tools/barcode/ean13.h"

#include <gtest/gtest.h>

#include "cadplugin/tools/barcode/barcode_test_support.h"

namespace {

std::string DecodeWithZbar(const ean13::Symbol& symbol) {
  // The picture is (95 + 2 * 12) * 3 = 357 pixels wide, with twelve light modules on either side
  // as the quiet zone.
  constexpr int kScale = 3, kQuiet = 12, kHeight = 80;
  barcode::testing::ScratchFolder folder("eantest");
  const auto path = folder / "symbol.pgm";
  barcode::testing::WriteGreyImage(
      path, (ean13::kModuleCount + 2 * kQuiet) * kScale, kHeight, [&](int px, int) {
        // Pixels 0 to 35 give negative numbers and stay white; pixel 36 is the first of module 0.
        // The row is ignored, as bars look the same at every height.
        int n = px / kScale - kQuiet;
        return n >= 0 && n < ean13::kModuleCount && symbol.dark[static_cast<size_t>(n)];
      });
  return barcode::testing::DecodeImage(path);
}

TEST(Ean13Test, CheckDigitsAndDecoding) {
  struct Case {
    const char* text;
    const char* full;
  } const cases[] = {
      {"400638133393", "4006381333931"},       {"690123456789", "6901234567892"},
      {"123456789012", "1234567890128"},       {"000000000000", "0000000000000"},
      {"9780201379624extra", "9780201379624"},  // only the first twelve characters count
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto symbol = ean13::Encode(c.text);
    ASSERT_TRUE(symbol);
    std::string digits;
    for (int d : symbol->digits)
      digits += static_cast<char>('0' + d);
    EXPECT_EQ(digits, c.full);
    EXPECT_EQ(DecodeWithZbar(*symbol), c.full);
  }
}

TEST(Ean13Test, RefusesTextsWithoutTwelveDigits) {
  // The last text has twelve characters, but a sign is no digit.
  for (const char* text : {"", "12345678901", "12345678901A", "-12345678901"}) {
    EXPECT_FALSE(ean13::Encode(text)) << text;
  }
}

TEST(Ean13Test, GuardsAndModuleLayout) {
  auto symbol = ean13::Encode("400638133393");
  ASSERT_TRUE(symbol);
  for (int n : {0, 2, 46, 48, 92, 94}) {
    EXPECT_TRUE(symbol->dark[static_cast<size_t>(n)]) << n;
    EXPECT_TRUE(symbol->guard[static_cast<size_t>(n)]) << n;
  }
  EXPECT_FALSE(symbol->dark[1]);
  EXPECT_FALSE(symbol->guard[3]);
  // Module 45 belongs to the centre guard and yet is light, since that pattern begins with a light
  // module.
  EXPECT_FALSE(symbol->dark[45]);
}

}  // namespace
