/*
 * Checks the property comparers on pairs of entities that have the same handle in two drawings.
 * The fixture class reads both drawings afresh for a test and builds settings with their text
 * styles paired. The list-driven tests then look each listed handle up in both databases and hold
 * the verdict against the row's expected word. PairEqual gives that verdict by checking common
 * properties first and the kind's own comparer second. Other tests call single comparers directly
 * for the offset, null entities and mismatched kinds. The last test works on a separate pair of
 * drawings, whose entities go through the comparer of the other kind.
 */
#include "compare/engine/entity_comparers.h"

#include <gtest/gtest.h>

#include "compare/engine/compare_engine.h"
#include "compare/engine/entity_kinds.h"
#include "compare/engine/test_support.h"
#include "platform/cad/db/database.h"
#include "platform/cad/db/symbol_tables.h"
#include "platform/cad/entities/curves.h"

namespace cad = platform::cad;
using compare::testing::FixtureCase;
using compare::testing::PairFixture;
using compare::testing::ReadCases;
using compare::testing::RecordingHost;

namespace {

// A failed read is recorded as a test failure, yet the database is still returned, so callers get
// a non-null pointer and fail later at their own lookups.
std::unique_ptr<cad::Database> Read(const std::string& name) {
  auto db = std::make_unique<cad::Database>();
  platform::Result<void> read = db->read_dxf_file(PairFixture(name));
  if (!read.ok())
    ADD_FAILURE() << read.error().message;
  return db;
}

// Gives null when the handle is not in the database. The pointer belongs to the database, so it
// must not outlive it.
template <class T = cad::Entity>
const T* Find(const cad::Database& db, const std::string& handle) {
  platform::Result<cad::ObjectId> id = db.get_object_id(handle);
  return id.ok() ? db.object_as<T>(id.value()) : nullptr;
}

// What the compare driver decides for a pair: common properties, then the kind comparer.
bool PairEqual(const cad::Entity* a, const cad::Entity* b, const CompareSettings& s) {
  // A difference in the common properties settles the matter, and the kind comparer is then not
  // called.
  if (!s.CompareCommonProps(a, b))
    return false;
  EntityComparer comparer = GetEntityComparer(GetEntityKind(a));
  // A kind without a comparer counts as equal once its common properties match. The comparers
  // return an int in which nonzero means the same.
  return comparer == nullptr || comparer(a, b, s) != 0;
}

class EntityComparersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db1_ = Read("a.dwg");
    db2_ = Read("b.dwg");
    // This must follow both reads, because PairedSettings binds its ids to db1_ and db2_.
    paired_ = PairedSettings();
  }
  // Default settings with the text styles of a.dwg and b.dwg paired as a comparison pairs
  // them, named by the ids they have in db1_ and db2_ (an object's serial is its place in
  // the file).
  CompareSettings PairedSettings() const {
    // The engine reads the drawings into databases of its own, so the style ids it pairs do not
    // name objects in db1_ or db2_ and have to be rebuilt below.
    RecordingHost host;
    CCompareEngine engine(host);
    engine.m_strPath1 = PairFixture("a.dwg");
    engine.m_strPath2 = PairFixture("b.dwg");
    // EXPECT is used because the fatal ASSERT forms can't stand in a function that returns a
    // value. The styles can be paired only after this read.
    EXPECT_EQ(1, engine.ReadDrawings());
    engine.CompareTextStyles();
    CompareSettings settings;
    // Only the serial is carried over: a pair with serials 17 and 20 becomes serial 17 in db1_
    // mapped to serial 20 in db2_. This holds because the same files were read on both sides.
    for (const auto& [style1, style2] : engine.m_settings.m_stylePairs)
      settings.m_stylePairs.emplace(cad::ObjectId(db1_.get(), style1.serial()),
                                    cad::ObjectId(db2_.get(), style2.serial()));
    // Without this check, a pairing that found nothing would show up only as puzzling text
    // differences in the tests.
    EXPECT_FALSE(settings.m_stylePairs.empty());
    return settings;
  }
  std::unique_ptr<cad::Database> db1_;
  std::unique_ptr<cad::Database> db2_;
  CompareSettings paired_;
};

}  // namespace

// Every compared property of every kind, moved just above and just below the tolerance.
TEST_F(EntityComparersTest, EachPropertyChangeIsFoundAsTheToleranceSays) {
  const CompareSettings& settings = paired_;
  size_t compared = 0;
  for (const FixtureCase& c : ReadCases("cases.txt")) {
    // Entities on hidden layers are not filed; the driver's tests cover them.
    if ((c.expected != "changed" && c.expected != "same") || c.property == "hidden")
      continue;
    SCOPED_TRACE(c.handle + " " + c.kind + " " + c.property + " " + c.expected);
    const cad::Entity* a = Find(*db1_, c.handle);
    const cad::Entity* b = Find(*db2_, c.handle);
    // A handle missing from either drawing ends the test here, since a comparison with null would
    // say nothing about the property.
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    // Both directions are checked: a "same" row must compare equal, and a "changed" row must not.
    EXPECT_EQ(c.expected == "same", PairEqual(a, b, settings));
    ++compared;
  }
  // Guards against an empty or misread list, with which the loop would pass without comparing
  // anything.
  EXPECT_GT(compared, 200u);
}

// A text moved to another style, or on a style drawing 2 changed, is a change while the
// text-style option is on, and only then.
TEST_F(EntityComparersTest, TextStylesCountWithTheTextStyleOptionOnly) {
  // The copy keeps the style pairs and differs in one flag, so that flag alone accounts for the
  // two opposite results below.
  CompareSettings off = paired_;
  off.m_bTextStyle = 0;
  size_t compared = 0;
  for (const FixtureCase& c : ReadCases("cases.txt")) {
    if (c.property != "textStyle" && c.property != "styleChanged")
      continue;
    SCOPED_TRACE(c.kind + " " + c.property);
    const cad::Entity* a = Find(*db1_, c.handle);
    const cad::Entity* b = Find(*db2_, c.handle);
    EXPECT_FALSE(PairEqual(a, b, paired_));
    EXPECT_TRUE(PairEqual(a, b, off));
    ++compared;
  }
  // The exact count makes the test fail if a style row is dropped from the list or a new one is
  // added without a look at this test.
  EXPECT_EQ(compared, 3u);
}

TEST_F(EntityComparersTest, CommonPropertiesAreIgnoredWhenTheirFlagsAreOff) {
  CompareSettings off;
  // These four flags have to silence all ten property names listed below, the linetype scale
  // included.
  off.m_bColor = off.m_bLayer = off.m_bLinetype = off.m_bLineweight = 0;
  for (const FixtureCase& c : ReadCases("cases.txt")) {
    bool common = c.property == "color" || c.property == "layerCase" || c.property == "linetype" ||
                  c.property == "linetypeScale" || c.property == "lineweight" ||
                  c.property == "layer" || c.property == "layerRecordCase" ||
                  c.property == "layerTextCase" || c.property == "linetypeCase" ||
                  c.property == "linetypeByLayer";
    if (!common)
      continue;
    SCOPED_TRACE(c.kind + " " + c.property + " " + c.expected);
    // The row's expected word plays no part here: with the flags off, even a changed pair must
    // compare equal.
    EXPECT_TRUE(PairEqual(Find(*db1_, c.handle), Find(*db2_, c.handle), off));
    // Each flag governs its own property only.
    CompareSettings on;
    // Default settings must give the listed result again, which shows that the flags caused the
    // equality above.
    EXPECT_EQ(c.expected == "same", PairEqual(Find(*db1_, c.handle), Find(*db2_, c.handle), on));
  }
}

TEST_F(EntityComparersTest, OffsetMovesDrawing2PointsBeforeTheyAreCompared) {
  // A second copy of the first drawing is edited, so db1_ keeps the unmoved line to compare with.
  std::unique_ptr<cad::Database> moved = Read("a.dwg");
  const cad::Line* original = nullptr;
  cad::Line* copy = nullptr;
  for (cad::ObjectId id : moved->model_space()->live_entities()) {
    if (auto* line = moved->object_as<cad::Line>(id)) {
      copy = line;
      // Both databases come from one file, so the handle leads to the same line in each.
      original = Find<cad::Line>(*db1_, line->handle().text());
      break;
    }
  }
  ASSERT_NE(nullptr, copy);
  ASSERT_NE(nullptr, original);
  cad::Point3d s = copy->start_point(), e = copy->end_point();
  // The line moves by the opposite of the offset set below: a start x of 1 becomes -9, and adding
  // the offset of 10 brings it back to 1.
  copy->set_start_point({s.x - 10, s.y + 5, s.z});
  copy->set_end_point({e.x - 10, e.y + 5, e.z});

  CompareSettings settings;
  settings.m_dOffsetX = 10;
  settings.m_dOffsetY = -5;
  // The offsets alone have no effect until m_bUseOffset is set, so the moved line still differs.
  EXPECT_EQ(0, CompareLineProps(original, copy, settings));
  settings.m_bUseOffset = 1;
  EXPECT_EQ(1, CompareLineProps(original, copy, settings));
  // With the arguments swapped, the unmoved line is the one shifted, and the gap in x grows from
  // 10 to 20 instead of closing.
  EXPECT_EQ(0, CompareLineProps(copy, original, settings));  // only drawing 2 is shifted
}

TEST_F(EntityComparersTest, MissingEntitiesAndOtherKindsAreDifferent) {
  const cad::Entity* line = nullptr;
  const cad::Entity* circle = nullptr;
  for (cad::ObjectId id : db1_->model_space()->live_entities()) {
    const cad::Entity* e = db1_->object_as<cad::Entity>(id);
    if (line == nullptr && GetEntityKind(e) == kKindLine)
      line = e;
    if (circle == nullptr && GetEntityKind(e) == kKindCircle)
      circle = e;
  }
  CompareSettings settings;
  // An entity compared with itself must be equal, which shows that the zeros below come from the
  // null or the wrong kind.
  EXPECT_EQ(1, CompareLineProps(line, line, settings));
  EXPECT_EQ(0, CompareLineProps(line, nullptr, settings));
  EXPECT_EQ(0, CompareLineProps(nullptr, line, settings));
  // A comparer has to reject an entity of another class in either position: here the second
  // argument is wrong, and in the next check the first.
  EXPECT_EQ(0, CompareLineProps(line, circle, settings));
  EXPECT_EQ(0, CompareCircleProps(line, circle, settings));
  EXPECT_EQ(0, CompareGripPointsProps(nullptr, circle, settings));
  EXPECT_EQ(0, settings.CompareCommonProps(line, nullptr));
  EXPECT_EQ(&CompareFaceProps, GetEntityComparer(kKindFace));
  // Code 8 belongs to no kind and so has no comparer, while the other kind does have one, based on
  // grip points.
  EXPECT_EQ(nullptr, GetEntityComparer(8));
  EXPECT_EQ(&CompareGripPointsProps, GetEntityComparer(kKindOther));
}

TEST_F(EntityComparersTest, TextStylesCompareFontNamesIgnoringCaseAndNotItalic) {
  CompareSettings settings;
  for (const FixtureCase& c : ReadCases("styles.txt")) {
    SCOPED_TRACE(c.property + " " + c.expected);
    const auto* a = Find<cad::TextStyleTableRecord>(*db1_, c.handle);
    const auto* b = Find<cad::TextStyleTableRecord>(*db2_, c.handle);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    // The int result is turned into a bool first, so that it can be held against the expected
    // word.
    EXPECT_EQ(c.expected == "same", CompareTextStyleProps(a, b, settings) == 1);
  }
  // Two missing styles do not count as equal.
  EXPECT_EQ(0, CompareTextStyleProps(nullptr, nullptr, settings));
}

// Lights and extruded surfaces, kinds the host does not model: their own points compare
// under the tolerance and the offset, every other own tag exactly.
TEST(UnmodelledComparersTest, OwnTagsComparePointsByTheToleranceAndTheRestExactly) {
  std::unique_ptr<cad::Database> db1 = Read("surfaces1.dwg");
  std::unique_ptr<cad::Database> db2 = Read("surfaces2.dwg");
  CompareSettings settings;
  size_t compared = 0;
  for (const FixtureCase& c : ReadCases("unmodelled.txt")) {
    SCOPED_TRACE(c.handle + " " + c.kind + " " + c.property + " " + c.expected);
    const cad::Entity* a = Find(*db1, c.handle);
    const cad::Entity* b = Find(*db2, c.handle);
    ASSERT_TRUE(a != nullptr && b != nullptr);
    // Confirms that these entities really take the path of the other kind, which is the one under
    // test.
    EXPECT_EQ(GetEntityKind(a), kKindOther);
    EXPECT_EQ(c.expected == "same", PairEqual(a, b, settings));
    ++compared;
  }
  EXPECT_EQ(compared, 12u);
  // A light whose location and target drawing 2 has moved by the offset is the same where
  // the offset is applied, and only there.
  for (const FixtureCase& c : ReadCases("unmodelled.txt")) {
    if (c.kind != "LIGHT")
      continue;
    // These edits stay in db2, so this loop has to come after the one that compares the entities
    // as read. That loop has also shown that the handle exists, which value() relies on.
    cad::Entity* moved = db2->object_as<cad::Entity>(db2->get_object_id(c.handle).value());
    for (cad::dxf::Tag& tag : moved->mutable_tags()) {
      // Codes 10 and 11 hold the x coordinates of the two points. Tag values are text, so each is
      // parsed, lowered by 20 and written back: 25 becomes 5, and the offset of 20 restores it.
      if (tag.code == 10 || tag.code == 11)
        tag.value = cad::dxf::format_real(cad::dxf::parse_real(tag.value).value() - 20);
    }
    CompareSettings offset;
    offset.m_dOffsetX = 20;
    EXPECT_FALSE(PairEqual(Find(*db1, c.handle), moved, offset));
    offset.m_bUseOffset = 1;
    EXPECT_TRUE(PairEqual(Find(*db1, c.handle), moved, offset));
  }
}
