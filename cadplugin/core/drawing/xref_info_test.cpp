// The platform reference table's stored form and its writers.
#include "cadplugin/core/drawing/xref_info.h"

#include <gtest/gtest.h>

#include "cadplugin/core/drawing/cad_work_operate.h"
#include "cadplugin/core/drawing/view_text.h"
#include "platform/cad/dxf/default_drawing.h"

namespace cad = platform::cad;
namespace dxf = platform::cad::dxf;

namespace {

// Covers both ends of the 16-bit range, 32767 and -32768, which stay group 70, and 40000, which
// does not fit.
TEST(XrefInfoTest, ValuesBeyondSixteenBitsAreWrittenAsGroup90AndReadBack) {
  CXrefInfo info;
  info.Append(40000, -5, 1, "A");
  info.Append(32767, -32768, 0, "B");
  const std::vector<dxf::Tag> chain = XrefInfoToChain(info);
  ASSERT_EQ(chain.size(), 8u);
  EXPECT_EQ(chain[0], (dxf::Tag{90, "40000"}));
  EXPECT_EQ(chain[1], (dxf::Tag{70, "-5"}));
  // Tags 4 and 5 are the id and version of the second entry, as each entry takes four tags.
  EXPECT_EQ(chain[4], (dxf::Tag{70, "32767"}));
  EXPECT_EQ(chain[5], (dxf::Tag{70, "-32768"}));
  const CXrefInfo read = XrefInfoFromChain(chain);
  EXPECT_EQ(read.ids, info.ids);
  EXPECT_EQ(read.versions, info.versions);
  EXPECT_EQ(read.flags, info.flags);
  EXPECT_EQ(read.names, info.names);
}

TEST(XrefInfoTest, AChainIsReadUpToItsFirstBrokenEntry) {
  struct Case {
    const char* name;
    std::vector<dxf::Tag> chain;
    size_t entries;
  } cases[] = {
      {"whole", {{70, "1"}, {70, "2"}, {70, "0"}, {1, "A"}}, 1},
      {"a 16-bit value is sign-extended", {{70, "65535"}, {70, "2"}, {70, "0"}, {1, "A"}}, 1},
      {"short tail", {{70, "1"}, {70, "2"}, {70, "0"}, {1, "A"}, {70, "3"}}, 1},
      {"name where a number belongs", {{70, "1"}, {1, "A"}, {70, "0"}, {1, "A"}}, 0},
      {"second entry broken",
       {{70, "1"}, {70, "2"}, {70, "0"}, {1, "A"}, {70, "3"}, {70, "4"}, {40, "0"}, {1, "B"}},
       1},
      {"empty", {}, 0},
  };
  // Only the number of entries is compared here; the value behind the sign-extension case is
  // checked after the loop.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(XrefInfoFromChain(c.chain).size(), c.entries);
  }
  EXPECT_EQ(XrefInfoFromChain({{70, "65535"}, {70, "2"}, {70, "0"}, {1, "A"}}).ids.front(), -1);
}

// Runs the writers one after another on a single drawing, so each expectation depends on the calls
// before it.
TEST(XrefInfoTest, WritersKeepTheTableAsThePlatformReadsIt) {
  auto db = std::make_unique<cad::Database>();
  ASSERT_TRUE(db->read_dxf_text(cad::default_drawing_dxf()).ok());
  CXrefInfo none;
  EXPECT_EQ(ReadXrefInfo(*db, none), 0);
  ASSERT_EQ(AddXrefInfo(*db, "Ref", 7, 1), 1);
  ASSERT_EQ(AddXrefInfo(*db, "REF", 8, 1), 1) << "another letter case is another entry";
  // Updates the first entry in place: id 7, version 1 becomes id 9, version 2, and no third entry
  // appears.
  ASSERT_EQ(AddXrefInfo(*db, "Ref", 9, 2), 1);
  CXrefInfo nested;
  // This name is already in the table, so the merge has to drop id 100 and keep 9.
  nested.Append(100, 5, 0, "Ref");
  nested.Append(101, 6, 0, "Inner");
  ASSERT_EQ(MergeXrefInfo(*db, nested, "Outer", 50, 1), 1);
  ASSERT_EQ(MarkXrefInfo(*db, 8, 1), 1);
  CXrefInfo read;
  ASSERT_EQ(ReadXrefInfo(*db, read), 1);
  // "Outer" stands before "Inner" because the merge adds the named reference first and the nested
  // ones after it.
  EXPECT_EQ(read.names, (std::vector<std::string>{"Ref", "REF", "Outer", "Inner"}));
  EXPECT_EQ(read.ids, (std::vector<std::int32_t>{9, 8, 50, 101}));
  EXPECT_EQ(read.flags, (std::vector<std::int32_t>{0, 1, 0, 0}));

  std::map<std::int32_t, std::int32_t> flagged;
  ASSERT_EQ(ResetXrefInfoFlags(*db, flagged), 1);
  // Only id 8 was marked, so it alone is reported.
  EXPECT_EQ(flagged, (std::map<std::int32_t, std::int32_t>{{8, 1}}));
  // No block of these names exists: synchronising empties the table but keeps it.
  CXrefInfo synced;
  ASSERT_EQ(SyncXrefInfo(*db, synced), 1);
  EXPECT_EQ(synced.size(), 0u);
  CXrefInfo after;
  // The 1 tells an empty table from a missing one, which gave 0 at the start.
  EXPECT_EQ(ReadXrefInfo(*db, after), 1);
  EXPECT_EQ(after.size(), 0u);
}

TEST(WorkOperateTextTest, NumeralsOrderAsTheirDigitsAndViewTextsNeedFiveFields) {
  EXPECT_EQ(CompareCnNumberedNames("图二", "图十"), -1);
  // Equal because the numerals are replaced one by one: 十 gives 10 and 一 gives 1, together 1001
  // and not eleven.
  EXPECT_EQ(CompareCnNumberedNames("图十一", "图1001"), 0);
  EXPECT_EQ(CompareCnNumberedNames("b", "a"), 1);
  std::string text = "图名";
  // The line break goes between characters, so the single character below stays unchanged.
  MakeVerticalText(text);
  EXPECT_EQ(text, "图\r\n名");
  std::string one = "图";
  MakeVerticalText(one);
  EXPECT_EQ(one, "图");

  const std::optional<CViewText> view = ParseViewText("Layout1,0,0,420,297");
  ASSERT_TRUE(view);
  EXPECT_EQ(view->layout, "Layout1");
  EXPECT_DOUBLE_EQ(view->x2, 420);
  // An empty layout field stands for "Model".
  EXPECT_EQ(ParseViewText(",1,2,3,4")->layout, "Model");
  // Four fields are too few and six too many.
  EXPECT_FALSE(ParseViewText("L,0,0,420"));
  EXPECT_FALSE(ParseViewText("L,0,0,420,297,1"));
}

}  // namespace
