#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/cad/db/database.h"
#include "platform/cad/db/object_factory.h"
#include "platform/cad/plot/canvas/bounds_canvas.h"
#include "platform/cad/plot/paint/entity_painter.h"

namespace platform::cad::plot {
namespace {

dxf::Tag t(int code, const char* value) {
  return {code, value};
}

// Hatches whose last path stops before its flag or count, the record ending there: the
// painter paints what the tags give and reads nothing past them.
TEST(HatchPainterTest, PathsCutShortAtTheEndOfTheRecordPaintWhatTheyHold) {
  const std::vector<std::vector<dxf::Tag>> endings = {
      {t(92, "2")},                          // a polyline path without its bulge flag
      {t(92, "2"), t(72, "0"), t(73, "1")},  // ... without its vertex count
      {t(92, "1")},                          // an edge path without its edge count
  };
  for (const std::vector<dxf::Tag>& ending : endings) {
    std::unique_ptr<Database> db = Database::create_default();
    std::vector<dxf::Tag> tags = {t(100, "AcDbEntity"), t(8, "0"),  t(100, "AcDbHatch"),
                                  t(2, "SOLID"),        t(70, "1"), t(91, "1")};
    tags.insert(tags.end(), ending.begin(), ending.end());
    ASSERT_TRUE(db->append_entity(new_entity("HATCH", tags)).ok());
    BoundsCanvas canvas;
    EntityPainter painter(*db, canvas, Affine2d::translation(0, 0), PaintOptions{});
    painter.paint_block(*db->model_space());
    EXPECT_EQ(painter.entities_painted(), 1u);
  }
}

}  // namespace
}  // namespace platform::cad::plot
