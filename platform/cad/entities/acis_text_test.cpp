// ACIS bodies as ezdxf's ACIS module writes them: the geometry about the body's own centre
// and a transform that places it. The box is where the bodies are, each placed by its own
// transform, a transform that turns and scales included.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/cad/db/database.h"
#include "platform/cad/entities/acis_text.h"
#include "platform/cad/entities/modeler_entities.h"
#include "platform/cad/test_support.h"

namespace platform::cad {
namespace {

// Writes OUT: a 3DSOLID holding two boxes apart, and one whose transform also scales by 2
// and turns by 90 degrees. Prints "handle minx miny minz maxx maxy maxz" of each, from the
// meshes ezdxf made the bodies of.
constexpr const char* kMakeBodies = R"(
import math, sys
import ezdxf
from ezdxf.acis import api as acis, entities
from ezdxf.math import BoundingBox, Matrix44
from ezdxf.render import forms
doc = ezdxf.new("R2004")
msp = doc.modelspace()
def block(center):
    return forms.cube().scale(12, 8, 6).translate(*center)
def show(solid, points):
    b = BoundingBox(points)
    print(solid.dxf.handle, *b.extmin, *b.extmax)
two = msp.add_3dsolid()
meshes = [block((40, 10, 3)), block((-25, 60, 0))]
acis.export_dxf(two, [acis.body_from_mesh(m) for m in meshes])
show(two, [v for m in meshes for v in m.vertices])
turned = msp.add_3dsolid()
body = acis.body_from_mesh(block((0, 0, 0)))
placement = Matrix44.chain(Matrix44.scale(2), Matrix44.z_rotate(math.pi / 2),
                           Matrix44.translate(100, 0, 0))
body.transform = entities.Transform()
body.transform.matrix = placement
acis.export_dxf(turned, [body])
show(turned, list(placement.transform_vertices(block((0, 0, 0)).vertices)))
doc.saveas(sys.argv[1])
)";

TEST(AcisTextTest, BodiesAreBoxedWhereTheirTransformsPlaceThem) {
  testing::TempFolder folder;
  const std::string path = (folder.path() / "bodies.dwg").string();
  const testing::ScriptRun made = testing::run_python_code(kMakeBodies, {path});
  ASSERT_EQ(made.exit_code, 0) << made.output;
  Database db;
  ASSERT_TRUE(db.read_dxf_file(path).ok());
  std::istringstream rows(made.standard_output);
  int checked = 0;
  for (std::string handle; rows >> handle;) {
    Extents3d expected;
    rows >> expected.min_point.x >> expected.min_point.y >> expected.min_point.z >>
        expected.max_point.x >> expected.max_point.y >> expected.max_point.z;
    SCOPED_TRACE(handle);
    const auto* solid = db.object_as<ModelerGeometry>(db.get_object_id(handle).value());
    ASSERT_NE(solid, nullptr);
    const std::optional<Extents3d> box = solid->geom_extents();
    ASSERT_TRUE(box.has_value());
    constexpr Tolerance kWritten{1e-6, 1e-6};
    EXPECT_TRUE(box->min_point.is_equal_to(expected.min_point, kWritten))
        << box->min_point.x << "," << box->min_point.y << "," << box->min_point.z;
    EXPECT_TRUE(box->max_point.is_equal_to(expected.max_point, kWritten))
        << box->max_point.x << "," << box->max_point.y << "," << box->max_point.z;
    ++checked;
  }
  EXPECT_EQ(checked, 2);
}

// Every save writes its writer's name and the date into the header's second line; two saves
// of one body differ there alone.
TEST(AcisTextTest, TextsDifferingInTheirWritersAndDatesAloneAreTheSame) {
  auto sat = [](const std::string& header, const std::string& body = "body") {
    return "700 0 1 0 \n" + header + "\n1 9.9999999999999995e-007 1e-010 \n" + body +
           " $-1 -1 $-1 $1 $-1 $-1 #";
  };
  const std::string ezdxf =
      "@26 ezdxf v0.18.1 ACIS Builder @12 ACIS 32.0 NT @24 Mon Dec  1 10:00:00 2025 ";
  struct Case {
    const char* name;
    std::string other;
    bool same;
  } cases[] = {
      {"the same text", sat(ezdxf), true},
      {"another date",
       sat("@26 ezdxf v0.18.1 ACIS Builder @12 ACIS 32.0 NT @24 Tue Jan  6 09:30:00 2026 "), true},
      {"another writer and date",
       sat("@16 Autodesk AutoCAD @12 ACIS 32.0 NT @24 Tue Jan  6 09:30:00 2026 "), true},
      {"another ACIS version",
       sat("@26 ezdxf v0.18.1 ACIS Builder @12 ACIS 33.0 NT @24 Mon Dec  1 10:00:00 2025 "), false},
      {"another body", sat(ezdxf, "lump"), false},
      {"a header of another form", sat("ezdxf ACIS 32.0 NT Mon Dec  1 10:00:00 2025"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(same_acis_text(sat(ezdxf), c.other), c.same);
  }
  // Headers before ACIS 4.01 count their texts without "@".
  EXPECT_TRUE(same_acis_text(sat("5 ezdxf 8 ACIS 7.0 24 Mon Dec  1 10:00:00 2025"),
                             sat("3 acd 8 ACIS 7.0 24 Tue Jan  6 09:30:00 2026")));
}

}  // namespace
}  // namespace platform::cad
