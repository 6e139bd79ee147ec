// What a run changes in a drawing the user had open, taken back: the drawing reads as it
// did before the run, with the user's own unsaved change.
#include "cadplugin/tools/batch_plot/run/user_drawing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cadplugin/core/drawing/cad_database.h"
#include "cadplugin/core/drawing/view_text.h"
#include "cadplugin/core/testing/core_test_fixture.h"
#include "platform/cad/entities/block_reference.h"
#include "platform/cad/host/documents.h"
#include "platform/cad/host/layouts.h"
#include "platform/cad/host/selection.h"
#include "platform/cad/test_support.h"

namespace {

namespace cad = platform::cad;

// The drawing as DXF without its handle seed, which keeps counting.
std::string WithoutHandleSeed(const cad::Database& db) {
  std::string text = db.to_dxf_text();
  const size_t at = text.find("$HANDSEED");
  if (at != std::string::npos) {
    size_t end = at;
    for (int lines = 0; lines < 3 && end != std::string::npos; ++lines)
      end = text.find('\n', end + 1);
    text.erase(at, end - at);
  }
  return text;
}

using UserDrawingTest = acorel::testing::CoreHostFixture;

TEST_F(UserDrawingTest, TheRunsChangesAreTakenBackAndTheUsersKept) {
  const std::filesystem::path drawing = work_ / "own.dwg";
  ASSERT_EQ(
      cad::testing::run_command(cad::testing::python() +
                                "'" ATELION_SOURCE_DIR
                                "/cadplugin/tools/batch_plot/testdata/make_search_drawing.py' '" +
                                drawing.string() + "'")
          .exit_code,
      0);
  platform::Result<cad::Document*> opened = host_->documents().open(drawing);
  ASSERT_TRUE(opened.ok());
  cad::Document& document = *opened.value();
  cad::Database& db = document.database();
  // The user's own change, not saved.
  ASSERT_TRUE(AddLine(*host_, {5000, 5000, 0}, {5100, 5100, 0}));
  document.set_modified(true);
  const std::string before = WithoutHandleSeed(db);
  const cad::ViewState view = document.view();

  CUserDrawingState state(*host_, document);
  // What a run does: a frame erased with its attributes, a stamp on a new layer, a layer
  // switched off, the line type scale, another layout and a zoom.
  const cad::ObjectId frame =
      cad::select_entities(db, cad::SelectMode::kAll, {}, {{0, "INSERT"}}).front();
  ASSERT_TRUE(db.erase(frame).ok());
  ASSERT_FALSE(GetOrCreateLayer(*host_, "VEVuzAdurozEreZizud", 0).is_null());
  ASSERT_TRUE(AddLine(*host_, {0, 0, 0}, {10, 10, 0}));
  SetLayerOn(db, "0", false);
  ASSERT_TRUE(host_->set_variable("LTSCALE", "3"));
  ASSERT_TRUE(host_->layouts().set_current_layout(document, "Layout1").ok());
  ZoomToWindow(*host_, 0, 0, 10, 10);
  document.set_modified(false);

  state.Restore();
  EXPECT_EQ(WithoutHandleSeed(db), before);
  EXPECT_EQ(db.layer("VEVuzAdurozEreZizud"), nullptr);
  EXPECT_EQ(host_->layouts().current_layout(document), "Model");
  EXPECT_EQ(document.view().center.x, view.center.x);
  EXPECT_EQ(document.view().height, view.height);
  EXPECT_TRUE(document.is_modified());
}

}  // namespace
