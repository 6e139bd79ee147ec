/*
 * Checks that recognising unchanged entities by their tags gives the same answers as comparing
 * their properties. The first test puts HaveSameContent itself to pairs built in memory from tag
 * lists. The next ones hold CompareEntityPair against the property path, and against old-style
 * polylines whose vertices lie outside their own tags. The last two work on whole drawings: one
 * compares each pair of files twice, the second time with a tiny offset that forces the property
 * path, and the other checks the class test on every record that reading files.
 */
#include "compare/engine/same_content.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "compare/engine/compare_engine.h"
#include "compare/engine/entity_comparers.h"
#include "compare/engine/entity_kinds.h"
#include "compare/engine/test_support.h"
#include "platform/cad/db/database.h"
#include "platform/cad/db/object_factory.h"
#include "platform/cad/entities/entity.h"

namespace cad = platform::cad;
namespace dxf = platform::cad::dxf;

namespace {

// Has to stay above 0 and far below the tolerance, or the two runs of a pair of drawings could no
// longer be expected to list the same.
constexpr double kNegligibleOffset = 1e-12;

// Gives 11 tags, of which the caller chooses the start point's x in code 10. Code 100 occurs
// twice, once for each subclass marker.
std::vector<dxf::Tag> LineTags(const std::string& startX = "1.5") {
  return {{100, "AcDbEntity"}, {8, "0"},     {62, "5"},   {100, "AcDbLine"},
          {39, "0.25"},        {10, startX}, {20, "2.0"}, {30, "0.0"},
          {11, "10.0"},        {21, "5.0"},  {31, "0.0"}};
}

// Changes its own copy, so the caller's list stays as it was. The first tag with the code is
// overwritten in place, which keeps count and order; a code that is not there is added at the end.
// On LineTags, code 62 leaves 11 tags, while code 370 makes 12.
std::vector<dxf::Tag> With(std::vector<dxf::Tag> tags, int code, const std::string& value) {
  for (dxf::Tag& tag : tags) {
    if (tag.code == code) {
      tag.value = value;
      return tags;
    }
  }
  tags.push_back({code, value});
  return tags;
}

// The answer of the property path alone: common properties, then the kind's comparer.
int PropertyPath(const cad::Entity* a, const cad::Entity* b, int kind, const CompareSettings& s) {
  if (!s.CompareCommonProps(a, b))
    return 0;
  // A kind may have no comparer; equal common properties are then enough for 1.
  EntityComparer comparer = GetEntityComparer(kind);
  return comparer == nullptr ? 1 : comparer(a, b, s);
}

}  // namespace

TEST(HaveSameContentTest, SameClassSameTagsAndPlainNumbersOnly) {
  struct Case {
    const char* name;
    // The type of the second entity; the first is a LINE in every row.
    std::string type2;
    std::vector<dxf::Tag> tags1;
    std::vector<dxf::Tag> tags2;
    bool same;
  };
  // One character over the limit, 25 where 24 are allowed, and digits throughout, so that the
  // length alone makes it not plain.
  const std::string longNumber(kMaxPlainNumberChars + 1, '1');
  // Where the tags match but false is expected, the number test decides: "1e-300" has three
  // exponent digits where two are allowed, "1e+" has none, and "nan" has letters but no exponent
  // mark. "1.2246467991473532e-16" passes with 22 characters and two exponent digits. "CHANGED"
  // passes because code 8 holds text, to which the number test is not applied. "1.5" and "1.50"
  // differ because values are compared as text.
  const std::vector<Case> cases = {
      {"identical", "LINE", LineTags(), LineTags(), true},
      {"letters in texts are fine", "LINE", With(LineTags(), 8, "CHANGED"),
       With(LineTags(), 8, "CHANGED"), true},
      {"padded integer", "LINE", With(LineTags(), 62, "  5"), With(LineTags(), 62, "  5"), true},
      {"one digit differs", "LINE", LineTags("1.5"), LineTags("1.6"), false},
      {"the same number written otherwise", "LINE", LineTags("1.5"), LineTags("1.50"), false},
      {"a tag more", "LINE", LineTags(), With(LineTags(), 370, "25"), false},
      {"another class with the same tags", "CIRCLE", LineTags(), LineTags(), false},
      {"exponent", "LINE", LineTags("1e-05"), LineTags("1e-05"), true},
      {"capital exponent", "LINE", LineTags("1.0E+30"), LineTags("1.0E+30"), true},
      {"rounding noise", "LINE", LineTags("1.2246467991473532e-16"),
       LineTags("1.2246467991473532e-16"), true},
      {"a tiny exponent", "LINE", LineTags("1e-300"), LineTags("1e-300"), false},
      {"a huge exponent", "LINE", LineTags("1e+308"), LineTags("1e+308"), false},
      {"an exponent without digits", "LINE", LineTags("1e+"), LineTags("1e+"), false},
      {"two exponents", "LINE", LineTags("1e2e3"), LineTags("1e2e3"), false},
      {"a letter after the exponent", "LINE", LineTags("1e2x"), LineTags("1e2x"), false},
      {"not a number", "LINE", LineTags("nan"), LineTags("nan"), false},
      {"infinite", "LINE", LineTags("-inf"), LineTags("-inf"), false},
      {"too long to be plain", "LINE", LineTags(longNumber), LineTags(longNumber), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<cad::Entity> a = cad::new_entity("LINE", c.tags1);
    std::unique_ptr<cad::Entity> b = cad::new_entity(c.type2, c.tags2);
    // Asked both ways round, since the answer must not depend on which entity comes first.
    EXPECT_EQ(c.same, HaveSameContent(*a, *b));
    EXPECT_EQ(c.same, HaveSameContent(*b, *a));
  }
}

// Unchanged entities are taken as equal without reading their properties only where the
// property path would say so too.
TEST(CompareEntityPairTest, UnchangedEntitiesAnswerWhatTheirPropertiesSay) {
  CompareSettings defaults;
  CompareSettings noTolerance;  // set directly, past SetTolerance's check
  noTolerance.m_dTolerance = 0.0;
  // No distance is as small as -1, so the 1 expected with these settings rests on identical values
  // counting as equal whatever the tolerance.
  CompareSettings negativePoint;
  negativePoint.m_pointTol.equal_point = -1.0;
  // The offset sets equal points 5.0 apart, so a pair with the same tags has to answer 0. Matching
  // tags must therefore not settle a pair while such an offset is in force.
  CompareSettings shifted;
  shifted.m_bUseOffset = 1;
  shifted.m_dOffsetX = 5.0;
  // The flag is on but the amounts keep their defaults: the flag by itself must not change an
  // answer.
  CompareSettings zeroShift;
  zeroShift.m_bUseOffset = 1;

  struct Case {
    const char* name;
    std::string type;
    std::vector<dxf::Tag> tags;
    int kind;
    // Refers to one of the five settings objects above, which outlive the table. A temporary
    // written into a row would be gone before the loop reads it.
    const CompareSettings& settings;
    // 1 for equal, 0 for different; both paths are held to this one number.
    int expected;
  };
  // The rows with "nan", "inf", "1e+200" and the bulge "1e-310" hold numbers that HaveSameContent
  // refuses, so their 1 has to come from the properties. The circle filed as a line has the same
  // tags on both sides and still has to answer 0, because its class does not fit the kind in its
  // record.
  const std::vector<Case> cases = {
      {"unchanged line", "LINE", LineTags(), kKindLine, defaults, 1},
      // Values of the same bits are equal at any tolerance.
      {"a line equals itself at tolerance 0", "LINE", LineTags(), kKindLine, noTolerance, 1},
      {"a line equals itself below 0", "LINE", LineTags(), kKindLine, negativePoint, 1},
      {"the offset moves drawing 2's points", "LINE", LineTags(), kKindLine, shifted, 0},
      {"an offset of nothing moves nothing", "LINE", LineTags(), kKindLine, zeroShift, 1},
      {"a coordinate that is not a number", "LINE", LineTags("nan"), kKindLine, defaults, 1},
      {"an infinite coordinate", "LINE", LineTags("inf"), kKindLine, defaults, 1},
      {"a coordinate past the plain size", "LINE", LineTags("1e+200"), kKindLine, defaults, 1},
      {"a bulge too small to make an arc, the same in both",
       "LWPOLYLINE",
       {{100, "AcDbEntity"},
        {8, "0"},
        {100, "AcDbPolyline"},
        {90, "2"},
        {70, "0"},
        {10, "0.0"},
        {20, "0.0"},
        {42, "1e-310"},
        {10, "1.0"},
        {20, "0.0"}},
       kKindPolyline,
       defaults,
       1},
      {"rounding noise", "LINE", LineTags("1.2246467991473532e-16"), kKindLine, defaults, 1},
      {"filed as a line but a circle",
       "CIRCLE",
       {{100, "AcDbEntity"},
        {8, "0"},
        {100, "AcDbCircle"},
        {10, "1.0"},
        {20, "1.0"},
        {30, "0.0"},
        {40, "2.0"}},
       kKindLine,
       defaults,
       0},
      {"an unchanged 3D face",
       "3DFACE",
       {{100, "AcDbEntity"},
        {8, "0"},
        {100, "AcDbFace"},
        {10, "0.0"},
        {20, "0.0"},
        {30, "0.0"},
        {11, "1.0"},
        {21, "0.0"},
        {31, "0.0"},
        {12, "1.0"},
        {22, "1.0"},
        {32, "0.0"},
        {13, "0.0"},
        {23, "1.0"},
        {33, "0.0"}},
       kKindFace,
       defaults,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both entities come from the same tags, so a 0 expected in a row stems from its settings or
    // its kind, not from a difference in content.
    std::unique_ptr<cad::Entity> a = cad::new_entity(c.type, c.tags);
    std::unique_ptr<cad::Entity> b = cad::new_entity(c.type, c.tags);
    // The property path is checked on its own first, so that a failure shows which of the two
    // paths strays from the expected answer.
    EXPECT_EQ(c.expected, PropertyPath(a.get(), b.get(), c.kind, c.settings));
    // The records borrow plain pointers; a and b own the entities until the end of the loop body.
    DiffEntityRecord record1{a.get(), c.kind};
    DiffEntityRecord record2{b.get(), c.kind};
    EXPECT_EQ(c.expected, CompareEntityPair(record1, record2, c.settings));
  }
}

// An old-style polyline keeps its vertices in entities of their own: the same own tags do
// not make two of them equal.
TEST(CompareEntityPairTest, OldPolylinesWithMovedVerticesDiffer) {
  // Builds a polyline with vertices at x 0, 4 and lastX, files it in the given database and
  // returns the filed entity. The pointer must not be used after that database is gone.
  auto polylineIn = [](cad::Database& db, const std::string& lastX) {
    std::unique_ptr<cad::Entity> polyline = cad::new_entity("POLYLINE", {{100, "AcDbEntity"},
                                                                         {8, "0"},
                                                                         {100, "AcDb2dPolyline"},
                                                                         {66, "1"},
                                                                         {10, "0.0"},
                                                                         {20, "0.0"},
                                                                         {30, "0.0"},
                                                                         {70, "0"}});
    // The vertices are attached as entities of their own, so lastX does not show in the polyline's
    // own tags. That is what lets two polylines with different vertices have the same content.
    for (const std::string& x : {std::string("0.0"), std::string("4.0"), lastX}) {
      polyline->add_pending_sub_entity(cad::new_entity("VERTEX", {{100, "AcDbEntity"},
                                                                  {8, "0"},
                                                                  {100, "AcDbVertex"},
                                                                  {100, "AcDb2dVertex"},
                                                                  {10, x},
                                                                  {20, "1.0"},
                                                                  {30, "0.0"},
                                                                  {70, "0"}}));
    }
    // The move gives the polyline away, so it is looked up again by the id that the append
    // returned.
    platform::Result<cad::ObjectId> id = db.append_entity(std::move(polyline));
    EXPECT_TRUE(id.ok());
    return db.object_as<cad::Entity>(id.value());
  };
  std::unique_ptr<cad::Database> db1 = cad::Database::create_default();
  std::unique_ptr<cad::Database> db2 = cad::Database::create_default();
  const cad::Entity* a = polylineIn(*db1, "8.0");
  const cad::Entity* b = polylineIn(*db2, "9.0");
  // Both conditions must hold for the test to mean anything: the pair is of the other kind, and
  // its own tags match although the last vertices lie at 8.0 and 9.0. Judged by those tags alone,
  // the pair would pass as equal.
  ASSERT_EQ(kKindOther, GetEntityKind(a));
  ASSERT_TRUE(HaveSameContent(*a, *b));
  DiffEntityRecord record1{a, kKindOther};
  DiffEntityRecord record2{b, kKindOther};
  EXPECT_EQ(0, CompareEntityPair(record1, record2, CompareSettings()));

  // The counterpart with all vertices alike answers 1, which shows that the 0 above comes from the
  // moved vertex and not from refusing such polylines outright.
  const cad::Entity* c = polylineIn(*db1, "8.0");
  const cad::Entity* d = polylineIn(*db2, "8.0");
  DiffEntityRecord record3{c, kKindOther};
  DiffEntityRecord record4{d, kKindOther};
  EXPECT_EQ(1, CompareEntityPair(record3, record4, CompareSettings()));
}

namespace {

// The results of one run. The defaulted comparison goes element by element, so the same names in
// another order count as a difference.
struct Listed {
  std::vector<std::string> onlyIn2, changed, onlyIn1;
  bool operator==(const Listed&) const = default;
};

// Each run gets a host and an engine of its own, so no settings or results carry over from the run
// before.
Listed CompareWith(const std::string& path1, const std::string& path2, bool shifted) {
  compare::testing::RecordingHost host;
  CCompareEngine engine(host);
  if (shifted) {
    // Far below the tolerance, so it changes no answer; but no value equals itself under
    // it any more, so every pair is compared property by property.
    engine.m_settings.m_bUseOffset = 1;
    engine.m_settings.m_dOffsetX = kNegligibleOffset;
    engine.m_settings.m_dOffsetY = kNegligibleOffset;
  }
  engine.Compare(path1, path2);
  // The order must follow the fields of Listed. All three have the same type, so two lists swapped
  // here would still compile. The lists are copied out before the engine is destroyed.
  return {engine.m_onlyIn2, engine.m_changed, engine.m_onlyIn1};
}

}  // namespace

// Whole drawings of every kind, with changes just above and below the tolerance: the lists,
// in their order, are the same whether unchanged entities are recognised or every pair is
// compared property by property.
TEST(CompareEntityPairTest, DrawingsListTheSameWithAndWithoutTheUnchangedShortcut) {
  compare::testing::TempFolder folder;
  const std::string random1 = folder / "r1.dwg";
  const std::string random2 = folder / "r2.dwg";
  compare::testing::ScriptRun run =
      compare::testing::RunFixtureScript("make_random.py", {random1, random2, "7", "300"});
  // The random drawings come from the script, so the test stops here, showing the script's output,
  // if it failed.
  ASSERT_EQ(0, run.exit_code) << run.output;
  const std::string a = compare::testing::PairFixture("a.dwg");
  const std::string b = compare::testing::PairFixture("b.dwg");
  const std::string kinds = compare::testing::PairFixture("kinds.dwg");
  // The pair a and b runs both ways round, which swaps the roles of the two drawings; kinds
  // against itself is the one row with the same file on both sides.
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {a, b}, {b, a}, {kinds, kinds}, {kinds, a}, {random1, random2}};
  for (const auto& [path1, path2] : pairs) {
    SCOPED_TRACE(path1 + " " + path2);
    Listed shortcut = CompareWith(path1, path2, false);
    // An empty result is expected exactly where a file meets itself. The other rows must list
    // something, as two empty results would also agree with each other and prove little.
    EXPECT_EQ(path1 == path2, shortcut == Listed{});
    EXPECT_TRUE(shortcut == CompareWith(path1, path2, true));
  }
}

// The shortcut's class test agrees with the kind each entity was filed under.
TEST(CompareEntityPairTest, EveryFiledEntityPassesTheClassTestOfItsKind) {
  compare::testing::RecordingHost host;
  CCompareEngine engine(host);
  // The paths are set by hand and only the reading step is called, so the loop sees the records as
  // they were filed.
  engine.m_strPath1 = compare::testing::PairFixture("kinds.dwg");
  engine.m_strPath2 = compare::testing::PairFixture("a.dwg");
  ASSERT_EQ(1, engine.ReadDrawings());
  std::set<int> kindsSeen;
  for (const EntityTypeBucket& bucket : engine.m_buckets) {
    for (const HandleRecordMap* records : {&bucket.m_records1, &bucket.m_records2}) {
      for (const auto& [handle, record] : *records) {
        SCOPED_TRACE(handle);
        // Tests both directions: a record of a known kind must pass the class test for that kind,
        // and one filed as kKindOther must fail it.
        EXPECT_EQ(record.m_nType != kKindOther, IsOfKind(record.m_pEntity, record.m_nType));
        kindsSeen.insert(record.m_nType);
      }
    }
  }
  // As many different kinds must turn up as there are buckets; otherwise a kind absent from both
  // drawings would go unchecked without notice.
  EXPECT_EQ(static_cast<size_t>(kBucketCount), kindsSeen.size());
  engine.Reset();
}
