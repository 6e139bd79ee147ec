#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "compare/engine/compare_engine.h"
#include "compare/engine/test_support.h"
#include "platform/cad/db/database.h"
#include "platform/cad/entities/entity.h"
#include "testkit/file_bytes.h"

using compare::testing::RecordingHost;
using compare::testing::TempFolder;

namespace {

std::string Path(const std::string& name) {
  return compare::testing::PairFixture(name);
}

}  // namespace

TEST(CompareReaderTest, FilesVisibleModelSpaceEntitiesByKindAndHandle) {
  RecordingHost host;
  CCompareEngine engine(host);
  engine.m_strPath1 = Path("kinds.dwg");
  engine.m_strPath2 = Path("kinds.dwg");
  ASSERT_EQ(1, engine.ReadDrawings());

  std::map<std::string, int> expected;  // handle -> kind code
  for (const std::string& line : compare::testing::ReadLines(Path("kinds.txt"))) {
    std::istringstream in(line);
    std::string handle;
    int code = 0;
    in >> handle >> code;
    expected[handle] = code;
  }
  std::map<std::string, int> filed;
  for (size_t b = 0; b < engine.m_buckets.size(); ++b) {
    for (const auto& [handle, record] : engine.m_buckets[b].m_records1) {
      EXPECT_EQ(static_cast<int>(b), BucketOfKind(record.m_nType)) << handle;
      EXPECT_EQ(handle, record.m_pEntity->handle().text());
      filed[handle] = record.m_nType;
    }
    EXPECT_EQ(engine.m_buckets[b].m_records1.size(), engine.m_buckets[b].m_records2.size());
  }
  // Off, frozen and paper-space entities are left out; attribute definitions file as text,
  // multiple inserts as block references, rays, solids and old polylines as the other kind.
  EXPECT_EQ(expected, filed);
  // Only what is filed stays open: entities left out were closed again.
  EXPECT_EQ(expected.size() + engine.m_styles1.size(), engine.m_pDb1->open_object_count());
  EXPECT_EQ(static_cast<int>(2 * expected.size()), ProgressTotal);
  EXPECT_EQ(0, ProgressPos);
  EXPECT_FALSE(engine.m_styles1.empty());
  EXPECT_EQ(engine.m_styles1.size(), engine.m_styles2.size());
  EXPECT_EQ((std::vector<std::string>{"meter 正在读取文件1 0 10", "restore",
                                      "meter 正在读取文件2 0 10", "restore"}),
            host.events);
  EXPECT_EQ("", host.printed);

  engine.Reset();
  EXPECT_EQ(nullptr, engine.m_pDb1);
  EXPECT_TRUE(engine.m_styles1.empty());
  EXPECT_TRUE(engine.m_buckets[11].m_records1.empty());
}

TEST(CompareReaderTest, ReadFailuresNameTheDrawingAndTheReason) {
  TempFolder folder;
  std::string missing = folder / "missing.dwg";
  std::string newer = folder / "newer.dwg";
  std::string broken = folder / "broken.dwg";
  std::string binary = folder / "binary.dwg";
  std::string r12 = folder / "r12.dxf";
  // The first bytes of a binary DWG of AutoCAD 2004.
  std::ofstream(binary, std::ios::binary) << std::string("AC1018\0\0\0\0\0\x01\x03", 13);
  ASSERT_EQ(0, compare::testing::RunFixtureScript("make_r12.py", {r12}).exit_code);
  {
    // The saver always writes AC1018, so the newer version goes in as text.
    std::string text = testkit::ReadFileBytes(Path("a.dwg"));
    size_t at = text.find("AC1018");
    ASSERT_NE(std::string::npos, at);
    text.replace(at, 6, "AC1032");
    std::ofstream(newer, std::ios::binary) << text;
  }
  {
    std::FILE* f = std::fopen(broken.c_str(), "w");
    std::fputs(
        "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1018\n  0\nENDSEC\n"
        "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 10\nnot a number\n",
        f);
    std::fclose(f);
  }
  struct Case {
    const char* name;
    std::string path1;
    std::string path2;
    std::string printed;
  } cases[] = {
      {"drawing 1 missing", missing, Path("a.dwg"),
       "\n***文件[" + missing + "]打不开，错误信息：文件不存在.\n"},
      {"drawing 1 newer", newer, Path("a.dwg"),
       "\n***文件[" + newer + "]打不开，错误信息：文件为高版本AutoCAD.\n"},
      {"drawing 2 broken", Path("a.dwg"), broken, "\n***文件[" + broken + "]打开错误：未知错误.\n"},
      // Formats the host refuses give the host's own reason.
      {"drawing 2 binary", Path("a.dwg"), binary,
       "\n***文件[" + binary +
           "]打开错误：a binary DWG drawing (AC1018); this host reads drawings stored as DXF "
           "text only.\n"},
      {"drawing 1 R12", r12, Path("a.dwg"),
       "\n***文件[" + r12 +
           "]打不开，错误信息：the drawing's format AC1009 is older than this host reads "
           "(from AC1015).\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingHost host;
    CCompareEngine engine(host);
    engine.m_strPath1 = c.path1;
    engine.m_strPath2 = c.path2;
    EXPECT_EQ(0, engine.ReadDrawings());
    EXPECT_EQ(c.printed, host.printed);
    // Nothing stays filed or open; the status bar was restored after each read.
    EXPECT_EQ(nullptr, engine.m_pDb1);
    EXPECT_EQ(nullptr, engine.m_pDb2);
    EXPECT_TRUE(engine.m_styles1.empty());
    for (const EntityTypeBucket& bucket : engine.m_buckets)
      EXPECT_TRUE(bucket.m_records1.empty());
    EXPECT_EQ("restore", host.events.back());
    // After drawing 1 fails, drawing 2 is not read at all.
    bool drawing2Read = host.events.size() == 4;
    EXPECT_EQ(c.path1 == Path("a.dwg"), drawing2Read);
  }
}
