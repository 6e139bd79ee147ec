// Acceptance of the DXF reader and writer against ezdxf: drawings that ezdxf makes are read,
// saved, and checked by ezdxf (audit without errors or fixes, equal object by object);
// records this host does not model come back byte for byte; broken files give clear errors.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/cad/base/status.h"
#include "platform/cad/db/database.h"
#include "platform/cad/db/object_factory.h"
#include "platform/cad/entities/block_reference.h"
#include "platform/cad/entities/curves.h"
#include "platform/cad/entities/entity_edit.h"
#include "platform/cad/entities/text_entities.h"
#include "platform/cad/test_support.h"
#include "platform/text/encoding.h"

namespace platform::cad {
namespace {

using testing::read_text;
using testing::run_fixture_script;
using testing::TempFolder;
using testing::write_text;

// The tests share one folder and one generated drawing, made once because a script run is slow
// compared with a read. They must leave rich.dxf unchanged and give their own files distinct
// names.
class DxfRoundTripTest : public ::testing::Test {
 protected:
  // The folder comes first, because rich() dereferences folder_ to name the script's output.
  static void SetUpTestSuite() {
    folder_ = new TempFolder();
    testing::ScriptRun made = run_fixture_script("make_rich.py", {rich().string()});
    ASSERT_EQ(made.exit_code, 0) << made.output;
  }
  // Clearing the pointer makes a late use of rich() or in_folder() a null dereference rather than
  // a use of a deleted folder.
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  static std::filesystem::path rich() { return *folder_ / "rich.dxf"; }
  static std::filesystem::path in_folder(const std::string& name) { return *folder_ / name; }

  // ezdxf's verdict on `written` against `original` (empty output and exit 0 when all is well).
  static void expect_ezdxf_agrees(const std::filesystem::path& original,
                                  const std::filesystem::path& written) {
    // Both the exit code and the output are checked, so a script that prints a difference but
    // exits with 0 still fails the test, and the output shows why.
    testing::ScriptRun check =
        run_fixture_script("check_dxf.py", {original.string(), written.string()});
    EXPECT_EQ(check.exit_code, 0) << check.output;
    EXPECT_EQ(check.output, "");
  }

  // A pointer, so that the folder exists only between the suite's set-up and tear-down and not
  // from static initialisation on.
  static TempFolder* folder_;
};

TempFolder* DxfRoundTripTest::folder_ = nullptr;

// Nothing is edited between reading and saving, so whatever ezdxf reports comes from the reader or
// the writer alone.
TEST_F(DxfRoundTripTest, RichDrawingSavedPassesEzdxfAuditAndEqualsTheOriginal) {
  Database db;
  ASSERT_TRUE(db.read_dxf_file(rich()).ok());
  std::filesystem::path out = in_folder("rich-out.dxf");
  ASSERT_TRUE(db.save_as(out).ok());
  expect_ezdxf_agrees(rich(), out);
}

// Each version goes through the whole path: made by the script, read, saved, compared by ezdxf
// with its original, and read once more by this host.
TEST_F(DxfRoundTripTest, OtherVersionsAreReadAndWrittenAsAc1018) {
  for (std::string version : {"R2000", "R2010", "R2013"}) {
    SCOPED_TRACE(version);
    std::filesystem::path original = in_folder(version + ".dxf");
    testing::ScriptRun made = run_fixture_script("make_version.py", {version, original.string()});
    ASSERT_EQ(made.exit_code, 0) << made.output;
    Database db;
    Result<void> read = db.read_dxf_file(original);
    ASSERT_TRUE(read.ok()) << read.error().message;
    std::filesystem::path out = in_folder(version + "-out.dxf");
    ASSERT_TRUE(db.save_as(out).ok());
    expect_ezdxf_agrees(original, out);
    // The header is checked on a second read, so the values come from the saved file and not from
    // what the first database remembers. The layer name shows that characters outside ASCII
    // survive the change to code page 936; R2010 and R2013 files store text as UTF-8.
    Database again;
    ASSERT_TRUE(again.read_dxf_file(out).ok());
    EXPECT_EQ(again.header_text("$ACADVER"), "AC1018");
    EXPECT_EQ(again.header_text("$DWGCODEPAGE"), "ANSI_936");
    EXPECT_NE(again.layer("中文层"), nullptr);
  }
}

TEST_F(DxfRoundTripTest, ChangedDrawingStillAuditsCleanAndKeepsTheChanges) {
  Database db;
  ASSERT_TRUE(db.read_dxf_file(rich()).ok());
  // The first line and the first multi-line text of the model space will do; object_as gives null
  // for an entity of another type, so the search goes on until both are found.
  Line* line = nullptr;
  MText* mtext = nullptr;
  for (ObjectId id : db.model_space()->live_entities()) {
    if (!line)
      line = db.object_as<Line>(id);
    if (!mtext)
      mtext = db.object_as<MText>(id);
  }
  ASSERT_TRUE(line && mtext);
  // 0.30000000000000004 is the double next to 0.3 and needs 17 significant digits. The exact
  // comparison after rereading fails if the writer prints fewer.
  line->set_end_point({0.1, 0.2, 0.30000000000000004});
  // Three different components, so that a swapped order shows: they must come back as 0x010203.
  line->set_color(Color::from_rgb(1, 2, 3));
  // 200 characters of three UTF-8 bytes each make 600 bytes, or 400 in code page 936. That is
  // beyond the 250 characters DXF allows in one group of an MTEXT if bytes are counted, so a cut
  // inside a character would show in the comparison below.
  std::string long_text;
  for (int i = 0; i < 200; ++i)
    long_text += "改";
  mtext->set_contents(long_text);
  // The tags give no handle and no owner; the database has to supply both, which the checks on the
  // reread circle rely on. The radius 1/3 has no finite decimal form, so it also tests the digits
  // written.
  Result<ObjectId> added = db.append_entity(new_entity("CIRCLE", {{100, "AcDbEntity"},
                                                                  {8, "图层一"},
                                                                  {100, "AcDbCircle"},
                                                                  dxf::real_tag(10, 1.5),
                                                                  dxf::real_tag(20, 2.5),
                                                                  dxf::real_tag(30, 0),
                                                                  dxf::real_tag(40, 1.0 / 3.0)}));
  ASSERT_TRUE(added.ok());
  // Object ids belong to one database, so the handle's text is what finds the same object in the
  // reread drawing.
  std::string added_handle = db.object(added.value())->handle().text();
  std::filesystem::path out = in_folder("changed.dxf");
  ASSERT_TRUE(db.save_as(out).ok());

  // Audit only: the drawing was changed on purpose, so a comparison with the original would report
  // the edits.
  testing::ScriptRun audit = run_fixture_script("check_dxf.py", {"--audit", out.string()});
  EXPECT_EQ(audit.exit_code, 0) << audit.output;
  Database again;
  ASSERT_TRUE(again.read_dxf_file(out).ok());
  auto* line_again = again.object_as<Line>(again.get_object_id(line->handle().text()).value());
  ASSERT_NE(line_again, nullptr);
  EXPECT_EQ(line_again->end_point(), (Point3d{0.1, 0.2, 0.30000000000000004}));
  EXPECT_EQ(line_again->color().rgb(), 0x010203u);
  EXPECT_EQ(again.object_as<MText>(again.get_object_id(mtext->handle().text()).value())->contents(),
            long_text);
  auto* circle = again.object_as<Circle>(again.get_object_id(added_handle).value());
  ASSERT_NE(circle, nullptr);
  EXPECT_EQ(circle->radius(), 1.0 / 3.0);
  EXPECT_EQ(circle->owner_id(), again.model_space_id());
  // The seed is the next handle to give out; if it were not above the newest handle, a later
  // object could receive one already in use.
  EXPECT_GT(again.handle_seed().value, circle->handle().value);
}

// Splices an entity, an object and a whole section of invented types into the drawing, then
// compares the written text with the spliced text byte for byte.
TEST_F(DxfRoundTripTest, RecordsNotModelledComeBackByteForByte) {
  std::string text = read_text(rich());
  // Looks for the first `after` that follows the anchor, so "ENDSEC" means the end of the section
  // the anchor opens. A failed assertion leaves only this lambda and not the test.
  auto insert_before = [&](const std::string& anchor, const std::string& after,
                           const std::string& what) {
    size_t start = text.find(anchor);
    ASSERT_NE(start, std::string::npos) << anchor;
    size_t at = text.find(after, start);
    ASSERT_NE(at, std::string::npos) << after;
    text.insert(at, what);
  };
  // The spliced bytes must be in the drawing's own code page, as the file is patched below the
  // level where text is encoded.
  const std::string gbk = text::utf8_to_ansi("中文 unknown").text;
  // The numbers are spelled in ways that parsing and printing would change: a digit too many for a
  // double, a negative zero, a blank before 1e-7, a padded 7. The text value ends in blanks. They
  // survive only if the original spelling is kept.
  insert_before("  2\nENTITIES\n", "  0\nENDSEC\n",
                "  0\nACME_WIDGET\n  5\nFFFF0\n100\nAcDbEntity\n  8\n0\n100\nAcmeWidget\n"
                " 10\n1.25000000000000001\n 20\n-0\n 30\n 1e-7\n 90\n     7\n  1\n" +
                    gbk + "  \n1001\nMYAPP\n1002\n{\n1000\nx\n1002\n}\n");
  // The object adds a braced reactor group, a null owner and binary data, and its handle FFFF1 is
  // the highest in the file.
  insert_before("  2\nOBJECTS\n", "  0\nENDSEC\n",
                "  0\nACME_STORE\n  5\nFFFF1\n102\n{ACAD_REACTORS\n330\n0\n102\n}\n330\n0\n"
                "100\nAcmeStore\n  1\n" +
                    gbk + "\n310\n0123456789ABCDEF\n");
  // Here the anchor only fixes where the search starts; the new section goes in after OBJECTS,
  // just before the end mark. Its 999 comment has to survive too.
  insert_before(
      "  2\nOBJECTS\n", "  0\nEOF\n",
      "  0\nSECTION\n  2\nACME_SECTION\n  0\nACME_RECORD\n 70\n3\n999\nnote\n  0\nENDSEC\n");
  std::filesystem::path spliced = in_folder("unknown.dxf");
  write_text(spliced, text);

  Database db;
  Result<void> read = db.read_dxf_file(spliced);
  ASSERT_TRUE(read.ok()) << read.error().message;
  // What changes: the handle seed (above the new handles), and the spelling of "\U+" escapes:
  // upper-case hex digits as AutoCAD writes them, and none for a character of code page 936.
  std::string expected = text;
  size_t seed = expected.find("$HANDSEED\n  5\n");
  ASSERT_NE(seed, std::string::npos);
  // 14 is the length of the text searched for: nine characters and a break, then three and a
  // break. The position now stands on the seed's value.
  seed += 14;
  // One above FFFF1, the highest handle spliced in.
  expected.replace(seed, expected.find('\n', seed) - seed, "FFFF2");
  // A replaced escape no longer matches the lower-case pattern, so searching again from the same
  // position moves on to the next one.
  for (size_t at = 0; (at = expected.find("\\U+0e01", at)) != std::string::npos;) {
    expected.replace(at, 7, "\\U+0E01");
  }
  // The seven bytes of the escape become the two bytes of the character in code page 936.
  expected.replace(expected.find("\\U+4E2D"), 7, text::utf8_to_ansi("中").text);
  std::string written = db.to_dxf_text();
  // The sizes come first as a quick hint, and the texts are compared inside EXPECT_TRUE, so a
  // failure prints the offset of the first difference instead of two whole drawings.
  EXPECT_EQ(written.size(), expected.size());
  EXPECT_TRUE(written == expected)
      << "first difference at byte "
      << std::mismatch(written.begin(), written.end(), expected.begin(), expected.end()).first -
             written.begin();
}

TEST_F(DxfRoundTripTest, StatusesForFilesThatCannotBeRead) {
  std::string good = read_text(rich());
  // Replaces the first occurrence only. If the fixture no longer holds the text, replace() throws,
  // so a case cannot quietly test the undamaged file.
  auto with = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  // Lines count from 1: the breaks before the text plus one. It is computed because the fixture's
  // length varies.
  auto line_of = [&](const std::string& text, const std::string& what) {
    size_t at = text.find(what);
    return "line " +
           std::to_string(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n') + 1);
  };
  std::string garbled_number = with("3512345.6789\n", "3512345.67x9\n");
  // 0 / ENDTAX is a well-formed tag, so the tag reader lets it through and the error has to come
  // from the code that follows the table structure.
  std::string garbled_structure = with("  0\nENDTAB\n", "  0\nENDTAX\n");
  struct Case {
    const char* name;
    std::string content;
    int status;
    std::string message_part;
  };
  // Each case names the status and a piece of the message that a user needs. The binary case gives
  // its length, 11, because a string built from the bare literal would end at the first NUL.
  const Case cases[] = {
      {"newer than AC1027", with("AC1018", "AC1032"), kStatusNewerDrawingFormat, "AC1032"},
      {"older than AC1015", with("AC1018", "AC1009"), kStatusOlderDrawingFormat, "AC1009"},
      {"binary DWG", std::string("AC1018\x00\x00\x01\x02\xff", 11), kStatusBinaryDwg, "binary DWG"},
      // Cut at line ends (the fixture's length varies with its time stamps): the last line is
      // a group code without its value, or a value of a section that never ends.
      {"truncated in the tables", good.substr(0, good.find('\n', good.size() / 10) + 1),
       kStatusMalformedDxf, "truncated"},
      {"truncated in the entities", good.substr(0, good.find('\n', good.size() * 6 / 10) + 1),
       kStatusMalformedDxf, "truncated"},
      {"truncated mid-line", good.substr(0, good.find("AcDbLine") + 5), kStatusMalformedDxf,
       "line "},
      {"garbled number", garbled_number, kStatusMalformedDxf,
       line_of(garbled_number, "3512345.67x9") + ": group code 11 needs a real number"},
      {"garbled structure", garbled_structure, kStatusMalformedDxf, "ENDTAB expected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One file name serves all cases. It ends in .dwg although most contents are DXF text, and the
    // message has to name it.
    std::filesystem::path file = in_folder("broken.dwg");
    write_text(file, c.content);
    Database db;
    Result<void> read = db.read_dxf_file(file);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().code, c.status);
    EXPECT_NE(read.error().message.find(c.message_part), std::string::npos) << read.error().message;
    EXPECT_NE(read.error().message.find("broken.dwg"), std::string::npos);
    // A failed read must not leave a partly filled drawing behind.
    EXPECT_EQ(db.object_count(), 0u);
  }
  Database db;
  Result<void> missing = db.read_dxf_file(in_folder("no such drawing.dwg"));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().code, kStatusFileNotFound);
}

// Starts from the built-in drawing instead of the fixture's file, and checks that it has what an
// added entity refers to: layer 0 and the model space.
TEST_F(DxfRoundTripTest, DefaultDrawingAuditsCleanWithWhatIsAddedToIt) {
  std::unique_ptr<Database> db = Database::create_default();
  ASSERT_NE(db->layer("0"), nullptr);
  ASSERT_NE(db->model_space(), nullptr);
  EXPECT_EQ(db->layouts().size(), 2u);
  EXPECT_TRUE(db->text_style_table()->has("Standard"));
  Result<ObjectId> added = db->append_entity(new_entity("LINE", {{100, "AcDbEntity"},
                                                                 {8, "0"},
                                                                 {100, "AcDbLine"},
                                                                 dxf::real_tag(10, 0),
                                                                 dxf::real_tag(20, 0),
                                                                 dxf::real_tag(30, 0),
                                                                 dxf::real_tag(11, 10),
                                                                 dxf::real_tag(21, 5),
                                                                 dxf::real_tag(31, 0)}));
  ASSERT_TRUE(added.ok());
  std::filesystem::path out = in_folder("new.dxf");
  ASSERT_TRUE(db->save_as(out).ok());
  testing::ScriptRun audit = run_fixture_script("check_dxf.py", {"--audit", out.string()});
  EXPECT_EQ(audit.exit_code, 0) << audit.output;
  // Empty output is demanded as well as exit code 0, so mere remarks from the audit fail too.
  EXPECT_EQ(audit.output, "");
}

// The extension plays no part in reading: the copy is named .dwg, holds DXF text, and must open.
TEST_F(DxfRoundTripTest, DwgNameHoldingDxfIsReadByContentAndSaveKeepsABackup) {
  std::filesystem::path dwg = in_folder("drawing.dwg");
  std::filesystem::copy_file(rich(), dwg, std::filesystem::copy_options::overwrite_existing);
  Database db;
  ASSERT_TRUE(db.read_dxf_file(dwg).ok());
  std::string before = read_text(dwg);
  // The change makes the new file differ from the old one, so the backup comparison can tell which
  // of the two drawing.bak holds.
  db.set_header_variable("$LTSCALE", {dxf::real_tag(40, 4.0)});
  ASSERT_TRUE(db.save_as(dwg).ok());
  EXPECT_EQ(read_text(in_folder("drawing.bak")), before);
  Database again;
  ASSERT_TRUE(again.read_dxf_file(dwg).ok());
  EXPECT_EQ(again.header_real("$LTSCALE"), 4.0);
  // A save that cannot be done leaves nothing behind and says so.
  Result<void> failed = db.save_as(in_folder("no-folder") / "x.dwg");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().code, kStatusCannotWriteFile);
}

// Block names that differ only in bytes that are no characters of code page 936 (a lead
// byte before a space, which takes it as Windows reads it) would both read as "QQ\uFFFDQ"
// and be saved as one name.
TEST_F(DxfRoundTripTest, NamesWithInvalidBytesNeverBecomeOne) {
  // The blocks are made with plain ASCII names, and the bytes are patched in afterwards in the
  // saved text.
  std::unique_ptr<Database> made = Database::create_default();
  ASSERT_TRUE(made->add_block("QQ1 Q").ok());
  ASSERT_TRUE(made->add_block("QQ2 Q").ok());
  std::string bytes = made->to_dxf_text();
  // Old and new names are five bytes long, and a patched name no longer matches, so the inner loop
  // passes over every occurrence once and ends.
  for (const auto& [from, to] : {std::pair{"QQ1 Q", "QQ\xFD Q"}, std::pair{"QQ2 Q", "QQ\xFE Q"}}) {
    for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at))
      bytes.replace(at, std::string_view(from).size(), to);
  }
  const auto path = in_folder("invalid-names.dxf");
  write_text(path, bytes);

  Database db;
  Result<void> read = db.read_dxf_file(path);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().code, kStatusMalformedDxf);
  // The message has to point at the table where the two names meet.
  EXPECT_NE(read.error().message.find("BLOCK_RECORD"), std::string::npos) << read.error().message;

  // One such name alone merges nothing: it reads, with a note that it was replaced.
  write_text(path, made->to_dxf_text().replace(made->to_dxf_text().find("QQ1 Q"), 5, "QQ\xFE Q"));
  // The database that has just refused a file reads this one, so a failed read must leave it
  // usable.
  ASSERT_TRUE(db.read_dxf_file(path).ok());
  ASSERT_EQ(db.read_notes().size(), 1u);
  EXPECT_NE(db.read_notes()[0].find("code page 936"), std::string::npos) << db.read_notes()[0];
}

}  // namespace
}  // namespace platform::cad

namespace platform::cad {
namespace {

// The fixture class is visible here because an unnamed namespace opened again in the same source
// file is the same namespace.
TEST_F(DxfRoundTripTest, ExplodedReferenceGivesPlacedCopiesThatSaveCleanly) {
  Database db;
  ASSERT_TRUE(db.read_dxf_file(rich()).ok());
  BlockReference* title = nullptr;
  for (ObjectId id : db.model_space()->live_entities()) {
    auto* ref = db.object_as<BlockReference>(id);
    if (ref && ref->block_name() == "TITLE_BLOCK")
      title = ref;
  }
  ASSERT_NE(title, nullptr);  // at (100, 0), turned 90 degrees, scaled 2
  // The pieces belong to the returned vector and are not in the drawing until they are appended
  // below.
  Result<std::vector<std::unique_ptr<Entity>>> pieces = explode(*title);
  ASSERT_TRUE(pieces.ok()) << pieces.error().message;
  ASSERT_EQ(pieces.value().size(), 6u);  // the frame and the five attribute definitions
  auto* frame = dynamic_cast<Polyline*>(pieces.value()[0].get());
  ASSERT_NE(frame, nullptr);
  // With the placement above, a block point (x, y) measured from the base point lands at (100 -
  // 2y, 2x). The corner (180, 0) is scaled to (360, 0), turned to (0, 360) and moved to (100,
  // 360).
  EXPECT_TRUE(frame->get_point_at(1)->is_equal_to({100, 360}, Tolerance{1e-9, 1e-9}));
  auto* first = dynamic_cast<AttributeDefinition*>(pieces.value()[1].get());
  ASSERT_NE(first, nullptr);
  // By the same rule (5, 5) becomes (10, 10), then (-10, 10), then (90, 10). The height 3.5
  // doubles to 7, and the quarter turn shows in the rotation.
  EXPECT_TRUE(first->position().is_equal_to({90, 10, 0}, Tolerance{1e-9, 1e-9}));
  EXPECT_NEAR(first->height(), 7.0, 1e-12);
  EXPECT_NEAR(first->rotation(), kPi / 2, 1e-12);
  EXPECT_EQ(first->tag(), "图号");  // a definition, not the reference's value "A-001"

  // Appending moves each entity out, so the vector holds only null pointers afterwards. `frame`
  // and `first` are not used past this point.
  for (std::unique_ptr<Entity>& piece : pieces.value()) {
    ASSERT_TRUE(db.append_entity(std::move(piece)).ok());
  }
  Line* line = nullptr;
  for (ObjectId id : db.model_space()->live_entities()) {
    if (!line)
      line = db.object_as<Line>(id);
  }
  std::unique_ptr<Entity> copy = clone_entity(*line);
  // Moves the copy by (1, 1) with scale 1 and no turn, so it does not lie on its source.
  ASSERT_TRUE(copy->transform_by(Placement{{0, 0, 0}, {1, 1, 0}, {1, 1, 1}, 0}).ok());
  ASSERT_TRUE(db.append_entity(std::move(copy)).ok());
  // A nested reference comes out carrying its attributes.
  BlockReference* sheet = nullptr;
  for (ObjectId id : db.model_space()->live_entities()) {
    auto* ref = db.object_as<BlockReference>(id);
    if (ref && ref->block_name() == "SHEET")
      sheet = ref;
  }
  ASSERT_NE(sheet, nullptr);
  Result<std::vector<std::unique_ptr<Entity>>> sheet_pieces = explode(*sheet);
  ASSERT_TRUE(sheet_pieces.ok());
  // The block holds a single entity, itself a reference, which is the nested case wanted here.
  ASSERT_EQ(sheet_pieces.value().size(), 1u);
  Result<ObjectId> nested = db.append_entity(std::move(sheet_pieces.value()[0]));
  ASSERT_TRUE(nested.ok());
  std::string nested_handle = db.object(nested.value())->handle().text();

  std::filesystem::path out = in_folder("exploded.dxf");
  ASSERT_TRUE(db.save_as(out).ok());
  Database again;
  ASSERT_TRUE(again.read_dxf_file(out).ok());
  auto* nested_again = again.object_as<BlockReference>(again.get_object_id(nested_handle).value());
  ASSERT_NE(nested_again, nullptr);
  std::vector<Attribute*> carried = nested_again->attributes();
  // Rereading shows that the attributes were saved with the nested reference. They must be owned
  // by it and not by the model space, and hold values such as "S-1" rather than the definitions'
  // defaults.
  ASSERT_EQ(carried.size(), 5u);
  EXPECT_EQ(carried[0]->text_string(), "S-1");
  EXPECT_EQ(carried[0]->owner_id(), nested_again->object_id());
  EXPECT_TRUE(nested_again->position().is_equal_to({1010, 10, 0}));
  testing::ScriptRun audit = run_fixture_script("check_dxf.py", {"--audit", out.string()});
  EXPECT_EQ(audit.exit_code, 0) << audit.output;
  EXPECT_EQ(audit.output, "");
}

TEST(EntityEditTest, NonUniformScaleRefusedForCircles) {
  std::unique_ptr<Entity> circle = new_entity("CIRCLE", {{100, "AcDbEntity"},
                                                         {8, "0"},
                                                         {100, "AcDbCircle"},
                                                         dxf::real_tag(10, 1),
                                                         dxf::real_tag(20, 1),
                                                         dxf::real_tag(30, 0),
                                                         dxf::real_tag(40, 2)});
  // Scaling by 2 along x alone would turn the circle into an ellipse, which a CIRCLE record with
  // one radius cannot express.
  Result<void> stretched = circle->transform_by(Placement{{0, 0, 0}, {0, 0, 0}, {2, 1, 1}, 0});
  ASSERT_FALSE(stretched.ok());
  EXPECT_EQ(stretched.error().code, kStatusInvalidInput);
  // Works on the same circle, so the results also show that the refused change left it alone: the
  // centre (1, 1) goes to (3, 3), then (-3, 3), then (7, 3), and the radius 2 becomes 6.
  ASSERT_TRUE(circle->transform_by(Placement{{0, 0, 0}, {10, 0, 0}, {3, 3, 3}, kPi / 2}).ok());
  auto* moved = dynamic_cast<Circle*>(circle.get());
  EXPECT_TRUE(moved->center().is_equal_to({7, 3, 0}, Tolerance{1e-9, 1e-9}));
  EXPECT_EQ(moved->radius(), 6.0);
}

}  // namespace
}  // namespace platform::cad
