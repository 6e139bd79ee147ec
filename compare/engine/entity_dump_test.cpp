#include "compare/engine/entity_dump.h"

#include <gtest/gtest.h>

#include "compare/engine/entity_kinds.h"
#include "compare/engine/test_support.h"
#include "platform/cad/db/database.h"
#include "platform/cad/db/symbol_tables.h"
#include "platform/cad/entities/entity.h"

namespace cad = platform::cad;
using compare_testing::RecordingHost;

namespace {

class EntityDumpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db_.read_dxf_file(compare_testing::PairFixture("kinds.dwg")).ok());
  }
  // The first model-space entity of a kind (kinds.dwg holds one of each, base values).
  const cad::Entity* First(int kind, const std::string& dxfName = {}) const {
    for (cad::ObjectId id : db_.model_space()->live_entities()) {
      const cad::Entity* e = db_.object_as<cad::Entity>(id);
      if (GetEntityKind(e) == kind && (dxfName.empty() || e->dxf_name() == dxfName))
        return e;
    }
    ADD_FAILURE() << "no entity of kind " << kind;
    return nullptr;
  }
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(nullptr, c.entity);
    RecordingHost host;
    EXPECT_EQ(0, DumpEntityProperties(host, c.entity, c.drawing));
    EXPECT_EQ(c.printed, host.printed);
    EXPECT_EQ(std::vector<const cad::Entity*>{c.entity}, host.highlighted);
  }
}

TEST_F(EntityDumpTest, OtherListedKindsPrintOnlyTheSeparatorAndTheirHeader) {
  struct Case {
    int kind;
    const char* name;
  } cases[] = {
      {kKindArc, "圆弧"},      {kKindEllipse, "椭圆"},  {kKindHatch, "填充"},
      {kKindMline, "多线段"},  {kKindPoint, "点"},      {kKindBlockReference, "块"},
      {kKindLeader, "Leader"}, {kKindSpline, "拟合线"}, {kKindXline, "射线"},
      {kKindFace, "面"},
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

TEST_F(EntityDumpTest, DimensionsAndUnlistedKindsAreHighlightedButPrintNothing) {
  for (int kind :
       {kKindRotatedDimension, kKindArcDimension, kKindRadialDimensionLarge, kKindOther}) {
    SCOPED_TRACE(kind);
    const cad::Entity* e = First(kind);
    RecordingHost host;
    DumpEntityProperties(host, e, 2);
    EXPECT_EQ("", host.printed);
    EXPECT_EQ(1u, host.highlighted.size());
  }
  RecordingHost host;
  DumpEntityProperties(host, nullptr, 1);
  EXPECT_EQ("", host.printed);
  EXPECT_TRUE(host.highlighted.empty());
}

TEST_F(EntityDumpTest, SymbolRecordNamesAreEmptyWhenTheRecordCannotBeOpened) {
  const cad::SymbolTable* styles = db_.text_style_table();
  ASSERT_FALSE(styles->records().empty());
  EXPECT_FALSE(GetSymbolRecordName(styles->records().front()).empty());
  EXPECT_EQ(0u, db_.open_object_count());  // the record was closed again
  EXPECT_EQ("", GetSymbolRecordName(cad::ObjectId{}));
  EXPECT_EQ("", GetSymbolRecordName(cad::ObjectId(&db_, 999999)));
}
