/*
 * Checks the manifest text as whole bytes: one test compares it with a golden file whose
 * placeholder is filled with the expected escaped path, the other counts line endings without that
 * file.
 */
#include "installer/confidel_app.h"
#include "testkit/file_bytes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

std::string GoldenManifest(const std::string& assemblyText) {
  std::string golden = testkit::ReadFileBytes(std::filesystem::path(ATELION_SOURCE_DIR) /
                                              "installer" / "testdata" / "Dorvane.addin");
  const size_t at = golden.find("{BIMPATH}");
  // 9 is the length of "{BIMPATH}"; if the golden file lacks it, replace throws std::out_of_range
  // and the test fails.
  return golden.replace(at, 9, assemblyText);
}

TEST(RevitAddinManifestTest, IsTheGoldenBytesWithTheLibraryPathEscapedForXml) {
  struct Case {
    const char* path;
    const char* assembly;  // what line 5 must hold
  };
  // Quotes stay as they are, since the path is element text, while & and < are escaped.
  const Case cases[] = {
      {"/opt/Tessalane/Dorvane.dll", "/opt/Tessalane/Dorvane.dll"},
      {"/opt/设计 工具/Dorvane.dll", "/opt/设计 工具/Dorvane.dll"},
      {"/opt/R&D <new>/Dorvane.dll", "/opt/R&amp;D &lt;new&gt;/Dorvane.dll"},
      {"/opt/it's \"quoted\"/Dorvane.dll", "/opt/it's \"quoted\"/Dorvane.dll"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(RevitAddinManifest(c.path), GoldenManifest(c.assembly));
  }
}

TEST(RevitAddinManifestTest, HasElevenCrLfLinesAfterTheByteOrderMark) {
  const std::string text = RevitAddinManifest("/p/Dorvane.dll");
  ASSERT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
  size_t lines = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++lines;
      // The mark asserted above fills indexes 0 to 2, so i - 1 cannot underflow.
      EXPECT_EQ(text[i - 1], '\r');
    }
  }
  EXPECT_EQ(lines, 11u);
  // Rules out an unterminated twelfth line, which the count would miss.
  EXPECT_EQ(text.back(), '\n');
}

}  // namespace
