/*
 * Checks the encoder against libqrencode's modules, against a recorded list of results, and
 * against the bytes that zbar reads back from a rendered symbol. The libqrencode comparison hands
 * the reference's own mask to EncodeData, so the mask choice plays no part there; the recorded
 * list pins that choice down. Version selection, size limits and the split into segments have
 * tests of their own. m_byModuleData is indexed column first, while libqrencode's data runs row by
 * row.
 */
#include "cadplugin/tools/barcode/qr_encoder.h"

#include <gtest/gtest.h>
#include <qrencode.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cadplugin/tools/barcode/barcode_test_support.h"
#include "cadplugin/tools/barcode/qr_segments.h"
#include "platform/text/encoding.h"

namespace {

// The mask that libqrencode chose, read back from the format information of its symbol.
int MaskOf(const QRcode& code) {
  auto dark = [&](int x, int y) { return (code.data[y * code.width + x] & 1) != 0; };
  int bits = 0;
  // Walks the copy of the format bits around the top-left finder in the order of FormatModules:
  // down column 8, then leftwards along row 8. Index 6 of both lines belongs to the timing
  // patterns, hence the three modules picked singly.
  for (int i = 0; i <= 5; ++i)
    bits |= dark(8, i) << i;
  bits |= dark(8, 7) << 6;
  bits |= dark(8, 8) << 7;
  bits |= dark(7, 8) << 8;
  for (int i = 9; i < 15; ++i)
    bits |= dark(14 - i, 8) << i;
  // The XOR takes off the fixed pattern, leaving the level in bits 13 and 14 and the mask in bits
  // 10 to 12. Level L with mask 0 is stored as 0x77C4, which becomes 0x23D6; shifted by 10 that is
  // 8, whose low three bits are 0.
  return ((bits ^ 0x5412) >> 10) & 7;
}

struct ReferenceCase {
  const char* name;
  std::string source;
  int version;
  int level;
  bool eight_bit;  // libqrencode's whole-input byte mode
};

TEST(QrEncoderTest, MatrixEqualsLibqrencodeForSingleModeInputs) {
  // Each source has to end up as one segment in both encoders, since another segmentation gives
  // other modules for an equally valid symbol. The bytes v3 Q source contains spaces, which are
  // alphanumeric by themselves, so it also needs them merged into byte mode.
  const ReferenceCase cases[] = {
      {"digits v1 L", "01234567", 1, 0, false},
      {"digits v5 H", std::string(40, '7') + "123", 5, 3, false},
      {"digits v12 Q", std::string(300, '9'), 12, 2, false},
      {"letters v2 M", "HELLO WORLD $%*+-./:", 2, 1, false},
      {"letters v9 L", std::string(150, 'Q'), 9, 0, false},
      {"letters v27 M", std::string(900, 'Z'), 27, 1, false},
      {"bytes v3 Q", "hello, world! the quick", 3, 2, true},
      {"bytes v7 M (version information)", std::string(100, 'x'), 7, 1, true},
      {"bytes v40 L", std::string(2900, 'b'), 40, 0, true},
      {"bytes v32 H (irregular alignment step)", std::string(500, 'q'), 32, 3, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<QRcode, decltype(&QRcode_free)> reference(
        c.eight_bit
            ? QRcode_encodeString8bit(c.source.c_str(), c.version, static_cast<QRecLevel>(c.level))
            : QRcode_encodeString(c.source.c_str(), c.version, static_cast<QRecLevel>(c.level),
                                  QR_MODE_8, 1),
        QRcode_free);
    ASSERT_TRUE(reference);
    ASSERT_EQ(reference->version, c.version);

    auto encoder = std::make_unique<QrEncoder>();
    ASSERT_EQ(encoder->EncodeData(c.level, c.version, false, MaskOf(*reference), c.source.c_str()),
              1);
    ASSERT_EQ(encoder->m_nSymbleSize, reference->width);
    // Counted rather than expected one by one: a wrong version 40 symbol could otherwise report up
    // to 177 x 177 failures.
    int differing = 0;
    for (int y = 0; y < reference->width; ++y) {
      for (int x = 0; x < reference->width; ++x) {
        differing +=
            encoder->m_byModuleData[x][y] != (reference->data[y * reference->width + x] & 1);
      }
    }
    EXPECT_EQ(differing, 0);
  }
}

// Inputs of every mode and many lengths at the four levels, from a fixed seed (the
// engine's sequence is the same everywhere; no distribution is used, as those are not).
std::vector<std::pair<int, std::string>> LevelsAndSources() {
  static constexpr int kLengths[] = {1, 3, 7, 12, 20, 33, 50, 77, 100, 140, 230, 400, 700, 1200};
  // The last alphabet holds high bytes that are drawn singly, so a lead byte may precede a digit
  // or a letter, or end the source.
  static constexpr const char* kAlphabets[] = {
      "0123456789",
      "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:", "abcdefghijklmnopqrstuvwxyz,;!?()[]{}_~#&=",
      "0123456789ABCDEFXYZ abcxyz-./:\xB0\xA1\xD6\xD0"};
  // One draw per character from a single engine: changing the seed, a length, an alphabet or the
  // loop order alters the inputs that follow, and they no longer match the recorded lines. 4
  // levels, 4 alphabets and 14 lengths give 224 inputs.
  std::mt19937 random(20261216);
  std::vector<std::pair<int, std::string>> inputs;
  for (int level = 0; level < 4; ++level) {
    for (const char* alphabet : kAlphabets) {
      const std::string letters = alphabet;
      for (int length : kLengths) {
        std::string source;
        for (int i = 0; i < length; ++i)
          source += letters[random() % letters.size()];
        inputs.emplace_back(level, source);
      }
    }
  }
  return inputs;
}

// One line per input: the result, version and mask chosen, and a hash of every module.
std::string DescribeAutomaticEncoding(int level, const std::string& source) {
  auto encoder = std::make_unique<QrEncoder>();
  int result = encoder->EncodeData(level, 0, true, -1, source.c_str());
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (int x = 0; x < encoder->m_nSymbleSize; ++x) {
    for (int y = 0; y < encoder->m_nSymbleSize; ++y)
      hash = (hash ^ encoder->m_byModuleData[x][y]) * 1099511628211ull;
  }
  char line[96];
  std::snprintf(line, sizeof line, "level %d length %zu: %d v%d mask %d %016llx", level,
                source.size(), result, result ? encoder->m_nVersion : 0,
                result ? encoder->m_nMaskingNo : -1, static_cast<unsigned long long>(hash));
  return line;
}

// The mask the encoder picks by itself and every module of the symbol stay as they were
// recorded: readers and stamps already printed do not care, but a change of the mask
// choice would make the same stamp print differently from one release to the next.
TEST(QrEncoderTest, AutomaticMaskAndModulesStayAsRecorded) {
  std::ifstream file(std::string(ATELION_SOURCE_DIR) +
                     "/cadplugin/tools/barcode/testdata/qr_automatic_masks.txt");
  ASSERT_TRUE(file.good());
  std::vector<std::string> recorded;
  for (std::string line; std::getline(file, line);)
    recorded.push_back(line);
  const auto inputs = LevelsAndSources();
  // Lines are matched to inputs by position, and equal counts keep recorded[i] in range.
  ASSERT_EQ(recorded.size(), inputs.size());
  for (size_t i = 0; i < inputs.size(); ++i)
    EXPECT_EQ(DescribeAutomaticEncoding(inputs[i].first, inputs[i].second), recorded[i]) << i;
}

// Writes the symbol as a PGM with a quiet zone and lets zbarimg decode it.
std::string DecodeWithZbar(const QrEncoder& encoder) {
  constexpr int kScale = 4, kQuiet = 4;
  barcode::testing::ScratchFolder folder("qrtest");
  const auto path = folder / "symbol.pgm";
  // For version 1 the side is (21 + 8) * 4 = 116 pixels. Pixel 16 is the first of module 0; pixels
  // 0 to 15 give -4 to -1, so the range test has to come before the array access.
  const int side = (encoder.m_nSymbleSize + 2 * kQuiet) * kScale;
  barcode::testing::WriteGreyImage(path, side, side, [&](int px, int py) {
    int x = px / kScale - kQuiet, y = py / kScale - kQuiet;
    return x >= 0 && y >= 0 && x < encoder.m_nSymbleSize && y < encoder.m_nSymbleSize &&
           encoder.m_byModuleData[x][y];
  });
  // The binary setting makes zbar hand back raw bytes; otherwise it may convert the text to
  // another character set, and the non-ASCII source would not compare equal.
  return barcode::testing::DecodeImage(path, "-Sbinary");
}

TEST(QrEncoderTest, ZbarDecodesExactlyTheSourceBytes) {
  const std::string sources[] = {
      "HELLO WORLD",
      "0123456789012345678901234567890",
      "AB12345678901234567890CD",
      "stamp 1234567890 ABC-01",
      platform::text::utf8_to_ansi("某某设计院 图号 A-101 建筑平面图").text,
      std::string(1200, 'k') + "END",
  };
  for (const auto& source : sources) {
    SCOPED_TRACE(source);
    auto encoder = std::make_unique<QrEncoder>();
    ASSERT_EQ(encoder->EncodeData(1, 0, true, -1, source.c_str()), 1);
    EXPECT_EQ(DecodeWithZbar(*encoder), source);
  }
}

TEST(QrEncoderTest, VersionChoiceAndLimits) {
  auto encoder = std::make_unique<QrEncoder>();
  ASSERT_EQ(encoder->EncodeData(1, 0, true, -1, "HELLO WORLD"), 1);
  EXPECT_EQ(encoder->m_nVersion, 1);
  EXPECT_EQ(encoder->m_nSymbleSize, 21);

  // 2953 bytes is the limit of version 40 at level L: 4 + 16 + 8 * 2953 = 23644 bits out of 23648.
  // Level M has less room, so the same bytes fail there even with bAutoExtend.
  std::string bytes(2953, 'x');
  EXPECT_EQ(encoder->EncodeData(0, 0, true, -1, bytes.c_str()), 1);
  EXPECT_EQ(encoder->m_nVersion, 40);
  EXPECT_EQ(encoder->EncodeData(1, 0, true, -1, bytes.c_str()), 0);

  EXPECT_EQ(encoder->EncodeData(1, 0, true, -1, ""), 0);
  // In byte mode this takes 4 + 8 + 800 = 812 bits, or 102 codewords, while version 2 at level M
  // holds 28.
  std::string long_text(100, 'x');
  EXPECT_EQ(encoder->EncodeData(1, 2, false, -1, long_text.c_str()),
            0);  // needs more than version 2
  EXPECT_EQ(encoder->EncodeData(1, 2, true, -1, long_text.c_str()), 1);
  EXPECT_GT(encoder->m_nVersion, 2);
  EXPECT_EQ(encoder->EncodeData(1, 10, false, -1, "A"), 1);  // a larger version is used as asked
  EXPECT_EQ(encoder->m_nVersion, 10);
  EXPECT_EQ(encoder->EncodeData(1, 0, true, -1, "ABCDEF", 3), 1);  // an explicit length
  EXPECT_EQ(DecodeWithZbar(*encoder), "ABC");
}

TEST(QrSegmentsTest, SegmentationTable) {
  // Expected lengths are in source bytes, for group 0 (versions 1 to 9). The literal with the 0x31
  // trail byte is kept apart from the digits after it, because a hexadecimal escape would swallow
  // them.
  struct Case {
    const char* name;
    std::string source;
    std::vector<std::pair<qr::Mode, int>> expected;
  } const cases[] = {
      {"letters", "HELLO WORLD", {{qr::kModeAlphanumeric, 11}}},
      {"short digits join the letters", "AB12CD", {{qr::kModeAlphanumeric, 6}}},
      {"a long digit run stays numeric",
       "AB" + std::string(20, '1') + "CD",
       {{qr::kModeAlphanumeric, 2}, {qr::kModeNumeric, 20}, {qr::kModeAlphanumeric, 2}}},
      {"a short run between bytes becomes bytes", "abc1def", {{qr::kModeByte, 7}}},
      // Lead bytes of the Shift JIS ranges (0x88 0x9F, 0xE0 0x40) stay bytes with their trail
      // bytes.
      {"double-byte characters are bytes, never kanji",
       "\x88\x9F\xE0\x40\xD6\xD0",
       {{qr::kModeByte, 6}}},
      {"a double-byte pair keeps its digit-like trail byte",
       std::string("\xB0\x31") + "123456789012",
       {{qr::kModeByte, 2}, {qr::kModeNumeric, 12}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<qr::Segment> segments = qr::SegmentSource(c.source, 0);
    ASSERT_EQ(segments.size(), c.expected.size());
    for (size_t i = 0; i < segments.size(); ++i) {
      EXPECT_EQ(segments[i].mode, c.expected[i].first) << i;
      EXPECT_EQ(segments[i].length, c.expected[i].second) << i;
    }
  }
}

}  // namespace
