// Sign blocks and filled title frames on an in-process host.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "cadplugin/core/drawing/cad_work_operate.h"
#include "cadplugin/core/testing/core_test_fixture.h"
#include "platform/cad/db/symbol_tables.h"
#include "platform/cad/entities/block_reference.h"
#include "platform/cad/entities/text_entities.h"
#include "platform/cad/host/documents.h"
#include "platform/cad/test_support.h"

namespace cad = platform::cad;

namespace {

// Inserts title frames and sign blocks through CCADWorkOperate and reads back what they left in
// model space; the pure placement arithmetic is checked without a host. A Python script writes the
// source drawings into a temporary folder that the whole suite shares, so cases must leave those
// files unchanged. SetUp then gives each case a new document and points db_ at its database. The
// lookup helpers go through db_, so a case that opens a further document has to move db_ along.
class SignBlockTest : public acorel::testing::CoreHostFixture {
 protected:
  // The drawings are made once for all cases: ezdxf takes a while to start.
  static void SetUpTestSuite() {
    parts_ = new cad::testing::TempFolder();
    const cad::testing::ScriptRun made = cad::testing::run_python_script(
        ATELION_SOURCE_DIR "/cadplugin/core/drawing/testdata/make_frame_parts.py",
        {parts_->path().string()});
    made_ = made.exit_code == 0;
    // The outcome is also kept in made_, so that SetUp can stop a case at once instead of letting
    // it open drawings that were not made.
    ASSERT_TRUE(made_) << made.output;
  }
  static void TearDownTestSuite() {
    delete parts_;
    parts_ = nullptr;
  }
  void SetUp() override {
    CoreHostFixture::SetUp();
    ASSERT_TRUE(made_);
    ASSERT_TRUE(host_->documents().new_document().ok());
    // Borrowed from the current document, which the host owns.
    db_ = &host_->documents().current()->database();
  }

  // Walks the live entities, so a frame or sign block that has been erased no longer counts.
  std::vector<cad::Entity*> ModelEntities() const {
    std::vector<cad::Entity*> found;
    for (cad::ObjectId id : db_->model_space()->live_entities())
      found.push_back(db_->object_as<cad::Entity>(id));
    return found;
  }
  // Entities of other kinds fail the cast and are skipped; the block name is compared with its
  // case.
  std::vector<cad::BlockReference*> References(const std::string& block) const {
    std::vector<cad::BlockReference*> found;
    for (cad::Entity* entity : ModelEntities()) {
      auto* reference = dynamic_cast<cad::BlockReference*>(entity);
      if (reference != nullptr && reference->block_name() == block)
        found.push_back(reference);
    }
    return found;
  }
  // Keyed by the tag as stored, case included. If a reference carried the same tag twice, the
  // later text would win.
  static std::map<std::string, std::string> Attributes(const cad::BlockReference& reference) {
    std::map<std::string, std::string> texts;
    for (cad::Attribute* attribute : reference.attributes())
      texts[attribute->tag()] = attribute->text_string();
    return texts;
  }
  static std::string Path(const char* name) { return (parts_->path() / name).string(); }

  static inline cad::testing::TempFolder* parts_ = nullptr;
  static inline bool made_ = false;
  cad::Database* db_ = nullptr;
};

// Exploding replaces the frame's reference by its parts, which leaves the title block as a
// reference of its own in model space. The tags differ in case, {PAGENUM} against {pagemax}, and
// both are filled, while NOTE, which is no page field, keeps its text.
TEST_F(SignBlockTest, AnExplodedFrameGetsItsPageFieldsWhateverTheTagCase) {
  CCADWorkOperate operate(*module_);
  ASSERT_EQ(operate.InsertDwgFillFrame(Path("frame.dxf"), "FRAME", {1000, 0, 0}, 0, 1, 1, "总图",
                                       "第一册", "3", "12"),
            1);
  EXPECT_TRUE(References("FRAME").empty()) << "the frame is exploded";
  ASSERT_EQ(References("SYN_TK_A3").size(), 1u);
  const std::map<std::string, std::string> expected = {{"{PAGENUM}", "3"},
                                                       {"{pagemax}", "12"},
                                                       {"{DR_FC}", "第一册"},
                                                       {"{DRAWNAME}", "总图"},
                                                       {"NOTE", "keep"}};
  EXPECT_EQ(Attributes(*References("SYN_TK_A3")[0]), expected);
  // The frame went in at x 1000 with scale 1 and no turn, so the remaining 240 is the title
  // block's place inside the frame.
  EXPECT_EQ(References("SYN_TK_A3")[0]->position().x, 1240) << "placed with the frame";
  ASSERT_EQ(References("PLAIN").size(), 1u);
  // PLAIN carries the same {PAGENUM} tag but keeps "0": the block decides whether fields are
  // filled, not the tag alone.
  EXPECT_EQ(Attributes(*References("PLAIN")[0]).at("{PAGENUM}"), "0") << "not a title block";
}

// An empty page count leaves every field as it was, the volume and drawing name included. An empty
// drawing name holds back just its own field, which keeps "old" while the pages and the volume are
// written. Without exploding, the frame stays one reference.
TEST_F(SignBlockTest, FramesThatFillNothing) {
  struct Case {
    const char* what;
    int explode;
    const char* drawName;
    const char* pageNum;
    const char* pageCount;
    size_t frames;  // references of the frame block left
    std::map<std::string, std::string> title;
  } cases[] = {
      {"no page count",
       1,
       "总图",
       "3",
       "",
       0,
       {{"{PAGENUM}", "0"},
        {"{pagemax}", "0"},
        {"{DR_FC}", "v0"},
        {"{DRAWNAME}", "old"},
        {"NOTE", "keep"}}},
      {"no drawing name",
       1,
       "",
       "3",
       "12",
       0,
       {{"{PAGENUM}", "3"},
        {"{pagemax}", "12"},
        {"{DR_FC}", "卷"},
        {"{DRAWNAME}", "old"},
        {"NOTE", "keep"}}},
      {"not exploded", 0, "总图", "3", "12", 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A document of its own for each case, so that frames from the case before are not counted;
    // db_ has to follow it.
    ASSERT_TRUE(host_->documents().new_document().ok());
    db_ = &host_->documents().current()->database();
    CCADWorkOperate operate(*module_);
    ASSERT_EQ(operate.InsertDwgFillFrame(Path("frame.dxf"), "FRAME", {}, 0, 1, c.explode,
                                         c.drawName, "卷", c.pageNum, c.pageCount),
              1);
    EXPECT_EQ(References("FRAME").size(), c.frames);
    // An unexploded frame keeps its title block inside the block definition, where References does
    // not look.
    if (c.frames == 0) {
      // at(0) throws when no title block was found, which fails the case instead of reading past
      // the end.
      EXPECT_EQ(Attributes(*References("SYN_TK_A3").at(0)), c.title);
    }
  }
}

// The return value is 0, the reason goes to the command line, and no half-placed frame stays
// behind.
TEST_F(SignBlockTest, AnUnreadableFrameIsToldAndLeavesNothing) {
  CCADWorkOperate operate(*module_);
  EXPECT_EQ(operate.InsertDwgFillFrame(Path("missing.dxf"), "FRAME", {}, 0, 1, 1, "", "", "1", "2"),
            0);
  EXPECT_NE(host_->transcript().find("\n打开文件错误，请检查文件是否存在或被损坏.\n"),
            std::string::npos);
  EXPECT_TRUE(ModelEntities().empty());
}

// The wanted height is 100 times 10, that is 1000. The scale comes out as 200, so the block itself
// is 5 high.
TEST_F(SignBlockTest, ASignBlockIsSizedToTheFactorTimesTheHeightOnTheSignLayer) {
  CCADWorkOperate operate(*module_);
  EXPECT_EQ(operate.FindSignBlock("SEAL"), -1);
  EXPECT_EQ(operate.EraseSignBlocks(), 0);
  cad::Point3d at{0, 0, 0};
  std::string message;
  ASSERT_TRUE(operate.InsertSignBlock(Path("sign.dxf"), "SEAL", at, {500, 300, 0}, 0, 100, 10, 0, 0,
                                      1, message));
  const std::vector<cad::BlockReference*> seals = References("SEAL");
  ASSERT_EQ(seals.size(), 1u);
  EXPECT_EQ(seals[0]->scale_factors().x, 200);
  EXPECT_EQ(seals[0]->layer(), "VEVuzAdurozEreZizud");
  EXPECT_EQ(seals[0]->color().color_index(), 0) << "by block";
  const std::optional<cad::Extents3d> box = seals[0]->geom_extents();
  ASSERT_TRUE(box.has_value());
  EXPECT_NEAR(box->max_point.y - box->min_point.y, 1000, 1e-6);
  // The position is also an output: it starts at the origin and comes back as (-1500, -200). That
  // is the anchor (500, 300) less half the scaled width of 4000 and half the height of 1000.
  EXPECT_NEAR(at.x, 500 - 2000, 1e-9) << "centred on the anchor, given back";
  EXPECT_NEAR(at.y, 300 - 500, 1e-9);
  ASSERT_NE(db_->layer("VEVuzAdurozEreZizud"), nullptr);
  EXPECT_EQ(operate.FindSignBlock("SEAL"), 1);
  EXPECT_EQ(operate.FindSignBlock("seal"), -1) << "names compare exactly";
  // A reference of the block elsewhere is no sign block.
  ASSERT_TRUE(operate.InsertSignBlock(Path("sign.dxf"), "STAMP", {0, 0, 0}, 0, 1));
  // The result is 0 here, with blocks to erase, just as it was above with none, so it does not
  // count what was erased.
  EXPECT_EQ(operate.EraseSignBlocks(), 0);
  EXPECT_TRUE(References("SEAL").empty());
  EXPECT_TRUE(References("STAMP").empty());
  EXPECT_EQ(operate.FindSignBlock("SEAL"), -1);
}

// The scale is derived from the block's height, so a block without height cannot be sized. The
// three ways of inserting refuse it alike, before the position is written.
TEST_F(SignBlockTest, ABlockWithoutHeightOrFileFailsAndLeavesNoReference) {
  CCADWorkOperate operate(*module_);
  cad::Point3d at{7, 8, 0};
  std::string message;
  EXPECT_FALSE(
      operate.InsertSignBlock(Path("flat.dxf"), "FLAT", at, {}, 0, 1, 10, 0, 0, 1, message));
  EXPECT_FALSE(operate.InsertSignBlockInRow(Path("flat.dxf"), "FLAT", at, {}, 0, 1, 2, 10, 1, 0));
  EXPECT_FALSE(
      operate.InsertSignBlockAboveOrBelow(Path("flat.dxf"), "FLAT", at, {}, 0, 1, 1, 10, 1, 0));
  EXPECT_EQ(at.x, 7) << "the position is not touched";
  EXPECT_TRUE(ModelEntities().empty());
  EXPECT_FALSE(
      operate.InsertSignBlock(Path("none.dxf"), "NONE", at, {}, 0, 1, 10, 0, 0, 1, message));
  const std::string expected =
      "\n文件[" + Path("none.dxf") + "]打开错误，请检查文件是否存在或被损坏.\n";
  // The same text is handed to the caller and printed, so a caller that prints the message too
  // would show it twice.
  EXPECT_EQ(message, expected);
  EXPECT_NE(host_->transcript().find(expected), std::string::npos);
}

// Here w and h are sizes already scaled, while k multiplies offsets. Mode 0 gives 10 + 2*3 = 16
// and 20 + 2*4 = 28. Mode 1 starts from q less half the size: 100 - 20 + 6 = 86 and 200 - 5 + 8 =
// 203. A quarter turn rotates the half size but not the offsets: 100 + 5 + 6 = 111 and 200 - 20 +
// 8 = 188. Column 1 is 100 - 40 - 6 = 54, with the gap of 6 unscaled.
TEST(SignPlacement, Formulas) {
  const cad::Point3d p{10, 20, 0};
  const cad::Point3d q{100, 200, 0};
  const double k = 2, w = 40, h = 10;
  struct Case {
    const char* what;
    cad::Point3d got;
    double x, y;
  } cases[] = {
      {"mode 0 moves by the offsets", PlaceSignAgainst(p, q, 0, k, w, h, 3, 4, 0), 16, 28},
      {"mode 1 unturned", PlaceSignAgainst(p, q, 0, k, w, h, 3, 4, 1), 86, 203},
      {"mode 1 quarter turn", PlaceSignAgainst(p, q, 1.5707963, k, w, h, 3, 4, 1), 111, 188},
      {"mode 1 half turn", PlaceSignAgainst(p, q, 3.1415926, k, w, h, 3, 4, 1), 126, 213},
      {"mode 1 three quarters", PlaceSignAgainst(p, q, 4.712389, k, w, h, 3, 4, 1), 101, 228},
      {"other modes keep p", PlaceSignAgainst(p, q, 0, k, w, h, 3, 4, 5), 10, 20},
      {"column 1 left of q", PlaceSignInRow(p, q, k, w, 1, 6, 5), 54, 30},
      {"column 2 right of q", PlaceSignInRow(p, q, k, w, 2, 6, 5), 106, 30},
      {"column 3 one width on", PlaceSignInRow(p, q, k, w, 3, 6, 5), 146, 30},
      {"above", PlaceSignAboveOrBelow(p, q, k, h, 1, 6, 3), 16, 206},
      {"below", PlaceSignAboveOrBelow(p, q, k, h, 2, 6, 3), 16, 184},
      {"neither", PlaceSignAboveOrBelow(p, q, k, h, 0, 6, 3), 10, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Tighter than the rounded angles would allow through sine and cosine: 1.5707963 is about
    // 2.7e-8 short of a quarter turn, which over 20 units is some 5e-7. Quarter turns must
    // therefore come out exact.
    EXPECT_NEAR(c.got.x, c.x, 1e-9);
    EXPECT_NEAR(c.got.y, c.y, 1e-9);
  }
}

}  // namespace
