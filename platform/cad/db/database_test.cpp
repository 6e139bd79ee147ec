// The database as read from the rich fixture drawing that ezdxf writes (testdata/make_rich.py):
// the values asserted here are the ones that script puts in.
#include "platform/cad/db/database.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/cad/base/status.h"
#include "platform/cad/db/object_factory.h"
#include "platform/cad/db/objects.h"
#include "platform/cad/entities/block_reference.h"
#include "platform/cad/entities/curves.h"
#include "platform/cad/entities/dimensions.h"
#include "platform/cad/entities/other_entities.h"
#include "platform/cad/entities/text_entities.h"
#include "platform/cad/test_support.h"

namespace platform::cad {
namespace {

// The fixture drawing is written once for the whole suite, but each test reads it into its own
// database. Tests may therefore erase, lock or recolour objects without affecting one another,
// whatever order they run in.
class DatabaseTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new testing::TempFolder();
    // The script's output is attached to the failure, since without the drawing no test in the
    // suite can say anything useful.
    testing::ScriptRun made =
        testing::run_fixture_script("make_rich.py", {(*folder_ / "rich.dxf").string()});
    ASSERT_EQ(made.exit_code, 0) << made.output;
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  // GoogleTest builds a new fixture object for every test, so db_ is empty here, as reading
  // requires.
  void SetUp() override {
    Result<void> read = db_.read_dxf_file(*folder_ / "rich.dxf");
    ASSERT_TRUE(read.ok()) << read.error().message;
  }

  // Collects the live model-space entities that are a T, in block order. The match is a
  // dynamic_cast, so asking for a base class also returns its derived kinds: BlockReference
  // includes MInsertBlock, and Entity gives everything.
  template <class T>
  std::vector<T*> model_space_of_kind() const {
    std::vector<T*> found;
    for (ObjectId id : db_.model_space()->live_entities()) {
      if (T* typed = db_.object_as<T>(id))
        found.push_back(typed);
    }
    return found;
  }

  // A pointer, so that the folder is created when the suite starts and not during static
  // initialisation.
  static testing::TempFolder* folder_;
  Database db_;
};

testing::TempFolder* DatabaseTest::folder_ = nullptr;

TEST_F(DatabaseTest, HandleTextFindsItsObjectWithoutCreatingOne) {
  // at(0) throws when the drawing has no line, which fails the test instead of reading past the
  // end.
  Line* line = model_space_of_kind<Line>().at(0);
  std::string text = line->handle().text();
  Result<ObjectId> found = db_.get_object_id(text);
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(found.value(), line->object_id());
  // Handles are hexadecimal numbers, so the case of their digits must not matter.
  std::string lower = text;
  for (char& c : lower)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(db_.get_object_id(lower).value(), line->object_id());

  // Taken before the failed search, to show that looking up an unknown handle adds no object.
  size_t count = db_.object_count();
  // A well-formed handle that the drawing does not use, so the status is "not found" and not
  // "invalid input".
  Result<ObjectId> missing = db_.get_object_id("FFFFFF");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().code, kStatusHandleNotFound);
  EXPECT_EQ(db_.object_count(), count);
  // Three ways of not being a handle: no digits, characters that are not hexadecimal, and 17
  // digits where 64 bits hold 16.
  for (const char* bad : {"", "XYZ", "12345678901234567"}) {
    Result<ObjectId> rejected = db_.get_object_id(bad);
    ASSERT_FALSE(rejected.ok()) << bad;
    EXPECT_EQ(rejected.error().code, kStatusInvalidInput);
  }
  // Ids are places in the database: reading the same file again gives the same numbers.
  Database again;
  ASSERT_TRUE(again.read_dxf_file(*folder_ / "rich.dxf").ok());
  EXPECT_EQ(again.get_object_id(text).value().as_old_id(), line->object_id().as_old_id());
  // The seed has to lie beyond handles already read, or a new object could be given one that is in
  // use.
  EXPECT_GT(db_.handle_seed().value, line->handle().value);
}

// Covers the integer, real and text readers, and the fallback for a variable the header lacks.
TEST_F(DatabaseTest, HeaderVariablesAreRead) {
  EXPECT_EQ(db_.header_integer("$INSUNITS"), 4);
  EXPECT_EQ(db_.header_real("$LTSCALE"), 2.5);
  EXPECT_EQ(db_.header_text("$ACADVER"), "AC1018");
  EXPECT_EQ(db_.header_text("$NOSUCHVAR", "x"), "x");
}

TEST_F(DatabaseTest, LayersStylesAndLinetypes) {
  LayerTableRecord* chinese = db_.layer("图层一");
  ASSERT_NE(chinese, nullptr);
  EXPECT_EQ(chinese->color().color_index(), 1);
  // One expectation for three flags: the layer must be on, thawed and unlocked.
  EXPECT_FALSE(chinese->is_off() || chinese->is_frozen() || chinese->is_locked());
  EXPECT_TRUE(db_.layer("FROZEN")->is_frozen());
  EXPECT_TRUE(db_.layer("locked")->is_locked());  // names compare ignoring case
  EXPECT_TRUE(db_.layer("OFF")->is_off());
  EXPECT_EQ(db_.layer("OFF")->color().color_index(), 4);
  Color true_color = db_.layer("TRUECOLOR")->color();
  EXPECT_EQ(true_color.method(), Color::Method::kTrueColor);
  // The value packs red, green and blue from the high byte down: 0x0A, 0x14 and 0x1E are 10, 20
  // and 30.
  EXPECT_EQ(true_color.rgb(), 0x0A141Eu);
  EXPECT_EQ(db_.layer("CENTERLINES")->linetype(), "CENTER");

  // The two styles are opposites: HZ names shape files and must report an empty typeface, while
  // SONG is described by its typeface and font flags.
  auto* hz = db_.object_as<TextStyleTableRecord>(db_.text_style_table()->get_at("HZ"));
  ASSERT_NE(hz, nullptr);
  EXPECT_EQ(hz->file_name(), "txt.shx");
  EXPECT_EQ(hz->big_font_file_name(), "gbcbig.shx");
  auto* song = db_.object_as<TextStyleTableRecord>(db_.text_style_table()->get_at("SONG"));
  ASSERT_NE(song, nullptr);
  FontDescription font = song->font();
  EXPECT_EQ(font.typeface, "宋体");
  EXPECT_TRUE(font.bold);
  EXPECT_FALSE(font.italic);
  EXPECT_EQ(font.charset, 134);
  EXPECT_EQ(font.pitch_and_family, 2);
  EXPECT_EQ(hz->font().typeface, "");

  auto* center = db_.object_as<LinetypeTableRecord>(db_.linetype_table()->get_at("CENTER"));
  ASSERT_NE(center, nullptr);
  // Only the signs are checked, so the test does not depend on the exact dash lengths in the
  // fixture's linetype.
  EXPECT_GT(center->num_dashes(), 0);
  EXPECT_GT(center->pattern_length(), 0.0);
}

TEST_F(DatabaseTest, BlocksKnowTheirRecordsEntitiesAndXrefs) {
  auto* title = db_.object_as<BlockTableRecord>(db_.block_table()->get_at("TITLE_BLOCK"));
  ASSERT_NE(title, nullptr);
  EXPECT_TRUE(title->has_attribute_definitions());
  int attdefs = 0;
  // The comparison yields a bool, which adds 0 or 1 for each entity.
  for (ObjectId id : title->live_entities())
    attdefs += db_.object_as<AttributeDefinition>(id) != nullptr;
  EXPECT_EQ(attdefs, 5);
  auto* xref = db_.object_as<BlockTableRecord>(db_.block_table()->get_at("XREF_BASE"));
  ASSERT_NE(xref, nullptr);
  EXPECT_TRUE(xref->is_from_external_reference());
  // The path holds a single backslash and is expected as stored, not resolved against the
  // drawing's folder.
  EXPECT_EQ(xref->path_name(), "parts\\base_plate.dxf");
  EXPECT_TRUE(db_.model_space()->is_model_space());
  // Model space counts as a layout too; an ordinary block such as the title block does not.
  EXPECT_TRUE(db_.model_space()->is_layout());
  EXPECT_FALSE(title->is_layout());
}

// Counts entities through the class tree, so an entity created as the wrong class shows up in two
// rows: one too few in its own and one too many in another.
TEST_F(DatabaseTest, ModelSpaceHoldsEveryKindInTheClassTree) {
  struct Count {
    const char* kind;
    size_t found;
    size_t expected;
  };
  // Rows for base classes include the rows of their derived classes. The 7 block references are 1
  // + 3 + 1 + 1 + 1 and include the multiple insert; the 8 dimensions are the 2 rotated ones plus
  // one each of the six other kinds.
  const Count counts[] = {
      {"line", model_space_of_kind<Line>().size(), 1},
      {"arc", model_space_of_kind<Arc>().size(), 1},
      {"circle", model_space_of_kind<Circle>().size(), 1},
      {"ellipse", model_space_of_kind<Ellipse>().size(), 1},
      {"lwpolyline", model_space_of_kind<Polyline>().size(), 2},
      {"2d polyline", model_space_of_kind<Polyline2d>().size(), 1},
      {"3d polyline", model_space_of_kind<Polyline3d>().size(), 1},
      {"text", model_space_of_kind<Text>().size(), 1},
      {"mtext", model_space_of_kind<MText>().size(), 1},
      {"hatch", model_space_of_kind<Hatch>().size(), 2},
      {"spline", model_space_of_kind<Spline>().size(), 2},
      {"point", model_space_of_kind<PointEntity>().size(), 1},
      {"solid", model_space_of_kind<Solid>().size(), 1},
      {"3dface", model_space_of_kind<Face>().size(), 1},
      {"xline", model_space_of_kind<Xline>().size(), 1},
      {"ray", model_space_of_kind<Ray>().size(), 1},
      {"leader", model_space_of_kind<Leader>().size(), 1},
      {"mline", model_space_of_kind<Mline>().size(), 1},
      // INSERTs: the title block, three bolts, the multiple insert, the xref and the sheet.
      {"block reference", model_space_of_kind<BlockReference>().size(), 7},
      {"multiple insert", model_space_of_kind<MInsertBlock>().size(), 1},
      {"dimension", model_space_of_kind<Dimension>().size(), 8},
      {"rotated", model_space_of_kind<RotatedDimension>().size(), 2},
      {"aligned", model_space_of_kind<AlignedDimension>().size(), 1},
      {"radial", model_space_of_kind<RadialDimension>().size(), 1},
      {"diametric", model_space_of_kind<DiametricDimension>().size(), 1},
      {"2-line angular", model_space_of_kind<TwoLineAngularDimension>().size(), 1},
      {"3-point angular", model_space_of_kind<ThreePointAngularDimension>().size(), 1},
      {"ordinate", model_space_of_kind<OrdinateDimension>().size(), 1},
      // Attributes follow their INSERT; they are not entities of model space.
      {"attribute", model_space_of_kind<Attribute>().size(), 0},
  };
  for (const Count& c : counts) {
    // Names the kind in a failure message, which would otherwise show only two numbers from the
    // same line.
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(c.found, c.expected);
  }
  // Paper-space entities are not in model space's list.
  for (Entity* e : model_space_of_kind<Entity>())
    EXPECT_FALSE(e->is_in_paper_space());
}

TEST_F(DatabaseTest, GripPointsAndTheLeaderHookLineEzdxfLeavesOut) {
  Ray* ray = model_space_of_kind<Ray>().at(0);
  // The second grip lies one unit along the ray from its start at (5, 5, 0).
  EXPECT_EQ((std::vector<Point3d>{{5, 5, 0}, {5, 6, 0}}), ray->grip_points());
  Solid* solid = model_space_of_kind<Solid>().at(0);
  // The corners come in the order of the file, where the third and fourth run across rather than
  // around the square.
  EXPECT_EQ((std::vector<Point3d>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}),
            solid->grip_points());
  Polyline2d* polyline = model_space_of_kind<Polyline2d>().at(0);
  EXPECT_EQ((std::vector<Point3d>{{0, 0, 0}, {5, 5, 0}, {10, 0, 0}}), polyline->grip_points());
  // ezdxf leaves out the hook-line flag of a leader that has one.
  EXPECT_TRUE(model_space_of_kind<Leader>().at(0)->has_hook_line());
  // Through the base class, as a comparer of unlisted kinds sees them.
  const Entity& any = *solid;
  EXPECT_EQ(4u, any.grip_points().size());
}

// Values that are stored directly are compared exactly; those that go through a conversion or
// trigonometry get a tolerance.
TEST_F(DatabaseTest, CommonPropertiesAndCurveGeometry) {
  Line* line = model_space_of_kind<Line>().at(0);
  EXPECT_EQ(line->layer(), "图层一");
  EXPECT_EQ(line->color().color_index(), 3);
  EXPECT_EQ(line->linetype(), "DASHED");
  EXPECT_EQ(line->line_weight(), 35);
  EXPECT_EQ(line->linetype_scale(), 0.5);
  // Compared exactly on purpose: a large coordinate and one with nine decimals must both come
  // through reading without rounding.
  EXPECT_EQ(line->end_point(), (Point3d{3512345.6789, 1.000000123, 0.1}));
  EXPECT_EQ(model_space_of_kind<Circle>().at(0)->linetype(), "BYLAYER");
  // 0xC86432 is red 200, green 100, blue 50.
  EXPECT_EQ(model_space_of_kind<Circle>().at(0)->color().rgb(), 0xC86432u);

  Arc* arc = model_space_of_kind<Arc>().at(0);
  // The file stores arc angles in degrees while the object model gives radians: 30 degrees become
  // about 0.5236.
  EXPECT_NEAR(arc->start_angle(), 30 * kPi / 180, 1e-12);
  EXPECT_NEAR(arc->end_angle(), 250 * kPi / 180, 1e-12);
  EXPECT_EQ(arc->radius(), 5.0);
  EXPECT_EQ(arc->thickness(), 1.5);

  Ellipse* ellipse = model_space_of_kind<Ellipse>().at(0);
  EXPECT_EQ(ellipse->radius_ratio(), 0.5);
  // This fits a major axis of (4, 1, 0): a quarter turn gives (-1, 4, 0), and the ratio 0.5 halves
  // it to (-0.5, 2, 0).
  EXPECT_TRUE(ellipse->minor_axis().is_equal_to({-0.5, 2.0, 0}));
  // An ellipse is stored with a parameter, which is not the angle seen from its centre. Parameter
  // 0.3 at ratio 0.5 gives atan2(0.1478, 0.9553), about 0.1535.
  EXPECT_NEAR(ellipse->start_angle(), std::atan2(0.5 * std::sin(0.3), std::cos(0.3)), 1e-12);

  std::vector<Polyline*> polylines = model_space_of_kind<Polyline>();
  Polyline* wide = polylines.at(0);
  EXPECT_EQ(wide->num_verts(), 4u);
  EXPECT_TRUE(wide->is_closed());
  EXPECT_TRUE(wide->has_width());
  EXPECT_TRUE(wide->has_bulges());
  EXPECT_FALSE(wide->get_constant_width().has_value());  // widths differ
  // The pair is the start and end width of the segment that begins at vertex 1.
  EXPECT_EQ(wide->get_widths_at(1), (std::pair{1.0, 2.0}));
  EXPECT_EQ(wide->get_bulge_at(2), -0.5);
  // Four vertices have the indexes 0 to 3, so 4 is the first one out of range and gives no value.
  EXPECT_FALSE(wide->get_point_at(4).has_value());
  // A segment takes its kind from the bulge at its first vertex: a bulge makes it an arc, zero a
  // straight line.
  EXPECT_EQ(wide->seg_type(0), Polyline::SegType::kArc);
  EXPECT_EQ(wide->seg_type(1), Polyline::SegType::kLine);
  // Bulge 0.4 from (0,0) to (10,0): the arc's end points lie on its circle.
  CircArc2d seg = wide->get_arc_seg_at(0).value();
  // For chord 10 and bulge 0.4 the radius is 10 * (1 + 0.16) / (4 * 0.4) = 7.25. The arc dips 0.4
  // * 10 / 2 = 2 below the chord, which puts the centre at (5, 5.25).
  EXPECT_NEAR(seg.center.distance_to({0, 0}), seg.radius, 1e-9);
  EXPECT_NEAR(seg.center.distance_to({10, 0}), seg.radius, 1e-9);
  // Counter-clockwise from (0,0) to (10,0) the arc runs below the chord, its centre above.
  EXPECT_GT(seg.center.y, 0.0);
  // The second polyline has one width throughout, the counterpart to the varying widths of the
  // first.
  EXPECT_EQ(polylines.at(1)->get_constant_width(), 0.7);

  EXPECT_EQ(model_space_of_kind<Polyline3d>().at(0)->vertex_points().at(1), (Point3d{1, 2, 3}));
  Spline* fitted = model_space_of_kind<Spline>().at(0);
  EXPECT_EQ(fitted->num_fit_points(), 4);
  EXPECT_EQ(fitted->get_fit_point_at(2), (Point3d{10, 0, 0}));
  EXPECT_EQ(model_space_of_kind<Leader>().at(0)->num_vertices(), 3);
  EXPECT_EQ(model_space_of_kind<Mline>().at(0)->vertices().size(), 3u);
  // The direction comes back with length 1: both parts are about 0.7071.
  EXPECT_TRUE(model_space_of_kind<Xline>().at(0)->unit_dir().is_equal_to(
      {std::sqrt(0.5), std::sqrt(0.5), 0}));
}

TEST_F(DatabaseTest, TextsAndAttributes) {
  Text* text = model_space_of_kind<Text>().at(0);
  EXPECT_EQ(text->text_string(), "单行文字 Text");
  EXPECT_EQ(text->height(), 2.5);
  EXPECT_NEAR(text->rotation(), 15 * kPi / 180, 1e-12);
  EXPECT_EQ(text->width_factor(), 0.8);
  EXPECT_EQ(text->text_style_name(), "HZ");
  // The style is stored by name; this checks that the name leads to the same record as a search in
  // the style table.
  EXPECT_EQ(text->text_style(), db_.text_style_table()->get_at("HZ"));
  EXPECT_EQ(text->horizontal_mode(), 1);  // centre
  EXPECT_EQ(text->vertical_mode(), 2);    // middle
  MText* mtext = model_space_of_kind<MText>().at(0);
  // Written in pieces (groups 3 and 1), with an escape for a character outside code page 936.
  std::string expected = "多行文字\\P第二行 \xE0\xB8\x81 outside GBK, escaped 中 ";
  // The 300 characters exceed the 250 that one piece of an MTEXT holds, so the pieces have to be
  // joined in order. The "\P" in the expected text stays as two characters, because contents()
  // gives the text with its format codes.
  for (int i = 0; i < 300; ++i)
    expected += "长";
  EXPECT_EQ(mtext->contents(), expected);
  EXPECT_EQ(mtext->location(), (Point3d{50, 50, 0}));
  EXPECT_EQ(mtext->actual_width(), 0.0);  // as stored; ezdxf stores none

  BlockReference* title = nullptr;
  for (BlockReference* ref : model_space_of_kind<BlockReference>()) {
    if (ref->block_name() == "TITLE_BLOCK")
      title = ref;
  }
  // The loop leaves title null when no reference names the block, so this has to stop the test
  // before the pointer is used.
  ASSERT_NE(title, nullptr);
  EXPECT_NEAR(title->rotation(), kPi / 2, 1e-12);
  EXPECT_EQ(title->scale_factors(), (Scale3d{2, 2, 1}));
  std::vector<Attribute*> attributes = title->attributes();
  // One attribute for each of the five attribute definitions in the TITLE_BLOCK block. The size is
  // asserted because the indexes up to 4 are used below.
  ASSERT_EQ(attributes.size(), 5u);
  EXPECT_EQ(attributes[1]->tag(), "名称");
  EXPECT_EQ(attributes[1]->text_string(), "总装配图");
  EXPECT_TRUE(attributes[4]->is_invisible());
  EXPECT_EQ(title->block_table_record(), db_.block_table()->get_at("TITLE_BLOCK"));
  EXPECT_EQ(title->xdata("PLUGIN_META").size(), 3u);
}

// Follows the chain a plug-in would use for its own data: root dictionary, application dictionary,
// record, and a dictionary nested inside. Each dictionary entry leads to an id, which object_as
// turns into the typed object.
TEST_F(DatabaseTest, DictionariesXrecordsAndLayouts) {
  auto* root = db_.object_as<Dictionary>(db_.named_objects_dictionary());
  ASSERT_NE(root, nullptr);
  auto* data = db_.object_as<Dictionary>(root->get_at("MYAPP_DATA"));
  ASSERT_NE(data, nullptr);
  auto* project = db_.object_as<Xrecord>(data->get_at("PROJECT"));
  ASSERT_NE(project, nullptr);
  std::vector<dxf::Tag> values = project->data();
  ASSERT_EQ(values.size(), 6u);
  EXPECT_EQ(values[0], (dxf::Tag{1, "项目"}));
  // parse_real gives an optional, so a value that does not parse also fails this comparison.
  EXPECT_EQ(dxf::parse_real(values[4].value), 3512345.6789);
  auto* inner =
      db_.object_as<Xrecord>(db_.object_as<Dictionary>(data->get_at("SUB"))->get_at("INNER"));
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->data().at(0).value, "内");

  Line* line = model_space_of_kind<Line>().at(0);
  // An extension dictionary hangs on a single object, here the line, and is not reached through
  // the root dictionary.
  auto* xdict = db_.object_as<Dictionary>(line->extension_dictionary());
  ASSERT_NE(xdict, nullptr);
  EXPECT_NE(db_.object_as<Xrecord>(xdict->get_at("LINE_INFO")), nullptr);
  EXPECT_EQ(line->xdata("MYAPP").size(), 10u);

  // Collected only for the failure message, so that a missing layout shows which names were read.
  std::vector<std::string> names;
  Layout* a3 = nullptr;
  Layout* a4 = nullptr;
  for (ObjectId id : db_.layouts()) {
    auto* layout = db_.object_as<Layout>(id);
    names.push_back(layout->layout_name());
    if (layout->layout_name() == "A3 横向")
      a3 = layout;
    if (layout->layout_name() == "A4")
      a4 = layout;
  }
  ASSERT_NE(a3, nullptr) << ::testing::PrintToString(names);
  ASSERT_NE(a4, nullptr);
  EXPECT_EQ(a3->plot_config_name(), "DWG To PDF.pc3");
  EXPECT_EQ(a3->current_style_sheet(), "monochrome.ctb");
  EXPECT_EQ(a4->plot_rotation(), 1);
  EXPECT_EQ(a4->denominator(), 2.0);
  // Checks the link both ways: the layout leads to its block, and the block's layout_id() leads
  // back to the same layout.
  auto* a3_block = db_.object_as<BlockTableRecord>(a3->block_table_record());
  ASSERT_NE(a3_block, nullptr);
  EXPECT_TRUE(a3_block->is_paper_space());
  EXPECT_EQ(a3_block->layout_id(), a3->object_id());
}

// Takes one line through open, lock, erase and unerase. Each successful open is closed before the
// next stage, since an object left open would make later opens fail for the wrong reason.
TEST_F(DatabaseTest, OpenForWriteRefusedOnLockedLayerAndErasedObjectsGone) {
  Line* line = model_space_of_kind<Line>().at(0);
  ObjectId id = line->object_id();
  ASSERT_TRUE(db_.open<Line>(id, OpenMode::kForWrite).ok());
  // A writer holds the object alone.
  EXPECT_EQ(db_.open(id, OpenMode::kForRead).error().code, kStatusWasOpenForWrite);
  ASSERT_TRUE(db_.close(id).ok());
  // The type is checked before the object is opened, so this refusal leaves the count at 0 and
  // needs no close.
  Result<Circle*> wrong = db_.open<Circle>(id, OpenMode::kForRead);
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error().code, kStatusWrongObjectType);
  EXPECT_EQ(db_.open_object_count(), 0u);
  // Many readers at once; no writer while they hold it.
  ASSERT_TRUE(db_.open(id, OpenMode::kForRead).ok());
  ASSERT_TRUE(db_.open(id, OpenMode::kForRead).ok());
  // The refused writer does not count as an open, which is why the total stays at 2.
  EXPECT_EQ(db_.open(id, OpenMode::kForWrite).error().code, kStatusWasOpenForRead);
  EXPECT_EQ(db_.open_object_count(), 2u);
  ASSERT_TRUE(db_.close(id).ok());
  ASSERT_TRUE(db_.close(id).ok());
  // Two opens allow two closes; the third finds the object not open.
  EXPECT_FALSE(db_.close(id).ok());
  EXPECT_EQ(db_.open_object_count(), 0u);

  // The layer is changed directly through its pointer, without an open.
  db_.layer("图层一")->set_is_locked(true);
  Result<Line*> locked = db_.open<Line>(id, OpenMode::kForWrite);
  ASSERT_FALSE(locked.ok());
  EXPECT_EQ(locked.error().code, kStatusOnLockedLayer);
  // A locked layer stops writing only; reading the same line still works.
  ASSERT_TRUE(db_.open<Line>(id, OpenMode::kForRead).ok());
  ASSERT_TRUE(db_.close(id).ok());

  // The handle is kept as text because ids belong to one database, and the line has to be found
  // again in others.
  std::string handle = line->handle().text();
  ASSERT_TRUE(db_.erase(line->object_id()).ok());
  // The pointer may still be used: erasing marks the object and does not destroy it.
  EXPECT_EQ(db_.open(line->object_id(), OpenMode::kForRead).error().code, kStatusWasErased);
  EXPECT_TRUE(model_space_of_kind<Line>().empty());
  Database again;
  ASSERT_TRUE(again.read_dxf_text(db_.to_dxf_text()).ok());
  // An erased object is left out when the drawing is written, so its handle is unknown after
  // reading the text back.
  EXPECT_FALSE(again.get_object_id(handle).ok());
  EXPECT_TRUE(again.layer("图层一")->is_locked());

  // Unerased, it is live and saved again under its handle.
  ASSERT_TRUE(db_.unerase(line->object_id()).ok());
  ASSERT_TRUE(db_.open(line->object_id(), OpenMode::kForRead).ok());
  ASSERT_TRUE(db_.close(line->object_id()).ok());
  EXPECT_EQ(model_space_of_kind<Line>().size(), 1u);
  Database restored;
  ASSERT_TRUE(restored.read_dxf_text(db_.to_dxf_text()).ok());
  EXPECT_TRUE(restored.get_object_id(handle).ok());
  // A null id names no object, so there is nothing to bring back.
  EXPECT_FALSE(db_.unerase(ObjectId()).ok());
}

}  // namespace
}  // namespace platform::cad

namespace platform::cad {
namespace {

TEST_F(DatabaseTest, GripPointsAndExtents) {
  Line* line = model_space_of_kind<Line>().at(0);
  std::optional<Extents3d> line_box = line->geom_extents();
  ASSERT_TRUE(line_box.has_value());
  EXPECT_EQ(line_box->max_point, (Point3d{3512345.6789, 1.000000123, 0.1}));
  EXPECT_EQ(line->grip_points().size(), 3u);

  // Arc of radius 5 about (10,10) from 30 to 250 degrees: it passes the top (90) and the
  // left (180) quadrant points, not the right one.
  std::optional<Extents3d> arc_box = model_space_of_kind<Arc>().at(0)->geom_extents();
  ASSERT_TRUE(arc_box.has_value());
  EXPECT_NEAR(arc_box->max_point.y, 15.0, 1e-12);
  EXPECT_NEAR(arc_box->min_point.x, 5.0, 1e-12);
  // The box ends at the arc's start point on the right, 10 + 5 * cos 30 = 14.33, because the
  // quadrant point at x = 15 is not on the arc.
  EXPECT_NEAR(arc_box->max_point.x, 10 + 5 * std::cos(30 * kPi / 180), 1e-12);
  // The arc stops at 250 degrees, short of the bottom quadrant at 270, so the lowest point is its
  // end: about 5.30 and not 5.
  EXPECT_NEAR(arc_box->min_point.y, 10 + 5 * std::sin(250 * kPi / 180), 1e-12);

  // A bolt: circle of radius 2 and a line from -3 to 3, inserted at (200, 0).
  BlockReference* bolt = nullptr;
  for (BlockReference* ref : model_space_of_kind<BlockReference>()) {
    // A multiple insert is also a BlockReference and would have the box of its whole array, so it
    // is passed over; the last condition keeps the first match.
    if (ref->block_name() == "BOLT" && dynamic_cast<MInsertBlock*>(ref) == nullptr && !bolt)
      bolt = ref;
  }
  ASSERT_NE(bolt, nullptr);
  std::optional<Extents3d> bolt_box = bolt->geom_extents();
  ASSERT_TRUE(bolt_box.has_value());
  // The line gives the width, 200 - 3 = 197 to 200 + 3 = 203, and the circle the height, -2 to 2.
  EXPECT_TRUE(bolt_box->min_point.is_equal_to({197, -2, 0}));
  EXPECT_TRUE(bolt_box->max_point.is_equal_to({203, 2, 0}));

  // An xline runs on without end both ways, so it has no box, though it still has grips.
  EXPECT_FALSE(model_space_of_kind<Xline>().at(0)->geom_extents().has_value());
  EXPECT_EQ(model_space_of_kind<Xline>().at(0)->grip_points().size(), 3u);
  EXPECT_EQ(model_space_of_kind<Ray>().at(0)->grip_points().at(1), (Point3d{5, 6, 0}));
  EXPECT_EQ(model_space_of_kind<Polyline3d>().at(0)->grip_points().size(), 3u);
  std::vector<Point3d> corners = model_space_of_kind<Solid>().at(0)->grip_points();
  ASSERT_EQ(corners.size(), 4u);
  EXPECT_EQ(corners[3], (Point3d{1, 1, 0}));
  // The closed polyline's arc from (0,0) to (10,0) with bulge 0.4 dips below the chord.
  std::optional<Extents3d> wide = model_space_of_kind<Polyline>().at(0)->geom_extents();
  ASSERT_TRUE(wide.has_value());
  EXPECT_NEAR(wide->min_point.y, -10 * 0.4 / 2, 1e-9);  // sagitta = bulge * chord / 2
}

// The call with false has to come first: once true has coloured the attributes, it could no longer
// be seen that they were left alone.
TEST_F(DatabaseTest, ColourReachesAttributesOnlyWhenAsked) {
  BlockReference* title = nullptr;
  for (BlockReference* ref : model_space_of_kind<BlockReference>()) {
    if (ref->block_name() == "TITLE_BLOCK")
      title = ref;
  }
  ASSERT_NE(title, nullptr);
  title->set_color(Color::from_index(1), false);
  // The reference itself is now colour 1, while its attribute still takes its colour from the
  // layer.
  EXPECT_EQ(title->attributes().at(0)->color().color_index(), kColorByLayer);
  title->set_color(Color::from_index(2), true);
  EXPECT_EQ(title->color().color_index(), 2);
  for (Attribute* attribute : title->attributes())
    EXPECT_EQ(attribute->color().color_index(), 2);
}

}  // namespace
}  // namespace platform::cad

namespace platform::cad {
namespace {

// A TEXT holds AcDbText twice (the second with the vertical alignment); reads that find a
// value in the second must not hide the first from later reads.
TEST(DbObjectReadTest, RepeatedSubclassStaysReadableInAnyOrder) {
  // The entity is built from tags alone and belongs to no database, so the test covers only how
  // values are found in the tags.
  std::unique_ptr<Entity> text = new_entity("TEXT", {{100, "AcDbEntity"},
                                                     {8, "0"},
                                                     {100, "AcDbText"},
                                                     dxf::real_tag(10, 1),
                                                     dxf::real_tag(20, 2),
                                                     dxf::real_tag(40, 3.5),
                                                     {1, "图名"},
                                                     dxf::integer_tag(72, 1),
                                                     {100, "AcDbText"},
                                                     dxf::integer_tag(73, 2)});
  // Shows that the factory picked the Text class for the name "TEXT", and gives access to its
  // typed readers.
  auto* typed = dynamic_cast<Text*>(text.get());
  ASSERT_NE(typed, nullptr);
  // The vertical mode sits in the second AcDbText and is read first, the other values in the first
  // one. The second round repeats this after both have been visited, so a read that leaves
  // something behind would show.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(typed->vertical_mode(), 2);
    EXPECT_EQ(typed->text_string(), "图名");
    EXPECT_EQ(typed->height(), 3.5);
    EXPECT_EQ(typed->horizontal_mode(), 1);
    // The tags hold no 30, so z is expected as 0.
    EXPECT_EQ(typed->position(), (Point3d{1, 2, 0}));
  }
  typed->set_height(7);  // a change is seen by the next read
  EXPECT_EQ(typed->height(), 7);
  // Writing to the first AcDbText must leave the value in the second one readable.
  EXPECT_EQ(typed->vertical_mode(), 2);
}

}  // namespace
}  // namespace platform::cad
