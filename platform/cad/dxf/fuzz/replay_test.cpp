// Runs the fuzz entry over deterministic damage of a small drawing (truncations, flipped and
// replaced bytes, duplicated and dropped lines) so that the ordinary build covers what the
// fuzzer covers at random; under the sanitizers a fault aborts the test.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>

#include "platform/cad/dxf/fuzz/dxf_reader_check.h"
#include "testkit/file_bytes.h"

namespace {

// How many damaged copies the test feeds in; enough to reach every section of the seed.
constexpr int kMutationCount = 8000;

// The text is already in the exact form the writer gives: the first test compares what is written
// with it byte for byte. Layout, blanks before group codes and the order of records therefore
// matter in any edit here. The handle seed 30 stays above the highest handle used, 27 (both
// hexadecimal).
const std::string kSeed =
    "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1018\n  9\n$DWGCODEPAGE\n  3\nANSI_936\n"
    "  9\n$HANDSEED\n  5\n30\n  0\nENDSEC\n"
    "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n  5\n2\n330\n0\n100\nAcDbSymbolTable\n "
    "70\n1\n"
    "  0\nLAYER\n  5\n10\n330\n2\n100\nAcDbSymbolTableRecord\n100\nAcDbLayerTableRecord\n  2\n0\n"
    " 70\n0\n 62\n7\n  6\nContinuous\n  0\nENDTAB\n"
    "  0\nTABLE\n  2\nBLOCK_RECORD\n  5\n1\n330\n0\n100\nAcDbSymbolTable\n 70\n1\n"
    "  0\nBLOCK_RECORD\n  5\n1F\n330\n1\n100\nAcDbSymbolTableRecord\n100\nAcDbBlockTableRecord\n"
    "  2\n*Model_Space\n  0\nENDTAB\n  0\nENDSEC\n"
    "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  5\n20\n330\n1F\n100\nAcDbEntity\n  8\n0\n"
    "100\nAcDbBlockBegin\n  2\n*Model_Space\n 70\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
    "  0\nENDBLK\n  5\n21\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockEnd\n  0\nENDSEC\n"
    "  0\nSECTION\n  2\nENTITIES\n"
    "  0\nLINE\n  5\n22\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbLine\n 10\n1.5\n 20\n2.5\n"
    " 30\n0.0\n 11\n3.0\n 21\n4.0\n 31\n0.0\n1001\nAPP\n1000\n\xD6\xD0\n"
    "  0\nINSERT\n  5\n23\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockReference\n 66\n1\n"
    "  2\nB\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
    "  0\nATTRIB\n  5\n24\n330\n23\n100\nAcDbEntity\n  8\n0\n100\nAcDbText\n 10\n0\n 20\n0\n"
    " 30\n0\n 40\n1\n  1\nv\n100\nAcDbAttribute\n  2\nT\n 70\n0\n"
    "  0\nSEQEND\n  5\n25\n330\n23\n100\nAcDbEntity\n  8\n0\n"
    "  0\nLWPOLYLINE\n  5\n26\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbPolyline\n 90\n2\n"
    " 70\n1\n 10\n0\n 20\n0\n 42\n0.5\n 10\n1\n 20\n1\n  0\nENDSEC\n"
    "  0\nSECTION\n  2\nOBJECTS\n  0\nDICTIONARY\n  5\nC\n330\n0\n100\nAcDbDictionary\n"
    "  3\nD\n350\n27\n  0\nXRECORD\n  5\n27\n330\nC\n100\nAcDbXrecord\n280\n1\n  1\nx\n"
    "  0\nENDSEC\n  0\nEOF\n";

// Returns a damaged copy of the seed. The round number picks the kind of damage in turn, so 8000
// rounds give 1600 of each, and the generator picks the places.
std::string damaged(std::mt19937& random, int round) {
  std::string text = kSeed;
  // The limit itself can come out, so callers pass size() for a length or an insert position and
  // size() - 1 for the index of a byte.
  auto at = [&](size_t limit) { return static_cast<size_t>(random() % (limit + 1)); };
  switch (round % 5) {
    case 0:
      // The length runs from 0 to the full size, so an empty input and the whole seed are both
      // possible.
      text.resize(at(text.size()));
      break;
    case 1:
      // Three single-bit flips; they may fall on the same byte.
      for (int i = 0; i < 3; ++i)
        text[at(text.size() - 1)] ^= static_cast<char>(1 << (random() % 8));
      break;
    case 2:
      // The literal has nine characters, so the index 0 to 8 never reaches its closing NUL.
      text[at(text.size() - 1)] = "\n0-.eE \r\x80"[random() % 9];
      break;
    case 3: {
      // Erasing from one line break up to another drops whole lines and keeps one break:
      // "a\nb\nc\nd" with breaks 1 and 5 chosen becomes "a\nd". When the breaks come out equal or
      // in the wrong order, the seed stays whole.
      size_t from = text.rfind('\n', at(text.size() - 1));
      size_t to = text.find('\n', at(text.size() - 1));
      if (from != std::string::npos && to != std::string::npos && from < to)
        text.erase(from, to - from);
      break;
    }
    default: {
      size_t from = at(text.size() - 1);
      // Copies 1 to 40 bytes, fewer near the end of the text where substr stops.
      text.insert(at(text.size()), text.substr(from, 1 + random() % 40));
      break;
    }
  }
  return text;
}

TEST(DxfReaderFuzzReplayTest, DamagedDrawingsGiveErrorsOrDrawingsThatRoundTrip) {
  platform::cad::Database db;
  // The undamaged seed must read first, or the rounds below would mostly exercise one early error.
  ASSERT_TRUE(db.read_dxf_text(kSeed).ok());
  EXPECT_EQ(db.to_dxf_text(), kSeed);
  // A fixed seed repeats the run; one generator serves all rounds, so a round's damage depends on
  // the rounds before it.
  std::mt19937 random(20241215);
  for (int round = 0; round < kMutationCount; ++round) {
    std::string text = damaged(random, round);
    std::string problem = platform::cad::fuzz::check_dxf_input(text);
    ASSERT_EQ(problem, "") << "round " << round << ", input:\n" << text;
  }
}

// The corpus holds the seed and every input the fuzzer once found a fault with.
TEST(DxfReaderFuzzReplayTest, CorpusInputsStayMended) {
  std::filesystem::path corpus =
      std::filesystem::path(ATELION_SOURCE_DIR) / "platform/cad/dxf/fuzz/corpus";
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    EXPECT_EQ(platform::cad::fuzz::check_dxf_input(testkit::ReadFileBytes(entry.path())), "")
        << entry.path();
    ++count;
  }
  // Without this check an empty folder would pass, as the loop would have nothing to compare.
  EXPECT_GT(count, 1);
}

}  // namespace
