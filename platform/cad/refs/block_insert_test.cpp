// Inserting drawings as blocks, block references with attributes, writing entities out, and
// table records made through the API, on drawings that ezdxf makes (testdata/make_parts.py);
// every drawing changed here is saved and audited by ezdxf.
#include "platform/cad/refs/block_insert.h"

#include <gtest/gtest.h>

#include "platform/cad/base/status.h"
#include "platform/cad/db/objects.h"
#include "platform/cad/entities/curves.h"
#include "platform/cad/entities/dimensions.h"
#include "platform/cad/entities/entity_edit.h"
#include "platform/cad/entities/text_entities.h"
#include "platform/cad/test_support.h"

namespace platform::cad {
namespace {

using testing::run_fixture_script;
using testing::TempFolder;

// For points that went through a transform; coordinates that are merely copied are compared
// exactly.
const Tolerance kClose{1e-9, 1e-9};

// Generates the drawings once for the suite and reads host.dxf and part.dxf anew for each test, so
// a test may change host_ and part_ without affecting the next one.
class BlockInsertTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempFolder();
    testing::ScriptRun made = run_fixture_script("make_parts.py", {folder_->path().string()});
    ASSERT_EQ(made.exit_code, 0) << made.output;
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(host_.read_dxf_file(*folder_ / "host.dxf").ok());
    ASSERT_TRUE(part_.read_dxf_file(*folder_ / "part.dxf").ok());
  }

  // Saves `db` and has ezdxf audit it: no error, no fix.
  static void expect_audits_clean(const Database& db, const std::string& name) {
    std::filesystem::path out = *folder_ / name;
    // A fatal assertion returns from this helper only: the test is marked as failed but carries on
    // after the call.
    ASSERT_TRUE(db.save_as(out).ok());
    testing::ScriptRun audit = run_fixture_script("check_dxf.py", {"--audit", out.string()});
    EXPECT_EQ(audit.exit_code, 0) << audit.output;
  }

  // The live entities of `block` that are of type T, in the block's order; object_as gives null
  // for an entity of another type, and that is the filter.
  template <class T>
  static std::vector<T*> entities_of(const Database& db, const BlockTableRecord& block) {
    std::vector<T*> found;
    for (ObjectId id : block.live_entities()) {
      if (T* typed = db.object_as<T>(id))
        found.push_back(typed);
    }
    return found;
  }

  // Shared by the whole suite, from SetUpTestSuite to TearDownTestSuite. The tests save their
  // results here beside the generated drawings, so each output needs a file name of its own.
  static TempFolder* folder_;
  Database host_;
  Database part_;
};

TempFolder* BlockInsertTest::folder_ = nullptr;

// Follows one insert from the copied records through placing and exploding, then inserts under the
// same name again. The steps build on each other: the second insert needs the block and the
// picture left by the first.
TEST_F(BlockInsertTest, InsertKeepsTheHostsDefinitionsAndBringsWhatItLacks) {
  Result<ObjectId> inserted = insert_database(host_, "零件", part_);
  ASSERT_TRUE(inserted.ok()) << inserted.error().message;
  auto* block = host_.object_as<BlockTableRecord>(inserted.value());
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->name(), "零件");
  EXPECT_EQ(block->origin(), (Point3d{5, 5, 0}));  // the part's $INSBASE
  // The part's model space holds four live entities, a number that the test of wblock also checks
  // on the source.
  EXPECT_EQ(block->live_entities().size(), 4u);

  // Clashing names keep the host's: its layer colour, its BOLT (a line, not a circle).
  EXPECT_EQ(host_.layer("PARTS")->color().color_index(), 5);
  auto* bolt = host_.object_as<BlockTableRecord>(host_.block_table()->get_at("BOLT"));
  ASSERT_EQ(bolt->live_entities().size(), 1u);
  EXPECT_NE(host_.object_as<Line>(bolt->live_entities()[0]), nullptr);
  // What the host lacked came along: the text style, the application, the dimension's
  // picture under an anonymous name of the host's.
  EXPECT_TRUE(host_.text_style_table()->has("HZ"));
  EXPECT_TRUE(host_.symbol_table("APPID")->has("PARTAPP"));
  std::vector<Dimension*> dims = entities_of<Dimension>(host_, *block);
  ASSERT_EQ(dims.size(), 1u);
  // Looks the picture up by the name the dimension holds, so this fails if the block got its new
  // anonymous name and the dimension was not told.
  auto* picture =
      host_.object_as<BlockTableRecord>(host_.block_table()->get_at(dims[0]->block_name()));
  ASSERT_NE(picture, nullptr);
  EXPECT_TRUE(picture->is_anonymous());
  EXPECT_FALSE(picture->live_entities().empty());

  // The line keeps its xdata and its extension dictionary, owned by the copies.
  Line* line = entities_of<Line>(host_, *block).at(0);
  // In the part the line belongs to model space; copying has to turn that owner into the new
  // block.
  EXPECT_EQ(line->owner_id(), block->object_id());
  EXPECT_EQ(line->layer(), "PARTS");
  EXPECT_EQ(line->xdata("PARTAPP").at(1).value, "零件");
  auto* dictionary = host_.object_as<Dictionary>(line->extension_dictionary());
  ASSERT_NE(dictionary, nullptr);
  // The chain from line to dictionary to record is followed downwards by lookup and upwards by
  // owner, because the two directions are separate handles and each has to be mapped.
  EXPECT_EQ(dictionary->owner_id(), line->object_id());
  auto* info = host_.object_as<Xrecord>(dictionary->get_at("PART_INFO"));
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->owner_id(), dictionary->object_id());
  EXPECT_EQ(info->data().at(0).value, "扩展");

  // Placed and exploded, the pieces land where the part's base point says.
  Result<std::unique_ptr<BlockReference>> reference =
      make_block_reference(host_, block->object_id(), {100, 100, 0});
  ASSERT_TRUE(reference.ok());
  Result<ObjectId> placed = host_.append_entity(std::move(reference.value()));
  ASSERT_TRUE(placed.ok());
  Result<std::vector<std::unique_ptr<Entity>>> pieces =
      explode(*host_.object_as<BlockReference>(placed.value()));
  ASSERT_TRUE(pieces.ok()) << pieces.error().message;
  // Counts on the line being the first entity of the block, which holds because copying keeps the
  // order of the part's model space.
  auto* piece = dynamic_cast<Line*>(pieces.value().at(0).get());
  ASSERT_NE(piece, nullptr);
  // The base point (5, 5) is placed on (100, 100), a shift of 95 both ways with no turn or
  // scaling. The line from (5, 5) to (15, 5) in the part therefore ends up from (100, 100) to
  // (110, 100).
  EXPECT_TRUE(piece->start_point().is_equal_to({100, 100, 0}, kClose));
  EXPECT_TRUE(piece->end_point().is_equal_to({110, 100, 0}, kClose));
  expect_audits_clean(host_, "inserted.dxf");

  // A second insert of the name redefines the block rather than adding one.
  size_t blocks = host_.block_table()->records().size();
  ASSERT_TRUE(insert_database(host_, "零件", part_).ok());
  // The same id shows that the record was reused and refilled.
  EXPECT_EQ(host_.block_table()->get_at("零件"), inserted.value());
  // Four and not eight, since the first copies were erased before the new ones came in. `block`
  // was fetched before the second insert and is still used, as redefining keeps the record.
  EXPECT_EQ(block->live_entities().size(), 4u);
  // Named blocks are found in the host and not copied again, but an anonymous one is copied on
  // each insert, and the picture from the first insert stays in the table.
  EXPECT_EQ(host_.block_table()->records().size(), blocks + 1);  // one more picture block
  expect_audits_clean(host_, "inserted-twice.dxf");
}

// The two layout names are stopped by the check on the existing record, the other three by
// add_block. The lower-case *paper_space also shows that the lookup ignores case.
TEST_F(BlockInsertTest, InsertRefusesLayoutNamesAndBadNames) {
  struct Case {
    const char* name;
    int status;
  };
  for (const Case& c :
       {Case{"*Model_Space", kStatusDuplicateRecordName},
        Case{"*paper_space", kStatusDuplicateRecordName}, Case{"", kStatusInvalidInput},
        Case{"a|b", kStatusInvalidInput}, Case{"门<1>", kStatusInvalidInput}}) {
    Result<ObjectId> refused = insert_database(host_, c.name, part_);
    ASSERT_FALSE(refused.ok()) << c.name;
    EXPECT_EQ(refused.error().code, c.status) << c.name;
  }
  // The host's one entity is still there, so the refused insert into *Model_Space erased nothing.
  EXPECT_EQ(host_.model_space()->live_entities().size(), 1u);
}

// Places FRAME at double size and a quarter turn away from the origin, so that a mistake in
// scaling, turning or shifting shows in the attribute's position.
TEST_F(BlockInsertTest, ReferenceGetsAttributesOfTheDefinitionsThatAreNotConstant) {
  ObjectId frame = host_.block_table()->get_at("FRAME");
  Result<std::unique_ptr<BlockReference>> made =
      make_block_reference(host_, frame, {100, 100, 0}, {2, 2, 2}, kPi / 2);
  ASSERT_TRUE(made.ok());
  Result<ObjectId> placed = host_.append_entity(std::move(made.value()));
  ASSERT_TRUE(placed.ok());
  auto* reference = host_.object_as<BlockReference>(placed.value());
  std::vector<Attribute*> attributes = reference->attributes();
  ASSERT_EQ(attributes.size(), 1u);
  EXPECT_EQ(attributes[0]->tag(), "TITLE");
  EXPECT_EQ(attributes[0]->text_string(), "untitled");
  // Traced back: (80, 120) less (100, 100) is (-20, 20), a quarter turn back gives (20, 20), and
  // half of that is (10, 10), the definition's place relative to the block's origin.
  EXPECT_TRUE(attributes[0]->position().is_equal_to({80, 120, 0}, kClose));
  // The height grows with the scale: 3.5 in the definition times 2.
  EXPECT_NEAR(attributes[0]->height(), 7.0, 1e-12);
  EXPECT_NEAR(attributes[0]->rotation(), kPi / 2, 1e-12);
  // The attribute belongs to the reference and not to the space that the reference was appended
  // to.
  EXPECT_EQ(attributes[0]->owner_id(), reference->object_id());
  expect_audits_clean(host_, "attributes.dxf");

  Result<std::unique_ptr<BlockReference>> to_layout =
      make_block_reference(host_, host_.model_space_id(), {});
  ASSERT_FALSE(to_layout.ok());
  EXPECT_EQ(to_layout.error().code, kStatusWrongObjectType);
}

// Writes two of the part's four model space entities to a new drawing, then checks the records
// they need, the header and the untouched source.
TEST_F(BlockInsertTest, WblockCopiesTheSetWithWhatItUses) {
  std::vector<ObjectId> chosen;
  for (ObjectId id : part_.model_space()->live_entities()) {
    if (part_.object_as<Line>(id) || part_.object_as<BlockReference>(id))
      chosen.push_back(id);
  }
  ASSERT_EQ(chosen.size(), 2u);
  Result<std::unique_ptr<Database>> written = wblock(part_, chosen, {5, 20, 0});
  ASSERT_TRUE(written.ok()) << written.error().message;
  Database& out = *written.value();
  // The copies come in the order of the ids given, here the line and then the reference, and the
  // indexes below depend on it.
  std::vector<ObjectId> copies = out.model_space()->live_entities();
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(out.object_as<Line>(copies[0])->layer(), "PARTS");
  EXPECT_EQ(out.object_as<BlockReference>(copies[1])->block_name(), "BOLT");
  EXPECT_NE(out.layer("PARTS"), nullptr);
  auto* bolt = out.object_as<BlockTableRecord>(out.block_table()->get_at("BOLT"));
  ASSERT_NE(bolt, nullptr);
  // The new drawing has no BOLT to clash with, so the part's own circle comes along, whereas the
  // host in the insert test keeps its line.
  EXPECT_NE(out.object_as<Circle>(bolt->live_entities().at(0)), nullptr);
  EXPECT_EQ(out.header_point("$INSBASE"), (Point3d{5, 20, 0}));
  EXPECT_EQ(out.header_integer("$INSUNITS"), 4);
  // The source is left as it was.
  EXPECT_EQ(part_.model_space()->live_entities().size(), 4u);
  expect_audits_clean(out, "written-out.dxf");

  // An id from the host that stands for a block record: it is no live entity of the part, so
  // nothing is left to write.
  Result<std::unique_ptr<Database>> nothing = wblock(part_, {host_.model_space_id()}, {});
  ASSERT_FALSE(nothing.ok());
  EXPECT_EQ(nothing.error().code, kStatusInvalidInput);
}

// Splits a drawing that has used and spare records of each kind, and lists the saved file through
// ezdxf, so the check covers what was written and not only what is in memory.
TEST_F(BlockInsertTest, WblockCopiesOnlyWhatTheWrittenEntitiesUse) {
  Database split;
  ASSERT_TRUE(split.read_dxf_file(*folder_ / "split.dxf").ok());
  std::vector<ObjectId> chosen;
  for (ObjectId id : split.model_space()->live_entities()) {
    const auto* reference = split.object_as<BlockReference>(id);
    // INNER is not chosen itself, so finding it in the result shows that blocks are followed
    // through the contents of the chosen entities.
    if (split.object_as<Line>(id) || (reference && reference->block_name() == "OUTER"))
      chosen.push_back(id);
  }
  ASSERT_EQ(chosen.size(), 2u);
  Result<std::unique_ptr<Database>> written = wblock(split, chosen, {3, 4, 0});
  ASSERT_TRUE(written.ok()) << written.error().message;
  const std::filesystem::path out = *folder_ / "split-out.dxf";
  expect_audits_clean(*written.value(), "split-out.dxf");

  // What ezdxf finds in the file: "TABLE NAME" a line, then the two header values.
  testing::ScriptRun listed = testing::run_python_code(
      "import ezdxf, sys\n"
      "d = ezdxf.readfile(sys.argv[1])\n"
      "for t, table in (('LAYER', d.layers), ('LTYPE', d.linetypes), ('STYLE', d.styles),\n"
      "                 ('APPID', d.appids)):\n"
      "    for r in table: print(t, r.dxf.name.upper())\n"
      "for b in d.blocks:\n"
      "    if not b.block_record.is_any_layout: print('BLOCK', b.name.upper())\n"
      "print('INSBASE', tuple(d.header['$INSBASE']))\n"
      "print('INSUNITS', d.header['$INSUNITS'])\n",
      {out.string()});
  ASSERT_EQ(listed.exit_code, 0) << listed.output;
  // With a newline in front, the first line can be matched like the rest, as a whole line. Without
  // newlines on both sides, LAYER SPARE would also be found within LAYER SPAREINNER.
  const std::string names = "\n" + listed.output;
  // The names are in upper case because the script prints them so. The rows with false cover
  // layers, linetypes, styles, applications and blocks, one kind of record after another that must
  // stay behind.
  const struct {
    const char* line;
    bool present;
  } cases[] = {
      {"LAYER CUT", true},         {"LAYER NEST", true},        {"LAYER SPARE", false},
      {"LAYER SPAREINNER", false}, {"LTYPE CENTER", true},      {"LTYPE DOT2", false},
      {"LTYPE DASHED", false},     {"STYLE NESTSTYLE", true},   {"STYLE SPARESTYLE", false},
      {"APPID CUTAPP", true},      {"APPID SPAREAPP", false},   {"BLOCK OUTER", true},
      {"BLOCK INNER", true},       {"BLOCK SPAREBLOCK", false}, {"INSBASE (3.0, 4.0, 0.0)", true},
      {"INSUNITS 4", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(names.find("\n" + std::string(c.line) + "\n") != std::string::npos, c.present)
        << c.line << " in:" << names;
}

// Makes records directly through the Database and then checks how they are written. The changes to
// host_ add up, so the order matters: "parts" is refused as a duplicate while PARTS is live, and
// PARTS is erased only afterwards.
TEST_F(BlockInsertTest, TableRecordsMadeThroughTheApiAndTheirCounts) {
  Result<ObjectId> layer = host_.add_layer("新层", Color::from_index(3), "DASHED", 50);
  ASSERT_TRUE(layer.ok()) << layer.error().message;
  LayerTableRecord* made = host_.layer("新层");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->color().color_index(), 3);
  EXPECT_EQ(made->linetype(), "DASHED");
  EXPECT_EQ(made->line_weight(), 50);
  EXPECT_EQ(made->owner_id(), host_.layer_table()->object_id());

  FontDescription song{"宋体", false, false, 134, 2};
  ASSERT_TRUE(host_.add_text_style("SONG", "", "", song).ok());
  auto* style = host_.object_as<TextStyleTableRecord>(host_.text_style_table()->get_at("SONG"));
  EXPECT_EQ(style->font().typeface, "宋体");
  EXPECT_EQ(style->font().charset, 134);
  EXPECT_EQ(style->font().pitch_and_family, 2);

  Result<ObjectId> block = host_.add_block("标志", {1, 2, 0});
  ASSERT_TRUE(block.ok());
  // Cloning leaves the host's own entity in model space; the block id as second argument sends the
  // copy into the new block.
  ASSERT_TRUE(host_
                  .append_entity(clone_entity(*host_.object_as<Entity>(
                                     host_.model_space()->live_entities()[0])),
                                 block.value())
                  .ok());
  EXPECT_EQ(host_.object_as<BlockTableRecord>(block.value())->origin(), (Point3d{1, 2, 0}));

  struct Refused {
    const char* name;
    int status;
  };
  // "parts" clashes with PARTS although the case differs; the last three are refused for the name
  // itself.
  for (const Refused& r :
       {Refused{"新层", kStatusDuplicateRecordName}, Refused{"parts", kStatusDuplicateRecordName},
        Refused{"", kStatusInvalidInput}, Refused{"a:b", kStatusInvalidInput},
        Refused{"a*", kStatusInvalidInput}}) {
    Result<ObjectId> refused = host_.add_layer(r.name);
    ASSERT_FALSE(refused.ok()) << r.name;
    EXPECT_EQ(refused.error().code, r.status) << r.name;
  }

  // The table heads count their records, erased ones left out.
  ASSERT_TRUE(host_.erase(host_.layer_table()->get_at("PARTS")).ok());
  std::string text = host_.to_dxf_text();
  std::string nl = host_.line_ending();
  // Group 2 with the value LAYER gives the head of the layer table. The pattern uses the drawing's
  // own line ending, as it would not match the text otherwise.
  size_t head = text.find("  2" + nl + "LAYER" + nl);
  ASSERT_NE(head, std::string::npos);
  // Steps over the code line to where the value starts: three characters of " 70" and the line
  // ending, which makes 5 with a two-character ending.
  size_t count = text.find(" 70" + nl, head) + 3 + nl.size();
  size_t live = 0;
  // Erased records are left out by hand here, to get a number that does not come from the writer.
  for (ObjectId id : host_.layer_table()->records())
    live += host_.object(id)->is_erased() ? 0 : 1;
  EXPECT_EQ(text.substr(count, text.find(nl, count) - count), std::to_string(live));
  expect_audits_clean(host_, "records.dxf");

  Result<ObjectId> object = host_.append_object(
      "XRECORD", {{100, "AcDbXrecord"}, {280, "1"}, {1, "值"}}, host_.named_objects_dictionary());
  ASSERT_TRUE(object.ok());
  auto* root = host_.object_as<Dictionary>(host_.named_objects_dictionary());
  // set_at takes a handle while get_at gives an id, so this pair also tests the way from a stored
  // handle to the object.
  root->set_at("MY_DATA", host_.object(object.value())->handle());
  EXPECT_EQ(host_.object_as<Xrecord>(root->get_at("MY_DATA"))->data().at(0).value, "值");
  // Audited again, because the earlier audit ran before the object and its dictionary entry were
  // added.
  expect_audits_clean(host_, "objects.dxf");
}

}  // namespace
}  // namespace platform::cad
