/*
 * Checks the EAN-13 encoder in two ways: against expected digits and module positions, and by
 * drawing the symbol as an image that the external zbarimg program must read back. The decoding
 * test therefore needs zbarimg on the PATH; without it the decoded text is empty and the
 * comparison fails.
 */
#include "cadplugin/tools/ean13.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace {

std::string DecodeWithZbar(const ean13::Symbol& symbol) {
  constexpr int kScale = 3, kQuiet = 12, kHeight = 80;
  char folder[] = "/tmp/eantestXXXXXX";
  if (!mkdtemp(folder))
    return "mkdtemp failed";
  std::string path = std::string(folder) + "/symbol.pgm";
  // With the 95 modules of EAN-13 this is (95 + 24) * 3 = 357 pixels.
  int width = (ean13::kModuleCount + 2 * kQuiet) * kScale;
  {
    // The inner block closes the stream, so the image is complete on disk before zbarimg opens it.
    std::ofstream out(path, std::ios::binary);
    out << "P5\n" << width << " " << kHeight << "\n255\n";
    for (int y = 0; y < kHeight; ++y) {
      for (int px = 0; px < width; ++px) {
        // Pixels 0 to 35 give -12 to -1, the light quiet zone; pixel 36 is the first of module 0.
        int n = px / kScale - kQuiet;
        bool dark = n >= 0 && n < ean13::kModuleCount && symbol.dark[static_cast<size_t>(n)];
        out.put(dark ? '\0' : '\xFF');
      }
    }
  }
  std::string result;
  std::string command = "zbarimg --quiet --raw '" + path + "' 2>/dev/null";
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
      result.append(buffer, n);
    pclose(pipe);
  }
  unlink(path.c_str());
  rmdir(folder);
  while (!result.empty() && result.back() == '\n')
    result.pop_back();
  return result;
}

TEST(Ean13Test, CheckDigitsAndDecoding) {
  // For 400638133393 the weighted sum is 20 + 3 * 23 = 89, so the check digit is 1.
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
  for (const char* text : {"", "12345678901", "12345678901A", "-12345678901"}) {
    EXPECT_FALSE(ean13::Encode(text)) << text;
  }
}

TEST(Ean13Test, GuardsAndModuleLayout) {
  auto symbol = ean13::Encode("400638133393");
  ASSERT_TRUE(symbol);
  // These are the outer bars of the start, centre and end guards.
  for (int n : {0, 2, 46, 48, 92, 94}) {
    EXPECT_TRUE(symbol->dark[static_cast<size_t>(n)]) << n;
    EXPECT_TRUE(symbol->guard[static_cast<size_t>(n)]) << n;
  }
  EXPECT_FALSE(symbol->dark[1]);
  EXPECT_FALSE(symbol->guard[3]);
  EXPECT_FALSE(symbol->dark[45]);
}

}  // namespace
