// The reference command and its dialog on an in-process host, the dialog answered by a
// scripted user.
#include "cadplugin/commands/ref_command.h"

#include <gtest/gtest.h>

#include <map>

#include "cadplugin/commands/dlg_ref_layer.h"
#include "cadplugin/core/base/plugin_folders.h"
#include "cadplugin/core/drawing/cad_work_operate.h"
#include "cadplugin/core/drawing/xref_info.h"
#include "cadplugin/core/palette/client_notices.h"
#include "cadplugin/core/testing/core_test_fixture.h"
#include "common/handoff/codes.h"
#include "platform/cad/db/symbol_tables.h"
#include "platform/cad/host/documents.h"
#include "platform/cad/test_support.h"
#include "platform/profile/profile.h"
#include "platform/ui/dialogs/input.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/ui/windows/render.h"
#include "platform/win/messages.h"
#include "platform/win/windows.h"

namespace cad = platform::cad;
namespace ui = platform::ui;
namespace win = platform::win;

namespace {

// plan.dxf with the layers 0, Defpoints (ezdxf makes both), PLAN (colour 2) and HIDE
// (colour 6).
constexpr const char* kMakeReference = R"(
import sys, ezdxf
doc = ezdxf.new("R2004")
doc.layers.add("PLAN", color=2)
doc.layers.add("HIDE", color=6)
doc.modelspace().add_line((0, 0), (10, 10), dxfattribs={"layer": "PLAN"})
doc.modelspace().add_line((0, 0), (10, 0), dxfattribs={"layer": "HIDE"})
doc.saveas(sys.argv[1])
)";

using Rows = std::vector<std::string>;

// Gives each test an open host.dxf and a separate plan.dxf to attach. Dialogs are answered by
// handlers registered on user_, which run while the command is still inside do_modal, so a handler
// has to be registered before the command is called.
class RefCommandTest : public acorel::testing::CoreHostFixture {
 protected:
  void SetUp() override {
    CoreHostFixture::SetUp();
    reference_ = work_ / "plan.dxf";
    const cad::testing::ScriptRun made =
        cad::testing::run_python_code(kMakeReference, {reference_.string()});
    // Stops here with the script's output, because without plan.dxf there is nothing to attach.
    ASSERT_EQ(made.exit_code, 0) << made.output;
    cad::testing::make_drawing(work_ / "host.dxf");
    ASSERT_EQ(OpenOrActivateDwgFile(*module_, (work_ / "host.dxf").string(), 1), 1);
  }
  // Fills the grid at once (its timer's tick) and reads its rows: "x NAME colour".
  static Rows GridRows(ui::Hwnd hwnd) {
    win::send_message(hwnd, win::WM_TIMER, kRefGridTimer, 0);
    auto* dialog = dynamic_cast<CDlgRefLayer*>(ui::Dialog::from_hwnd(hwnd));
    Rows rows;
    for (int r = 0; r < dialog->grid().row_count(); ++r) {
      ui::GridRow* row = dialog->grid().row(r);
      // Column 0 is the check box, 1 the layer name, 2 the colour. A cleared box is written as "-
      // ", as in "- HIDE 6".
      rows.push_back(std::string(row->item(0)->checked() ? "x " : "- ") + row->item(1)->text() +
                     " " + row->item(2)->text());
    }
    return rows;
  }

  // scoped_ holds the address of user_, so user_ is declared first and is destroyed last.
  ui::ScriptedUser user_;
  ui::ScopedUser scoped_{&user_};
  std::filesystem::path reference_;
};

// No client window answers here, so no relations are read: the layers start checked with their own
// colours and the type stays 0.
TEST_F(RefCommandTest, WithoutASpecialtyEveryLayerIsShownAndTheReferenceAttaches) {
  module_->lastCommand.path = reference_.string();
  module_->lastCommand.nFileId = 21;
  module_->lastCommand.nParam = 4;
  Rows rows;
  // A value the dialog does not use here, so the check below fails if the handler never ran.
  int type = -1;
  user_.on_dialog(IDD_REF_LAYER, [&](const ui::DialogShown& shown) {
    rows = GridRows(shown.hwnd);
    type = dynamic_cast<CDlgRefLayer*>(ui::Dialog::from_hwnd(shown.hwnd))->m_nRefType;
    if (const char* keep = std::getenv("ATELION_UI_PNG_DIR"))
      // A copy for people to look at, made only when asked for; the test stands without it.
      (void)ui::render_window(shown.hwnd).save_png(std::filesystem::path(keep) / "ref_layer.png");
    ui::click_item(shown.hwnd, IDC_REF_ON_SCREEN);  // the point comes from the edits
    ui::click_item(shown.hwnd, IDC_REF_APPLY);
  });
  AttachReferenceDrawing(*module_);
  EXPECT_EQ(type, 0) << "attach";
  // Only the two layers the script added are listed; 0 and Defpoints are left out.
  EXPECT_EQ(rows, (Rows{"x PLAN 2", "x HIDE 6"}));
  cad::Database& db = host_->documents().current()->database();
  // The reference's block takes its name from the file, plan.dxf.
  ASSERT_FALSE(db.block_table()->get_at("plan").is_null());
  CXrefInfo table;
  ASSERT_EQ(ReadXrefInfo(db, table), 1);
  // The file id and the parameter of the last command come back from the drawing's reference table
  // as id and version, one row for the one attach.
  EXPECT_EQ(table.ids, std::vector<std::int32_t>{21});
  EXPECT_EQ(table.versions, std::vector<std::int32_t>{4});
}

// Runs the dialog alone, without the command around it. PLAN's relation "7|1" replaces its own
// colour 2 and checks the row; HIDE's text has no bar, so the row keeps colour 6 and starts
// cleared.
TEST_F(RefCommandTest, ConfiguredLayersStartAsTheyAreSetAndTheOthersHidden) {
  CDlgRefLayer dialog(*host_);
  dialog.m_strRefPath = reference_.string();
  dialog.m_mapLayers = {{"PLAN", "7|1"}, {"HIDE", "no bar"}};
  Rows rows;
  std::map<std::string, std::string> chosen;
  user_.on_dialog(IDD_REF_LAYER, [&](const ui::DialogShown& shown) {
    rows = GridRows(shown.hwnd);
    ui::click_item(shown.hwnd, IDC_REF_APPLY);
  });
  ASSERT_EQ(dialog.do_modal(), ui::IDOK);
  EXPECT_EQ(rows, (Rows{"x PLAN 7", "- HIDE 6"}));
  // Both layers are reported back, the hidden one with "0", which is what lets the command switch
  // it off.
  EXPECT_EQ(dialog.m_mapChosen, (std::map<std::string, std::string>{{"PLAN", "1"}, {"HIDE", "0"}}));
}

// The relation's colour reaches the reference's layer only as an index from 1 to 255; the
// dialog applied at once (before its list came up) still lists and applies the relations.
TEST_F(RefCommandTest, ARelationColoursTheLayerOnlyWithAnIndexFrom1To255) {
  // The client: the drawing is one of specialty 3.
  win::CreateParams params;
  // The window carries the client's class name, so the plugin's specialty request can reach it. It
  // has to exist before the first attach and stay until the last case is done.
  params.class_name = kClientMainFrameClass;
  const win::Hwnd client =
      win::create_window(
          params,
          [](win::Hwnd, win::Uint message, win::WParam wparam, win::LParam) -> win::LResult {
            // Only the specialty request gets 3; other messages are answered with 0.
            return message == WM_PLUGIN_NOTIFY && wparam == PLUGIN_NOTIFY_GET_SPECIALTY ? 3 : 0;
          })
          .value();
  const std::filesystem::path file = GetAppDataFolder() / "TmpRefRelation.ini";
  std::filesystem::create_directories(file.parent_path());
  user_.on_dialog(IDD_REF_LAYER, [&](const ui::DialogShown& shown) {
    ui::click_item(shown.hwnd, IDC_REF_ON_SCREEN);
    ui::click_item(shown.hwnd, IDC_REF_APPLY);
  });
  // Both ends of the range and the values just outside it. A refused colour leaves HIDE at its own
  // 6: "256" is over the range, "0" and "-3" are under it, and an empty text is skipped before it
  // is parsed.
  struct Case {
    const char* colour;
    int expected;  // HIDE is colour 6 in the reference
  } cases[] = {{"7", 7}, {"1", 1}, {"255", 255}, {"0", 6}, {"256", 6}, {"-3", 6}, {"", 6}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("LYCR ") + c.colour);
    // SPID0 equals the client's specialty, so the entry applies, and SpealId equals it too, so the
    // type is 0. Each pass rewrites the same keys, and only LYCR0 differs between passes.
    for (const auto& [key, value] : std::map<std::string, std::string>{{"SpealId", "3"},
                                                                       {"Count", "1"},
                                                                       {"SPID0", "3"},
                                                                       {"LYNM0", "HIDE"},
                                                                       {"LYCR0", c.colour},
                                                                       {"LYSS0", "1"}}) {
      ASSERT_TRUE(platform::profile::write_string(file, "Layers", key, value).ok());
    }
    // A new drawing for each case: in a shared one, plan would already be attached and HIDE could
    // still carry the colour of the case before.
    const std::filesystem::path drawing = work_ / ("colour" + std::to_string(n++) + ".dxf");
    cad::testing::make_drawing(drawing);
    ASSERT_EQ(OpenOrActivateDwgFile(*module_, drawing.string(), 1), 1);
    module_->lastCommand.path = reference_.string();
    AttachReferenceDrawing(*module_);
    cad::Database& db = host_->documents().current()->database();
    // The attached layers are found under the reference's name and a bar; both pointers are
    // checked before they are used.
    auto* hide = db.object_as<cad::LayerTableRecord>(db.layer_table()->get_at("plan|HIDE"));
    auto* plan = db.object_as<cad::LayerTableRecord>(db.layer_table()->get_at("plan|PLAN"));
    ASSERT_NE(hide, nullptr);
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(hide->color().color_index(), c.expected);
    // The state "1" shows the layer whatever becomes of its colour.
    EXPECT_FALSE(hide->is_off());
    EXPECT_TRUE(plan->is_off()) << "a layer no relation names starts hidden";
  }
  (void)win::destroy_window(client);  // clean-up: the checks are done
}

// Entries 0 and 2 both name WALL for specialty 3, so the later "4|0" replaces "7|1". Entry 1
// belongs to specialty 5, and entry 3 has an empty name and is dropped.
TEST_F(RefCommandTest, RelationsOfTheDrawingsSpecialtyAndTheStartingType) {
  const std::filesystem::path file = GetAppDataFolder() / "TmpRefRelation.ini";
  std::filesystem::create_directories(file.parent_path());
  const std::map<std::string, std::string> keys = {
      {"SpealId", "3"}, {"Count", "4"}, {"SPID0", "3"}, {"LYNM0", "WALL"},
      {"LYCR0", "7"},   {"LYSS0", "1"}, {"SPID1", "5"}, {"LYNM1", "PIPE"},
      {"LYCR1", "2"},   {"LYSS1", "1"}, {"SPID2", "3"}, {"LYNM2", "WALL"},
      {"LYCR2", "4"},   {"LYSS2", "0"}, {"SPID3", "3"}, {"LYNM3", ""}};
  for (const auto& [key, value] : keys)
    ASSERT_TRUE(platform::profile::write_string(file, "Layers", key, value).ok());
  int type = -1;
  EXPECT_EQ(ReadLayerRelations(3, &type), (std::map<std::string, std::string>{{"WALL", "4|0"}}));
  EXPECT_EQ(type, 0) << "the same specialty attaches";
  // The file's SpealId is 3, so asking for 5 picks PIPE and turns the type to 1.
  EXPECT_EQ(ReadLayerRelations(5, &type), (std::map<std::string, std::string>{{"PIPE", "2|1"}}));
  EXPECT_EQ(type, 1) << "another specialty overlays";
  // The unknown specialty returns early, yet still has to clear the 1 left in `type` by the call
  // before.
  EXPECT_TRUE(ReadLayerRelations(-1, &type).empty());
  EXPECT_EQ(type, 0);
}

}  // namespace
