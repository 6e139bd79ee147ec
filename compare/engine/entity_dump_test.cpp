/*
 * Checks the exact text and the highlighting that the property dump produces for entities of one
 * fixture drawing. The tests pick an entity by kind, dump it into a recording host and compare
 * what the host collected with a literal expectation. They cover kinds with property lines, kinds
 * with a header only, and kinds that print nothing. The last test checks the lookup of symbol
 * record names, including ids that lead to no record.
 */
#include "compare/engine/entity_dump.h"

#include <gtest/gtest.h>

#include "compare/engine/dump_lines.h"
#include "compare/engine/entity_kinds.h"
#include "compare/engine/test_support.h"
#include "platform/cad/db/database.h"
#include "platform/cad/db/symbol_tables.h"
#include "platform/cad/entities/entity.h"

namespace cad = platform::cad;
using compare::testing::RecordingHost;

namespace {

class EntityDumpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal check, so a test body does not run on a drawing that failed to load.
    ASSERT_TRUE(db_.read_dxf_file(compare::testing::PairFixture("kinds.dwg")).ok());
  }
  // The first model-space entity of a kind (kinds.dwg holds one of each, base values).
  const cad::Entity* First(int kind, const std::string& dxfName = {}) const {
    // Several classes can share one kind code, above all kKindOther, so the DXF name narrows the
    // search where the code alone is not enough.
    for (cad::ObjectId id : db_.model_space()->live_entities()) {
      const cad::Entity* e = db_.object_as<cad::Entity>(id);
      if (GetEntityKind(e) == kind && (dxfName.empty() || e->dxf_name() == dxfName))
        return e;
    }
    // The search reports its own failure and then returns null, so a caller that goes on to read
    // the entity must check the pointer first.
    ADD_FAILURE() << "no entity of kind " << kind;
    return nullptr;
  }
  // The separator ends with a line break and the header starts with one, which gives the blank
  // line between them. The id is written in full here, while the dump prints its low 32 bits as a
  // signed number, so the two agree only for ids up to 2147483647.
  static std::string Header(const char* name, int drawing, const cad::Entity* e) {
    return "\n\n=======================\n\n==" + std::string(name) + "(" + std::to_string(drawing) +
           "):" + std::to_string(e->object_id().as_old_id()) + "==\n";
  }
  cad::Database db_;
};

}  // namespace

TEST_F(EntityDumpTest, KindsWithPropertiesPrintThemInTheirFormats) {
  const cad::Entity* line = First(kKindLine);
  const cad::Entity* text = First(kKindText, "TEXT");
  const cad::Entity* polyline = First(kKindPolyline);
  const cad::Entity* circle = First(kKindCircle);
  const cad::Entity* mtext = First(kKindMText);
  const cad::Entity* arc = First(kKindArc);
  const cad::Entity* hatch = First(kKindHatch);
  const cad::Entity* insert = First(kKindBlockReference);
  const cad::Entity* face = First(kKindFace);
  const cad::Entity* dimension = First(kKindRotatedDimension);
  const cad::Entity* polyline2d = First(kKindOther, "POLYLINE");
  const cad::Entity* tolerance = First(kKindOther, "TOLERANCE");
  // Builds the line for one vertex with zero z, widths and bulge; only x and y vary among the
  // vertices expected here.
  auto vertex = [](const char* x, const char* y) {
    return std::string("\n==端点:") + x + "  " + y + "  0.0000\t宽度:0.0000  0.0000\t凸度:0.0000\n";
  };
  // The expected values are rounded to four decimals. Angles are in radians: 0.1745 is 10 degrees,
  // 0.5236 is 30, 0.7854 is 45 and 2.0944 is 120.
  struct Case {
    const char* name;
    const cad::Entity* entity;
    int drawing;
    std::string printed;
  } cases[] = {
      {"line", line, 1,
       Header("单线", 1, line) + "\n==起点:1.0000  2.0000  0.0000\n" +
           "\n==终点:5.0000  6.0000  0.0000\n" + "\n==厚度:1.0000\n"},
      // The rotation is printed twice; angles in radians.
      {"text", text, 2,
       Header("文字", 2, text) + "\n==位置:1.0000  2.0000  0.0000\n" + "\n==内容:Text\n" +
           "\n==高度:2.5000" + "\t角度:0.1745" + "\t比例:0.8000" + "\t样式:Standard" +
           "\t角度:0.1745" + "\t倾斜:0.0873\n"},
      {"polyline", polyline, 1,
       Header("多线", 1, polyline) + "\n==厚度:1.0000\n" + "\n==宽度:0.5000\n" + "\n==不闭合\n" +
           "\n==端点数:3\n"},
      // The thickness of a circle is printed as its width.
      {"circle", circle, 1,
       Header("圆", 1, circle) + "\n==位置:1.0000  2.0000  0.0000\n" + "\n==半径:5.0000\n" +
           "\n==宽度:1.0000\n"},
      {"mtext", mtext, 2,
       Header("多行文字", 2, mtext) + "\n==位置:1.0000  2.0000  0.0000\n" + "\n==内容:MText\n" +
           "\t==高度:3.0000" + "\t角度:0.1745" + "\t比例:1.0000" + "\t样式:Standard" +
           "\t实际高度:5.0000" + "\t实际宽度:20.0000\n"},
      {"arc", arc, 1,
       Header("圆弧", 1, arc) + "\n==圆心:1.0000  2.0000  0.0000\n" + "\n==半径:5.0000\n" +
           "\n==起始角度:0.5236\t终止角度:2.0944\n" + "\n==厚度:1.0000\n"},
      {"hatch", hatch, 2,
       Header("填充", 2, hatch) + "\n==图案:ANSI31\n" + "\n==类型:1\t样式:1\n" +
           "\n==角度:0.7854\t比例:2.0000\t间距:1.0000\n" + "\n==边界数:1\n" +
           "\n==范围:0.0000  0.0000  10.0000  10.0000\n"},
      {"block reference", insert, 1,
       Header("块", 1, insert) + "\n==块名:B1\n" + "\n==位置:1.0000  2.0000  0.0000\n" +
           "\n==角度:0.1745\t比例:2.0000  2.0000  2.0000\n"},
      {"3D face", face, 1,
       Header("面", 1, face) + "\n==角点:0.0000  0.0000  0.0000\n" +
           "\n==角点:1.0000  0.0000  0.0000\n" + "\n==角点:1.0000  1.0000  0.0000\n" +
           "\n==角点:0.0000  1.0000  0.0000\n" + "\n==不可见边:0\n"},
      // A dimension prints its text override (none here: it shows the measurement).
      {"dimension", dimension, 2, Header("标注", 2, dimension) + "\n==文字替代:\n"},
      {"old-style polyline", polyline2d, 1,
       Header("二维多段线", 1, polyline2d) + "\n==不闭合\n" + "\n==端点数:3\n" +
           vertex("0.0000", "0.0000") + vertex("5.0000", "5.0000") + vertex("10.0000", "0.0000")},
      {"tolerance", tolerance, 1,
       Header("形位公差", 1, tolerance) + "\n==位置:1.0000  2.0000  0.0000\n" +
           "\n==内容:{\\Fgdt;j}%%v0.1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(nullptr, c.entity);
    // A new host for each case starts with nothing printed or highlighted, so output can't carry
    // over from the case before.
    RecordingHost host;
    EXPECT_EQ(0, DumpEntityProperties(host, c.entity, c.drawing));
    // The whole string is compared, so the order of the properties, the tabs and the blank lines
    // are all part of the expected format.
    EXPECT_EQ(c.printed, host.printed);
    // Exactly one highlight is expected, and it must be the very entity passed in, not another of
    // its kind.
    EXPECT_EQ(std::vector<const cad::Entity*>{c.entity}, host.highlighted);
  }
}

// These kinds have a header but no property lines. Comparing the full output with the header shows
// that nothing follows it.
TEST_F(EntityDumpTest, OtherListedKindsPrintOnlyTheSeparatorAndTheirHeader) {
  struct Case {
    int kind;
    const char* name;
  } cases[] = {
      {kKindEllipse, "椭圆"},  {kKindMline, "多线段"}, {kKindPoint, "点"},
      {kKindLeader, "Leader"}, {kKindXline, "射线"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const cad::Entity* e = First(c.kind);
    ASSERT_NE(nullptr, e);
    RecordingHost host;
    DumpEntityProperties(host, e, 1);
    EXPECT_EQ(Header(c.name, 1, e), host.printed);
  }
}

TEST_F(EntityDumpTest, UnlistedKindsAreHighlightedButPrintNothing) {
  for (const char* name : {"RAY", "SOLID", "IMAGE"}) {
    SCOPED_TRACE(name);
    // All three names share kKindOther, so the name does the choosing.
    const cad::Entity* e = First(kKindOther, name);
    RecordingHost host;
    DumpEntityProperties(host, e, 2);
    EXPECT_EQ("", host.printed);
    // The highlight must happen although no text follows, which depends on the dump highlighting
    // before it looks for a header.
    EXPECT_EQ(1u, host.highlighted.size());
  }
  RecordingHost host;
  // A null entity is turned away before the highlight, unlike an unlisted kind.
  DumpEntityProperties(host, nullptr, 1);
  EXPECT_EQ("", host.printed);
  EXPECT_TRUE(host.highlighted.empty());
}

TEST_F(EntityDumpTest, SymbolRecordNamesAreEmptyWhenTheRecordCannotBeOpened) {
  const cad::SymbolTable* styles = db_.text_style_table();
  // Taking front() of an empty list is undefined, so this has to stop the test first.
  ASSERT_FALSE(styles->records().empty());
  EXPECT_FALSE(GetSymbolRecordName(styles->records().front()).empty());
  EXPECT_EQ(0u, db_.open_object_count());  // the record was closed again
  // A default id belongs to no database, while the next one names this database with a serial
  // under which no record is expected. Both must give an empty name instead of failing.
  EXPECT_EQ("", GetSymbolRecordName(cad::ObjectId{}));
  EXPECT_EQ("", GetSymbolRecordName(cad::ObjectId(&db_, 999999)));
}
