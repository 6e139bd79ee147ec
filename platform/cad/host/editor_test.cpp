/*
 * Feeds typed text to the editor's prompts and checks the status, the value and the entities each
 * one gives back. A test queues its script with type(), and the editor's input callback hands over
 * the whole of it at once, so one string can answer several prompts in turn. The order of the
 * calls must therefore follow the order of the script. Selections and picks come back as object
 * ids, which are compared as handles against those the test drawing was made with.
 */
#include "platform/cad/host/editor.h"

#include <gtest/gtest.h>

#include "platform/cad/host/documents.h"
#include "platform/cad/host/host_test_support.h"
#include "platform/cad/host/reactors.h"

namespace platform::cad {
namespace {

// An editor over one drawing; `input` is what the user typed.
class EditorTest : public ::testing::Test {
 protected:
  // The count is asserted because the tests index handles_ by position, up to 4.
  void SetUp() override {
    handles_ = testing::make_drawing(desktop_.folder() / "a.dxf");
    ASSERT_EQ(handles_.size(), 5u);
    ASSERT_TRUE(documents_.open(desktop_.folder() / "a.dxf").ok());
  }
  void type(const std::string& text) { input_ += text; }
  // Keeps the order of the ids, so comparisons also check selection order. The ids are looked up
  // in the current document, which must be the one they came from.
  std::vector<std::string> handles_of(const std::vector<ObjectId>& ids) {
    std::vector<std::string> out;
    for (ObjectId id : ids)
      out.push_back(documents_.current()->database().object(id)->handle().text());
    return out;
  }

  // Declaration order matters from here: documents_ is built on reactors_, and editor_ on
  // documents_, with callbacks that use input_ and printed_. Members are destroyed in reverse, so
  // the editor goes before what it refers to.
  win::testing::TestDesktop desktop_;
  ReactorList reactors_;
  DocumentManager documents_{reactors_, 0};
  std::string input_;
  std::string printed_;
  Editor editor_{documents_,
                 [this](std::string& buffer) {
                   // False says that no input is left; a waiting prompt then answers kRtCancel, as
                   // the empty case in PointAnswers shows.
                   if (input_.empty())
                     return false;
                   buffer += input_;
                   input_.clear();
                   return true;
                 },
                 [this](std::string_view text) { printed_ += text; }};
  std::vector<std::string> handles_;
};

TEST_F(EditorTest, PointAnswers) {
  // A space ends a point just as Enter does, and a missing z becomes 0.
  const struct {
    const char* typed;
    int status;
    Point3d point;
  } cases[] = {
      {"1.5,-2\n", kRtNorm, {1.5, -2, 0}},
      {"1,2,3 ", kRtNorm, {1, 2, 3}},
      {"@1,1\n", kRtNorm, {11, 21, 0}},  // relative to the base 10,20
      {"\n", kRtNone, {}},
      {"\x03", kRtCancel, {}},
      {"", kRtCancel, {}},  // no input left
      {"abc\n", kRtError, {}},
      {"1,2,3,4\n", kRtError, {}},
  };
  const Point3d base{10, 20, 0};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    input_.clear();
    // Text already handed over is no longer in input_, so the document's own buffer is emptied
    // too; otherwise leftovers of one case could answer the next.
    documents_.current()->pending_input().clear();
    type(c.typed);
    Point3d got;
    EXPECT_EQ(editor_.get_point(&base, "Point: ", &got), c.status);
    if (c.status == kRtNorm) {
      EXPECT_EQ(got, c.point);
    }
  }
}

TEST_F(EditorTest, StringsKeywordsAndReals) {
  // With true the answer runs to the end of the line, spaces included; with false a space ends it,
  // so "next one " answers two prompts.
  type("two words\nnext one \x03");
  std::string text;
  EXPECT_EQ(editor_.get_string(true, "Text: ", &text), kRtNorm);
  EXPECT_EQ(text, "two words");
  EXPECT_EQ(editor_.get_string(false, "Word: ", &text), kRtNorm);
  EXPECT_EQ(text, "next");
  EXPECT_EQ(editor_.get_string(false, "Word: ", &text), kRtNorm);
  EXPECT_EQ(text, "one");
  EXPECT_EQ(editor_.get_string(false, "Word: ", &text), kRtCancel);
  EXPECT_TRUE(editor_.cancelled());

  // One answer per prompt below: "o" is short for Overlay, "x" matches no keyword, the empty line
  // meets kInitNoNull, 2.5 is read, and "five" is no number.
  type("o\nx\n\n2.5\nfive\n");
  editor_.init_get(0, "Attach Overlay");
  EXPECT_EQ(editor_.get_keyword("[Attach/Overlay]: ", &text), kRtNorm);
  EXPECT_EQ(text, "Overlay");
  editor_.init_get(0, "Attach Overlay");
  EXPECT_EQ(editor_.get_keyword("[Attach/Overlay]: ", &text), kRtError);
  editor_.init_get(kInitNoNull, "");
  double real = 0;
  EXPECT_EQ(editor_.get_real("Scale: ", &real), kRtError);  // Enter not allowed
  EXPECT_EQ(editor_.get_real("Scale: ", &real), kRtNorm);
  EXPECT_EQ(real, 2.5);
  EXPECT_EQ(editor_.get_real("Scale: ", &real), kRtError);

  // A keyword at a point prompt.
  type("A\n");
  editor_.init_get(0, "Attach Overlay");
  Point3d p;
  EXPECT_EQ(editor_.get_point(nullptr, "Point or [Attach/Overlay]: ", &p), kRtKeyword);
  // The point prompt reports only that a keyword came; its full spelling is fetched with
  // get_input().
  EXPECT_EQ(editor_.get_input(), "Attach");
}

TEST_F(EditorTest, SelectionsByModeFilterAndScriptedPicks) {
  // handles_: line 1-4, line 20-30, circle 5,5 r1 (GEO), text 2,8 (TXT), mtext 40,40 (TXT)
  std::vector<ObjectId> ids;
  EXPECT_EQ(editor_.select("X", "", {}, {}, &ids), kRtNorm);
  EXPECT_EQ(handles_of(ids), handles_);

  // The types between the -4 marks are alternatives, and the layer must match as well. "txt" finds
  // layer TXT, so case does not count.
  const Filter texts = {{-4, "<OR"}, {0, "TEXT"}, {0, "MTEXT"}, {-4, "OR>"}, {8, "txt"}};
  EXPECT_EQ(editor_.select("X", "", {}, texts, &ids), kRtNorm);
  EXPECT_EQ(handles_of(ids), (std::vector<std::string>{handles_[3], handles_[4]}));
  // Both lines pass the type list but not the layer pattern, which leaves the circle.
  EXPECT_EQ(editor_.select("X", "", {}, {{0, "LINE,CIRCLE"}, {8, "G*"}}, &ids), kRtNorm);
  EXPECT_EQ(handles_of(ids), (std::vector<std::string>{handles_[2]}));
  // A filter that nothing passes gives kRtError, not kRtNorm with an empty list.
  EXPECT_EQ(editor_.select("X", "", {}, {{0, "HATCH"}}, &ids), kRtError);

  // Window holds wholly, crossing touches; the circle's box reaches 4,4.
  EXPECT_EQ(editor_.select("W", "", {{0, 0, 0}, {4.5, 4.5, 0}}, {}, &ids), kRtNorm);
  EXPECT_EQ(handles_of(ids), (std::vector<std::string>{handles_[0]}));
  EXPECT_EQ(editor_.select("C", "", {{4.5, 4.5, 0}, {0, 0, 0}}, {}, &ids), kRtNorm);
  EXPECT_EQ(handles_of(ids), (std::vector<std::string>{handles_[0], handles_[2]}));
  // The polygon covers x from 25 to 35, so it cuts the second line without holding it whole.
  EXPECT_EQ(editor_.select("CP", "", {{25, 0, 0}, {35, 0, 0}, {35, 50, 0}, {25, 50, 0}}, {}, &ids),
            kRtNorm);
  EXPECT_EQ(handles_of(ids), (std::vector<std::string>{handles_[1]}));

  // Typed: a window, a pick by handle and one by point, then Enter.
  type("W\n0,0\n4.5,4.5\n#" + handles_[4] + "\n25,25\n\n");
  EXPECT_EQ(editor_.select("", "", {}, {}, &ids), kRtNorm);
  // Entities are listed in the order they were picked, not in drawing order.
  EXPECT_EQ(handles_of(ids), (std::vector<std::string>{handles_[0], handles_[4], handles_[1]}));
  // ":$" with a filter keeps only what passes; Esc selects nothing.
  type("ALL\n\n");
  EXPECT_EQ(editor_.select(":$", "Pick text: ", {}, {{0, "TEXT"}}, &ids), kRtNorm);
  EXPECT_EQ(handles_of(ids), (std::vector<std::string>{handles_[3]}));
  EXPECT_NE(printed_.find("Pick text: "), std::string::npos);
  // ALL has already gathered entities when Esc comes; the cancel drops them.
  type("ALL\n\x03");
  EXPECT_EQ(editor_.select("", "", {}, {}, &ids), kRtCancel);
  EXPECT_TRUE(ids.empty());

  // acedEntSel by point and by handle; nothing there is an error.
  ObjectId picked;
  Point3d at;
  // The circle's edge is at 6,5, so 5.9,5 misses it by 0.1 and still picks it.
  type("5.9,5\n#" + handles_[1] + "\n100,100\n");
  EXPECT_EQ(editor_.entity_select("Select object: ", &picked, &at), kRtNorm);
  EXPECT_EQ(handles_of({picked}), (std::vector<std::string>{handles_[2]}));
  EXPECT_EQ(editor_.entity_select("Select object: ", &picked, &at), kRtNorm);
  EXPECT_EQ(handles_of({picked}), (std::vector<std::string>{handles_[1]}));
  EXPECT_EQ(editor_.entity_select("Select object: ", &picked, &at), kRtError);
}

TEST_F(EditorTest, WithoutADocumentASelectionIsRefusedNotEmpty) {
  std::vector<ObjectId> ids;
  type("\n");  // an empty answer: nothing selected
  EXPECT_EQ(editor_.select(":$", "Pick text: ", {}, {{0, "TEXT"}}, &ids), kRtError);
  // From here the answer is kRtReject in each mode, which tells a missing document from the
  // kRtError of an empty selection above.
  documents_.close_all();
  for (const char* mode : {"", ":$", "X", "W"}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(editor_.select(mode, "", {{0, 0, 0}, {1, 1, 0}}, {}, &ids), kRtReject);
  }
}

}  // namespace
}  // namespace platform::cad

namespace platform::cad {
namespace {

TEST_F(EditorTest, NestedPicksReachTheInnermostEntityThroughItsReferences) {
  const auto nested = desktop_.folder() / "nested.dxf";
  testing::CommandRun made = testing::run_command(
      testing::python() + "'" ATELION_SOURCE_DIR "/platform/cad/host/testdata/make_nested.py' '" +
      nested.string() + "'");
  ASSERT_EQ(made.exit_code, 0) << made.output;
  std::vector<std::string> h;  // outer insert, inner insert, circle, line
  for (size_t at = 0; at < made.output.size();) {
    const size_t end = made.output.find('\n', at);
    h.push_back(made.output.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(h.size(), 4u);
  // The opened drawing becomes the current one, so db and the picks below refer to it, not to
  // a.dxf.
  ASSERT_TRUE(documents_.open(nested).ok());
  const Database& db = documents_.current()->database();
  auto handle = [&](ObjectId id) { return db.object(id)->handle().text(); };

  // Containers run from the innermost reference outwards. A pick by handle names the outer insert
  // itself, so it has none.
  const struct {
    std::string typed;
    int status;
    std::string entity;
    std::vector<std::string> containers;
  } cases[] = {
      // The circle of INNER at 10,0 in OUTER, placed at 100,100 scaled 2 and turned 90°.
      {"100,121\n", kRtNorm, h[2], {h[1], h[0]}},
      {"100,101\n", kRtNorm, h[3], {h[0]}},
      {"#" + h[0] + "\n", kRtNorm, h[0], {}},
      {"50,50\n", kRtError, "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    type(c.typed);
    NestedPick pick;
    ASSERT_EQ(editor_.nested_entity_select("Select object: ", &pick, nullptr), c.status);
    if (c.status != kRtNorm)
      continue;
    EXPECT_EQ(handle(pick.entity), c.entity);
    std::vector<std::string> containers;
    for (ObjectId id : pick.containers)
      containers.push_back(handle(id));
    EXPECT_EQ(containers, c.containers);
  }
  // The circle's centre, taken through both references, lies where it shows.
  type("100,121\n");
  NestedPick pick;
  ASSERT_EQ(editor_.nested_entity_select("Select object: ", &pick, nullptr), kRtNorm);
  // The circle's centre is its block's origin: INNER puts it at 10,0, scale 2 makes that 20,0, the
  // quarter turn 0,20, and the placement 100,120.
  const Point3d centre = pick.to_world({0, 0, 0});
  EXPECT_NEAR(centre.x, 100, 1e-9);
  EXPECT_NEAR(centre.y, 120, 1e-9);
}

}  // namespace
}  // namespace platform::cad
