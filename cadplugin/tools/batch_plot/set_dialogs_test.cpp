// The default-set dialog and the frame edit: which rows show and where, the edit buttons'
// rule, the checks of OK; and the manager's frame edit and batch settings through them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cadplugin/core/testing/core_test_fixture.h"
#include "cadplugin/tools/batch_plot/dlg_map_edit.h"
#include "cadplugin/tools/batch_plot/dlg_vantor_mult_plot.h"
#include "cadplugin/tools/batch_plot/plot_sets/dlg_default_plot_setting.h"
#include "cadplugin/tools/batch_plot/plot_sets/dlg_plot_setting.h"
#include "platform/cad/test_support.h"
#include "platform/ui/dialogs/controls_basic.h"
#include "platform/ui/dialogs/controls_list.h"
#include "platform/ui/dialogs/input.h"
#include "platform/ui/dialogs/resources.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/ui/windows/render.h"

namespace {

namespace ui = platform::ui;
namespace fs = std::filesystem;

// Runs the two dialogs modally against a scripted user. A test sets the outputs, registers what
// the user does when a dialog appears, and only then calls do_modal, which returns once that
// handler has closed the dialog.
class SetDialogsTest : public acorel::testing::CoreHostFixture {
 protected:
  // The settings keep these switches as text, "1" for on and "0" for off. The order PLT, PDF, DWF
  // is the one the tests index by.
  void Outputs(const char* plt, const char* pdf, const char* dwf) {
    CPlotCheckSettings& s = module_->plotCheck;
    s.CreatePlt = plt;
    s.CreatePdf = pdf;
    s.CreateDwf = dwf;
  }
  // Pictures go to the folder named by the environment variable when it is set, else to the test's
  // work folder. The ASSERT leaves only this helper, not the calling test.
  void SavePicture(ui::Hwnd hwnd, const std::string& name) {
    const char* keep = std::getenv("ATELION_UI_PNG_DIR");
    const fs::path folder = keep ? fs::path(keep) : work_;
    ASSERT_TRUE(ui::save_window_png(hwnd, folder / name).ok());
  }
  // Setting the selection from code sends no notice in Win32, so the change is announced by hand.
  // WM_COMMAND carries the notice code in the high word and the control's id in the low word: code
  // 1 and id 1000 give 65536 + 1000 = 66536.
  static void Pick(ui::Dialog& dialog, int listId, int index) {
    auto* list = dialog.item_as<ui::ComboBox>(listId);
    list->set_cur_sel(index);
    // The dialog's answer to a notice means nothing: the callers read what it did.
    (void)platform::win::send_message(dialog.hwnd(), platform::win::WM_COMMAND,
                                      static_cast<ui::WParam>((ui::CBN_SELCHANGE << 16) | listId),
                                      static_cast<ui::LParam>(list->hwnd()));
  }
  static int Top(ui::Dialog& dialog, int id) { return dialog.item(id)->rect().top; }

  // Declared before scoped_, which holds its address and, being destroyed first, never outlives
  // it.
  ui::ScriptedUser user_;
  ui::ScopedUser scoped_{&user_};
};

// The rows of a kind that is off are hidden and the later rows move up by each hidden
// row's own height (three label heights in the frame edit) and 8 pixels.
TEST_F(SetDialogsTest, HiddenKindsAndTheShiftsOfTheRowsBelowThem) {
  struct Case {
    const char *plt, *pdf, *dwf;
  };
  // The case with every kind on must stay first: it fills the two maps, and a lookup before that
  // would yield 0 for each control.
  const Case cases[] = {{"1", "1", "1"}, {"0", "1", "1"}, {"1", "0", "1"},
                        {"0", "0", "1"}, {"0", "0", "0"}, {"1", "1", "0"}};
  // Where each control starts with every kind shown (the first case).
  std::map<int, int> fullDefault, fullMap;
  for (const Case& c : cases) {
    const std::string name = std::string(c.plt) + c.pdf + c.dwf;
    SCOPED_TRACE(name);
    Outputs(c.plt, c.pdf, c.dwf);
    const bool on[] = {*c.plt == '1', *c.pdf == '1', *c.dwf == '1'};

    user_.on_dialog(IDD_DEFAULT_PLOT_SETTING, [&](const ui::DialogShown& shown) {
      ui::Dialog& d = *ui::Dialog::from_hwnd(shown.hwnd);
      // Index k means the same kind in these three arrays and in on[].
      const int groups[] = {IDC_DPS_PLT_GROUP, IDC_DPS_PDF_GROUP, IDC_DPS_DWF_GROUP};
      const int lists[] = {IDC_DPS_PLT_LIST, IDC_DPS_PDF_LIST, IDC_DPS_DWF_LIST};
      const int edits[] = {IDC_EDIT_PLT_SET, IDC_EDIT_PDF_SET, IDC_EDIT_DWF_SET};
      // Height lost to the hidden rows above row k. A row's own controls are compared before its
      // height is added, so a hidden row does not shift itself.
      int shiftAbove = 0;
      for (int k = 0; k < 3; ++k) {
        for (int id : {groups[k], lists[k], edits[k]}) {
          EXPECT_EQ(d.item(id)->visible(), on[k]) << id;
          if (name == "111")
            fullDefault[id] = Top(d, id);
          else
            EXPECT_EQ(Top(d, id), fullDefault[id] - shiftAbove) << id;
        }
        // For "011" the PLT controls keep their tops, while PDF and DWF both rise by the PLT
        // group's height plus 8. For "001" DWF rises by the PLT and PDF groups' heights plus 16.
        shiftAbove += on[k] ? 0 : d.item(groups[k])->rect().height() + 8;
      }
      EXPECT_EQ(d.item(ui::IDOK)->visible(), true);
      if (name == "111" || name == "011")
        SavePicture(shown.hwnd, "dialog_39112_" + name + ".png");
      // Ends the modal loop; without it do_modal below would not return.
      ui::click_item(shown.hwnd, ui::IDCANCEL);
    });
    DlgDefaultPlotSetting dialog(module_.get());
    EXPECT_EQ(dialog.do_modal(), ui::IDCANCEL);

    user_.on_dialog(IDD_MAP_EDIT, [&](const ui::DialogShown& shown) {
      ui::Dialog& d = *ui::Dialog::from_hwnd(shown.hwnd);
      // The label must come first in each list, because its height is the measure for the shift
      // below.
      const std::vector<int> rows[] = {{IDC_ME_PLT_LABEL, IDC_ME_PLT_LIST, IDC_ME_PLT_FILE_LABEL,
                                        IDC_ME_PLT_FILE, IDC_ME_PLT_BROWSE, IDC_EDIT_PLT_SET},
                                       {IDC_ME_PDF_LABEL, IDC_ME_PDF_LIST, IDC_ME_PDF_FILE_LABEL,
                                        IDC_ME_PDF_FILE, IDC_ME_PDF_BROWSE, IDC_EDIT_PDF_SET},
                                       {IDC_ME_DWF_LABEL, IDC_ME_DWF_LIST, IDC_ME_DWF_FILE_LABEL,
                                        IDC_ME_DWF_FILE, IDC_ME_DWF_BROWSE, IDC_EDIT_DWF_SET}};
      int shiftAbove = 0;
      for (int k = 0; k < 3; ++k) {
        for (int id : rows[k]) {
          EXPECT_EQ(d.item(id)->visible(), on[k]) << id;
          if (name == "111")
            fullMap[id] = Top(d, id);
          else
            EXPECT_EQ(Top(d, id), fullMap[id] - shiftAbove) << id;
        }
        // With a label 12 high, a hidden row takes 3 * 12 + 8 = 44, so in case "001" the DWF row
        // stands 88 higher than in "111".
        shiftAbove += on[k] ? 0 : 3 * d.item(rows[k][0])->rect().height() + 8;
      }
      // These three stay hidden whichever kinds are on when the frame edit is opened this way.
      for (int id : {IDC_ME_PICK_NAME, IDC_ME_PICK_CODE, IDC_ME_LOCATE})
        EXPECT_FALSE(d.item(id)->visible()) << id;
      if (name == "111" || name == "001")
        SavePicture(shown.hwnd, "dialog_39113_" + name + ".png");
      ui::click_item(shown.hwnd, ui::IDCANCEL);
    });
    DlgMapEdit edit(module_.get());
    EXPECT_EQ(edit.do_modal(), ui::IDCANCEL);
  }
}

// OK and Cancel of both dialogs show their bitmaps and turn their text blue under the
// mouse; the frame edit's hidden locate button has its icon.
TEST_F(SetDialogsTest, OkAndCancelCarryTheirPicturesAndTurnBlueUnderTheMouse) {
  Outputs("1", "1", "1");
  // Counts pixels whose blue is above 120 and more than 80 above both red and green. Pure blue (0,
  // 0, 255) counts; a grey of (200, 200, 200) does not, since 200 + 80 is not below 200.
  auto bluish = [](const ui::Image& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const ui::Colour p = image.pixel(x, y);
        n += ui::blue_of(p) > 120 && ui::red_of(p) + 80 < ui::blue_of(p) &&
                     ui::green_of(p) + 80 < ui::blue_of(p)
                 ? 1
                 : 0;
      }
    return n;
  };
  // Shared by both dialogs. It ends by clicking Cancel, so whatever else a handler wants to check
  // has to come before the call.
  auto expectPictures = [&](const ui::DialogShown& shown) {
    ui::Dialog& d = *ui::Dialog::from_hwnd(shown.hwnd);
    auto* ok = d.item_as<ui::Button>(ui::IDOK);
    auto* cancel = d.item_as<ui::Button>(ui::IDCANCEL);
    ASSERT_TRUE(ok && cancel);
    EXPECT_FALSE(ok->image().empty());
    EXPECT_FALSE(cancel->image().empty());
    // One pixel stands for the whole bitmap. That is enough only while the two bitmaps differ
    // there, which the EXPECT_NE below makes sure of.
    EXPECT_EQ(ok->image().pixel(8, 4), ui::load_bitmap(39397).pixel(8, 4));
    EXPECT_EQ(cancel->image().pixel(8, 4), ui::load_bitmap(39396).pixel(8, 4));
    EXPECT_NE(ok->image().pixel(8, 4), cancel->image().pixel(8, 4));
    // Measured before the mouse arrives, because the button's bitmap may hold blue pixels of its
    // own; only the increase shows that the text changed.
    const int before = bluish(ui::render_window(ok->hwnd()));
    const ui::Rect r = ok->client_rect();
    // The button's answer means nothing: its picture tells.
    (void)platform::win::send_message(ok->hwnd(), ui::WM_MOUSEMOVE, 0,
                                      ui::make_point_lparam(r.width() / 2, r.height() / 2));
    EXPECT_GT(bluish(ui::render_window(ok->hwnd())), before);
    ui::click_item(shown.hwnd, ui::IDCANCEL);
  };
  user_.on_dialog(IDD_DEFAULT_PLOT_SETTING, expectPictures);
  DlgDefaultPlotSetting dialog(module_.get());
  EXPECT_EQ(dialog.do_modal(), ui::IDCANCEL);
  user_.on_dialog(IDD_MAP_EDIT, [&](const ui::DialogShown& shown) {
    ui::Dialog& d = *ui::Dialog::from_hwnd(shown.hwnd);
    // Read before expectPictures, which closes the dialog.
    EXPECT_FALSE(d.item_as<ui::Button>(IDC_ME_LOCATE)->image().empty());
    expectPictures(shown);
  });
  DlgMapEdit edit(module_.get());
  EXPECT_EQ(edit.do_modal(), ui::IDCANCEL);
}

// An edit button can be enabled in two ways: a set was given for the preset name, or the user
// picks the preset name in the list. Only a given set can really be edited, so the PLT button,
// enabled by picking alone, must leave PltSetEdited at 0.
TEST_F(SetDialogsTest, TheEditButtonFollowsThePresetNameAndEditsOnlyAGivenSet) {
  Outputs("1", "1", "1");
  // The dialog gets only this set's address and writes the edit through it, so the set has to
  // outlive do_modal.
  PlotSet pdf;
  pdf.strName = "pdf-a";
  pdf.strDescription = "before";
  // Runs nested inside the other dialog's handler, when that one clicks the PDF edit button, and
  // so has to be registered beforehand.
  user_.on_dialog(IDD_PLOT_SETTING, [&](const ui::DialogShown& shown) {
    auto* editor = dynamic_cast<DlgPlotSetting*>(ui::Dialog::from_hwnd(shown.hwnd));
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->InSelectMode());
    const PlotSet& shownSet = *editor->ShownSet();
    // The grid addresses a row by the id the set recorded for it, not by the item's constant.
    const int id = shownSet.nItemIds[kItemDescription];
    editor->Grid().SetItemText(id, "after");
    // The editor's answer to a notice means nothing: the set handed back tells.
    (void)platform::win::send_message(shown.hwnd, WM_GRID_ITEM_CHANGED, id, 0);
    ui::click_item(shown.hwnd, IDC_PS_SAVE);
  });
  user_.on_dialog(IDD_DEFAULT_PLOT_SETTING, [&](const ui::DialogShown& shown) {
    ui::Dialog& d = *ui::Dialog::from_hwnd(shown.hwnd);
    EXPECT_FALSE(d.item(IDC_EDIT_PLT_SET)->enabled());  // no set given
    EXPECT_TRUE(d.item(IDC_EDIT_PDF_SET)->enabled());
    // Indexes follow SetNames below: 0 is plt-a, 1 is pdf-a, 2 is other. Leaving plt-a and coming
    // back gives the list a real selection change.
    Pick(d, IDC_DPS_PLT_LIST, 1);
    Pick(d, IDC_DPS_PLT_LIST, 0);  // the preset name again: enabled, but no set to edit
    EXPECT_TRUE(d.item(IDC_EDIT_PLT_SET)->enabled());
    ui::click_item(shown.hwnd, IDC_EDIT_PLT_SET);
    // plt-a is not the PDF preset, so the button goes off; picking index 1, the preset pdf-a,
    // turns it on again for the edit.
    Pick(d, IDC_DPS_PDF_LIST, 0);
    EXPECT_FALSE(d.item(IDC_EDIT_PDF_SET)->enabled());
    Pick(d, IDC_DPS_PDF_LIST, 1);
    ui::click_item(shown.hwnd, IDC_EDIT_PDF_SET);
    ui::click_item(shown.hwnd, ui::IDOK);
  });
  DlgDefaultPlotSetting dialog(module_.get());
  dialog.SetNames = {"plt-a", "pdf-a", "other"};
  dialog.PltSetName = "plt-a";
  dialog.PdfSetName = "pdf-a";
  dialog.DwfSetName = "not listed";
  // PltSet is left unset on purpose of the test: its name is known, but there is nothing to edit.
  dialog.PdfSet = &pdf;
  ASSERT_EQ(dialog.do_modal(), ui::IDOK);
  EXPECT_EQ(dialog.PltSetEdited, 0);
  EXPECT_EQ(dialog.PdfSetEdited, 1);
  EXPECT_EQ(pdf.strDescription, "after");
  EXPECT_EQ(dialog.PdfSetName, "pdf-a");
  EXPECT_EQ(dialog.DwfSetName, "");  // a name not listed shows no selection
  EXPECT_TRUE(user_.unexpected().empty());
}

// Each case first tries OK with an empty name, which is refused, and then with a name and the
// case's code. The second try fails only when a code is required and none is given.
TEST_F(SetDialogsTest, TheFrameEditChecksNameAndCodeAndTakesAChosenFile) {
  Outputs("0", "1", "0");
  const fs::path chosen = work_ / "chosen.pdf";
  platform::cad::testing::write_text(chosen, "%PDF");
  struct Case {
    int codeMust;
    const char* code;
    bool accepted;
  };
  const Case cases[] = {{0, "", true}, {1, "", false}, {1, "A-01", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codeMust);
    // A user of its own for each case, so that the count of messages starts at zero; it stands in
    // for the fixture's user until the end of the iteration.
    ui::ScriptedUser user;
    ui::ScopedUser scoped(&user);
    module_->plotCheck.IsDrawCodeMust = c.codeMust;
    // Both messages get an answer in advance; the one about the code appears only in the second
    // case.
    user.answer("请输入图纸名称！", ui::IDOK);
    user.answer("请输入图纸编号！", ui::IDOK);
    user.answer_file("", std::vector<std::string>{chosen.string()});
    user.on_dialog(IDD_MAP_EDIT, [&](const ui::DialogShown& shown) {
      ui::Dialog& d = *ui::Dialog::from_hwnd(shown.hwnd);
      EXPECT_EQ(d.item_text(IDC_ME_NAME), "平面图");
      // Typed text stays in the control and has not reached the member DrawCode. The reload after
      // the file choice therefore empties the field again, which the check below expects.
      ui::fill_edit(d.item(IDC_ME_CODE)->hwnd(), "typed");
      // The file choice reloads every control from the members.
      ui::click_item(shown.hwnd, IDC_ME_PDF_BROWSE);
      EXPECT_EQ(d.item_text(IDC_ME_PDF_FILE), chosen.string());
      EXPECT_EQ(d.item_text(IDC_ME_CODE), "");
      ui::fill_edit(d.item(IDC_ME_NAME)->hwnd(), "");
      ui::click_item(shown.hwnd, ui::IDOK);
      // The refused OK must leave the dialog open, or the corrections that follow would have no
      // controls to go to.
      EXPECT_FALSE(d.ended());
      ui::fill_edit(d.item(IDC_ME_NAME)->hwnd(), "立面图");
      ui::fill_edit(d.item(IDC_ME_CODE)->hwnd(), c.code);
      ui::click_item(shown.hwnd, ui::IDOK);
      EXPECT_EQ(d.ended(), c.accepted);
      // Only the refused case is still open here and needs Cancel for do_modal to return.
      if (!d.ended())
        ui::click_item(shown.hwnd, ui::IDCANCEL);
    });
    DlgMapEdit edit(module_.get());
    edit.DrawName = "平面图";
    edit.SetNames = {"pdf-a"};
    edit.PdfSetName = "pdf-a";
    // PLT is off and this name is not in SetNames, so no control can show it; it must still come
    // back unchanged after OK.
    edit.PltSetName = "kept while hidden";
    EXPECT_EQ(edit.do_modal(), c.accepted ? ui::IDOK : ui::IDCANCEL);
    if (c.accepted) {
      EXPECT_EQ(edit.DrawName, "立面图");
      EXPECT_EQ(edit.DrawCode, c.code);
      EXPECT_EQ(edit.PdfFile, chosen.string());
      EXPECT_EQ(edit.PdfSetName, "pdf-a");
      EXPECT_EQ(edit.PltSetName, "kept while hidden");
    }
    // The empty name gives one message in every case; the missing required code adds the second.
    EXPECT_EQ(user.message_lines().size(), c.accepted ? 1u : 2u);
    EXPECT_TRUE(user.unexpected().empty());
  }
}

// The set rule of the frame edit and the batch settings, kind by kind.
TEST_F(SetDialogsTest, TheSetRuleTakesTheEditedSetElseTheStoresSetOfTheChosenName) {
  // The store holds a single set, so any description other than "from the store" must come from
  // the edited set or the node's own.
  CPlotSetStore store;
  PlotSet stored;
  stored.strName = "Stored";
  stored.strDescription = "from the store";
  store.arrPlotSets.push_back(stored);
  PlotSet edited;
  edited.strName = "Edited";
  edited.strDescription = "edited";
  // One call of ApplySetChoice: the switch, the choice and the node's state going in, the name and
  // the description expected afterwards.
  struct Case {
    const char* what;
    bool kindOn;
    // In the order name, edited flag, edited set. The flag decides, not the pointer: one case
    // passes a set with flag 0 and must get the store's.
    CSetChoice choice;
    bool nodeHasSet;
    const char* name;         // the node's set name afterwards
    const char* description;  // its set's, "" for none
  };
  // An edited set with a name is applied even when its kind is off. Without an edit the kind must
  // be on and a name chosen; a name the store lacks is still taken over, but the node keeps its
  // old set. An empty name changes nothing.
  const Case cases[] = {
      {"edited", false, {"Any", 1, &edited}, false, "Any", "edited"},
      {"edited into the node's", true, {"Any", 1, &edited}, true, "Any", "edited"},
      {"edited but no name", true, {"", 1, &edited}, true, "old", "node's"},
      {"by name, case ignored", true, {"stored", 0, nullptr}, false, "stored", "from the store"},
      {"by name into the node's", true, {"Stored", 0, &edited}, true, "Stored", "from the store"},
      {"kind off", false, {"Stored", 0, nullptr}, true, "old", "node's"},
      {"no such set", true, {"missing", 0, nullptr}, true, "missing", "node's"},
      {"no name", true, {"", 0, nullptr}, false, "old", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string name = "old";
    std::unique_ptr<PlotSet> set;
    if (c.nodeHasSet) {
      set = std::make_unique<PlotSet>();
      set->strDescription = "node's";
    }
    // Kept to compare addresses afterwards: a set the node already owns has to receive the new
    // values in place.
    const PlotSet* before = set.get();
    ApplySetChoice(store, c.kindOn, c.choice, name, set);
    EXPECT_EQ(name, c.name);
    // A node without a set reads as an empty description, matching the "no name" case.
    EXPECT_EQ(set ? set->strDescription : "", c.description);
    if (c.nodeHasSet)
      EXPECT_EQ(set.get(), before);  // overwritten, not replaced
  }
}

// Adds an open manager with one drawing and two frames, each with its own copy of pdf-a in the PDF
// slot and no PLT set. The tests drive it through its real handlers and look at the nodes
// afterwards.
class ManagerSetsTest : public SetDialogsTest {
 protected:
  void SetUp() override {
    SetDialogsTest::SetUp();
    CPlotCheckSettings& s = module_->plotCheck;
    Outputs("1", "1", "0");
    // Outputs sets only the text switches; the manager's settings also hold a flag for each kind,
    // so the two are kept in step here.
    s.bCreatePlt = s.bCreatePdf = true;
    s.FileNameTemplet = "{DrawCode} {DrawName}";
    auto owned = std::make_unique<CDlgVantorMultPlot>(*module_, ui::kNoWindow);
    // The module owns the manager; this pointer is only for access and is valid until TearDown.
    manager_ = owned.get();
    module_->plotManager = std::move(owned);
    // Parallel lists: entry 0 of each describes the same drawing. They are filled before
    // InitManager, and the frames are later added to grid row 0.
    manager_->m_batch.m_arrFileNames = {"first.dwg"};
    manager_->m_batch.m_arrLocalFiles = {(work_ / "first.dwg").string()};
    manager_->m_batch.m_arrFileIds = {"11"};
    manager_->m_batch.m_arrFileVers = {"2"};
    ASSERT_TRUE(manager_->create_modeless().ok());
    manager_->InitManager();
    // This order gives the list indexes used in the tests: 0 is pdf-a, 1 is pdf-b, 2 is plt-a.
    for (const char* name : {"pdf-a", "pdf-b", "plt-a"}) {
      PlotSet set;
      set.strName = name;
      set.strDescription = std::string("stored ") + name;
      manager_->m_plotSettings.arrPlotSets.push_back(set);
    }
    for (const char* name : {"平面图", "立面图"}) {
      CFoundFrame frame{"A-01", name, "Model", 0, 0, 420, 297};
      std::unique_ptr<CPlotNode> node = manager_->m_batch.CreateNode(frame);
      // The name and the set are separate fields of the node and have to be given together. Slot 2
      // is the PDF one.
      node->m_strPlotSet2 = "pdf-a";
      node->SetSecondPlotSet(manager_->m_plotSettings.arrPlotSets[0]);
      // Taken before the move below, after which the local pointer is empty.
      nodes_.push_back(node.get());
      rows_.push_back(manager_->m_batch.AddFrameRow(manager_->m_wndGrid.row(0), std::move(node)));
    }
  }
  // The manager goes first, while the host and module it refers to still exist. The pointers in
  // nodes_ and rows_ must not be used after this.
  void TearDown() override {
    module_->plotManager.reset();
    SetDialogsTest::TearDown();
  }
  CDlgVantorMultPlot* manager_ = nullptr;
  std::vector<CPlotNode*> nodes_;
  std::vector<ui::GridRow*> rows_;
};

TEST_F(ManagerSetsTest, TheFrameEditRenamesTheFrameAndKeepsItsDrawingPath) {
  // Copied before the edit, since the node itself is changed by it.
  const std::string drawingPath = nodes_[0]->m_strOutDwgPath;
  user_.on_dialog(IDD_MAP_EDIT, [&](const ui::DialogShown& shown) {
    ui::Dialog& d = *ui::Dialog::from_hwnd(shown.hwnd);
    auto* pdf = d.item_as<ui::ComboBox>(IDC_ME_PDF_LIST);
    ASSERT_EQ(pdf->count(), 3);
    EXPECT_EQ(pdf->item_text(pdf->cur_sel()), "pdf-a");
    ui::fill_edit(d.item(IDC_ME_NAME)->hwnd(), "总图");
    ui::fill_edit(d.item(IDC_ME_CODE)->hwnd(), "Z-09");
    // Index 1 is pdf-b and index 2 is plt-a: the lists of all kinds offer the store's three sets
    // in the same order.
    Pick(d, IDC_ME_PDF_LIST, 1);
    Pick(d, IDC_ME_PLT_LIST, 2);
    ui::click_item(shown.hwnd, ui::IDOK);
  });
  ui::GridRow* row = rows_[0];
  // EditFrame takes the row's position in the whole grid, where the drawing's row also counts, so
  // the frame's own number would not do.
  manager_->EditFrame(manager_->m_wndGrid.IndexOf(row));
  CPlotNode& node = *nodes_[0];
  EXPECT_EQ(node.m_strDrawName, "总图");
  EXPECT_EQ(node.m_strDrawCode, "Z-09");
  // Built anew from the template "{DrawCode} {DrawName}" with the code Z-09 and the new name; node
  // and grid cell must agree.
  EXPECT_EQ(node.m_strFileName, "Z-09 总图");
  EXPECT_EQ(row->item(manager_->m_columns.fileName)->text(), "Z-09 总图");
  EXPECT_EQ(row->item(manager_->m_columns.drawName)->text(), "总图");
  EXPECT_EQ(node.m_strOutDwgPath, drawingPath);
  EXPECT_EQ(node.m_strPlotSet2, "pdf-b");
  EXPECT_EQ(node.m_pPlotSet2->strDescription, "stored pdf-b");
  EXPECT_EQ(node.m_strPlotSet1, "plt-a");
  ASSERT_NE(node.m_pPlotSet1, nullptr);  // made for the node
  // The second frame was not edited and keeps its name.
  EXPECT_EQ(nodes_[1]->m_strDrawName, "立面图");
  EXPECT_TRUE(user_.unexpected().empty());
}

// With all three kinds on, the frame edit shows each kind's set and file from the frame's
// own slot of that kind, and hands each back to the same slot.
TEST_F(ManagerSetsTest, TheFrameEditKeepsEachKindsSetAndFileInItsOwnSlot) {
  Outputs("1", "1", "1");
  module_->plotCheck.bCreateDwf = true;
  std::vector<PlotSet>& sets = manager_->m_plotSettings.arrPlotSets;
  PlotSet dwf;
  dwf.strName = "dwf-a";
  dwf.strDescription = "stored dwf-a";
  // Becomes index 3 and is added before any element is used below, since push_back may move the
  // vector's elements.
  sets.push_back(dwf);
  CPlotNode& node = *nodes_[0];
  // Slot 1 is PLT and slot 3 is DWF; slot 2 already holds pdf-a from SetUp. Three different names
  // and files make a mix-up of slots visible.
  node.m_strPlotSet1 = "plt-a";
  node.SetFirstPlotSet(sets[2]);
  node.m_strPlotSet3 = "dwf-a";
  node.SetThirdPlotSet(sets[3]);
  node.m_strOutText1 = (work_ / "frame.plt").string();
  node.m_strOutText2 = (work_ / "frame.pdf").string();
  node.m_strOutText3 = (work_ / "frame.dwf").string();
  const fs::path chosen = work_ / "chosen.dwf";
  platform::cad::testing::write_text(chosen, "made");
  user_.answer_file("", std::vector<std::string>{chosen.string()});
  user_.on_dialog(IDD_MAP_EDIT, [&](const ui::DialogShown& shown) {
    ui::Dialog& d = *ui::Dialog::from_hwnd(shown.hwnd);
    // Pairs each kind's controls with what its slot holds as the dialog opens.
    const struct {
      int list, file;
      const char* set;
      std::string text;
    } kinds[] = {{IDC_ME_PLT_LIST, IDC_ME_PLT_FILE, "plt-a", node.m_strOutText1},
                 {IDC_ME_PDF_LIST, IDC_ME_PDF_FILE, "pdf-a", node.m_strOutText2},
                 {IDC_ME_DWF_LIST, IDC_ME_DWF_FILE, "dwf-a", node.m_strOutText3}};
    for (const auto& kind : kinds) {
      SCOPED_TRACE(kind.set);
      auto* list = d.item_as<ui::ComboBox>(kind.list);
      // Guards the next line: a list without a selection has no item to read.
      ASSERT_GE(list->cur_sel(), 0);
      EXPECT_EQ(list->item_text(list->cur_sel()), kind.set);
      EXPECT_EQ(d.item_text(kind.file), kind.text);
    }
    // Choosing a file reloads the controls, so the PDF list is changed after it.
    ui::click_item(shown.hwnd, IDC_ME_DWF_BROWSE);
    Pick(d, IDC_ME_PDF_LIST, 1);
    ui::click_item(shown.hwnd, ui::IDOK);
  });
  manager_->EditFrame(manager_->m_wndGrid.IndexOf(rows_[0]));
  // Only the DWF file and the PDF set were changed; the other fields must come back to their own
  // slots as they were.
  EXPECT_EQ(node.m_strOutText1, (work_ / "frame.plt").string());
  EXPECT_EQ(node.m_strOutText2, (work_ / "frame.pdf").string());
  EXPECT_EQ(node.m_strOutText3, chosen.string());
  EXPECT_EQ(node.m_strPlotSet1, "plt-a");
  ASSERT_NE(node.m_pPlotSet1, nullptr);
  EXPECT_EQ(node.m_pPlotSet1->strDescription, "stored plt-a");
  EXPECT_EQ(node.m_strPlotSet2, "pdf-b");
  EXPECT_EQ(node.m_pPlotSet2->strDescription, "stored pdf-b");
  EXPECT_EQ(node.m_strPlotSet3, "dwf-a");
  ASSERT_NE(node.m_pPlotSet3, nullptr);
  EXPECT_EQ(node.m_pPlotSet3->strDescription, "stored dwf-a");
  EXPECT_TRUE(user_.unexpected().empty());
}

// Covers both ways a set reaches the frames in one pass: the PDF set is edited and handed out,
// while the PLT set is only chosen by name and copied from the store.
TEST_F(ManagerSetsTest, BatchSettingsEditTheFirstFramesSetAndGiveItToEveryTickedFrame) {
  // Opened from within the batch settings by the PDF edit button, so it is registered before the
  // manager's button is clicked.
  user_.on_dialog(IDD_PLOT_SETTING, [&](const ui::DialogShown& shown) {
    auto* editor = dynamic_cast<DlgPlotSetting*>(ui::Dialog::from_hwnd(shown.hwnd));
    const PlotSet& set = *editor->ShownSet();
    editor->Grid().SetItemText(set.nItemIds[kItemDescription], "edited");
    // The editor's answer to a notice means nothing: the set handed back tells.
    (void)platform::win::send_message(shown.hwnd, WM_GRID_ITEM_CHANGED,
                                      set.nItemIds[kItemDescription], 0);
    ui::click_item(shown.hwnd, IDC_PS_SAVE);
  });
  user_.on_dialog(IDD_DEFAULT_PLOT_SETTING, [&](const ui::DialogShown& shown) {
    ui::Dialog& d = *ui::Dialog::from_hwnd(shown.hwnd);
    // The first frame's own PDF set is the one offered for editing, hence the enabled button.
    EXPECT_TRUE(d.item(IDC_EDIT_PDF_SET)->enabled());
    EXPECT_FALSE(d.item(IDC_EDIT_PLT_SET)->enabled());  // the first frame has no PLT set
    EXPECT_FALSE(d.item(IDC_DPS_DWF_LIST)->visible());
    ui::click_item(shown.hwnd, IDC_EDIT_PDF_SET);
    // Index 2 is plt-a, a kind for which neither frame had a set.
    Pick(d, IDC_DPS_PLT_LIST, 2);
    ui::click_item(shown.hwnd, ui::IDOK);
  });
  // The dialogs run inside this click, so the nodes are already updated when it returns.
  ui::click_item(manager_->hwnd(), IDC_BATCH_SET);
  // The second frame must show the edit too, although the dialog was filled from the first.
  for (CPlotNode* node : nodes_) {
    EXPECT_EQ(node->m_strPlotSet2, "pdf-a");
    EXPECT_EQ(node->m_pPlotSet2->strDescription, "edited");
    EXPECT_EQ(node->m_strPlotSet1, "plt-a");
    ASSERT_NE(node->m_pPlotSet1, nullptr);
    EXPECT_EQ(node->m_pPlotSet1->strDescription, "stored plt-a");
  }
  // The store's own set is not the one edited.
  EXPECT_EQ(manager_->m_plotSettings.arrPlotSets[0].strDescription, "stored pdf-a");
  EXPECT_TRUE(user_.unexpected().empty());
}

// No dialog is scripted here, only the message, so a settings dialog opening in spite of the empty
// selection would not go unnoticed.
TEST_F(ManagerSetsTest, BatchSettingsWithoutATickedFrameSayWhy) {
  user_.answer("请选择需要【修改】的图幅.", ui::IDOK);
  manager_->OnSelectNone();
  manager_->OnBatchSettings();
  EXPECT_EQ(user_.message_lines().size(), 1u);
  EXPECT_TRUE(user_.unexpected().empty());
}

}  // namespace
