// The plot-setting editor on a host of its own: the sets of the file in its list and grid,
// edited, renamed, deleted and saved, and select mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "cadplugin/core/base/plugin_folders.h"
#include "cadplugin/core/palette/project_settings.h"
#include "cadplugin/core/testing/core_test_fixture.h"
#include "cadplugin/tools/batch_plot/plot_sets/dlg_default_plot_setting.h"
#include "cadplugin/tools/batch_plot/plot_sets/dlg_plot_setting.h"
#include "platform/cad/plot/plot_service.h"
#include "platform/cad/test_support.h"
#include "platform/fs/attributes.h"
#include "platform/profile/profile.h"
#include "platform/shell/shell.h"
#include "platform/ui/dialogs/controls_basic.h"
#include "platform/ui/dialogs/controls_list.h"
#include "platform/ui/dialogs/input.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/ui/windows/render.h"

namespace {

namespace ui = platform::ui;
namespace fs = std::filesystem;
namespace profile = platform::profile;
namespace cad_testing = platform::cad::testing;

// Compared as the exact text: the scripted user answers the success message by it, and the refused
// save is checked for its absence.
constexpr const char* kSaved = "保持打印设置成功.";
constexpr const char* kTovra = "Tovra PDF.pc3";

// Gives each test an empty user folder and an empty module folder under the work folder, so a test
// decides itself which copy of the set file exists and with which version. The scripted user
// answers messages and drives dialogs from inside do_modal, which otherwise would not return.
class PlotSetEditorTest : public acorel::testing::CoreHostFixture {
 protected:
  void SetUp() override {
    CoreHostFixture::SetUp();
    user_dir_ = work_ / "user";
    module_dir_ = work_ / "module";
    fs::create_directories(user_dir_);
    fs::create_directories(module_dir_);
    // A plotter with two media. The left side is the canonical name, which a set keeps in
    // strMediaName, and the right side is the shown name, which it keeps in strPaperName: TKA3
    // stands for TK_A3_(420.00_x_297.00_MM).
    cad_testing::write_text(install_ / "Plotters" / kTovra,
                            "[Plotter]\r\nDriver=PDF\r\n[Media]\r\n"
                            "TK_A3_(420.00_x_297.00_MM)=TKA3\r\n"
                            "TK_A4_(297.00_x_210.00_MM)=TKA4\r\n");
  }

  // Writes the sets under the keys Set1, Set2 and so on, counted from 1, and names the first one
  // as the PDF default, so `sets` must not be empty. Keys of an earlier, longer call stay in the
  // file; SetCount says how many count. A failed ASSERT leaves only this helper, not the test that
  // called it.
  void WriteModuleCopy(int version, const std::vector<PlotSet>& sets) {
    const fs::path file = module_dir_ / kPlotSetFileName;
    ASSERT_TRUE(profile::write_string(file, "PlotSet", "PlotSetVer", std::to_string(version)).ok());
    ASSERT_TRUE(
        profile::write_string(file, "PlotSet", "SetCount", std::to_string(sets.size())).ok());
    for (size_t i = 0; i < sets.size(); ++i)
      ASSERT_TRUE(
          profile::write_string(file, "PlotSet", "Set" + std::to_string(i + 1), sets[i].Format())
              .ok());
    ASSERT_TRUE(profile::write_string(file, "DefaultPlotSet", "PDF", sets.front().strName).ok());
  }

  // A set with a fixed scale: 1:100 stands both in the scale name and in the two numbers, which
  // have to agree. What is not set here keeps the defaults of PlotSet.
  static PlotSet Named(const std::string& name, const std::string& plotter = "DWG To PDF.pc3") {
    PlotSet set;
    set.strName = name;
    set.strPlotter = plotter;
    set.strOrientation = "横向";
    set.strStyleSheet = "acad.ctb";
    set.strUnits = "毫米";
    set.strScaleName = "1:100";
    set.dScaleNumerator = 1;
    set.dScaleDenominator = 100;
    return set;
  }

  // Runs an editor on the test's folders; `script` plays the person while it is up.
  int RunEditor(DlgPlotSetting& editor, std::function<void(DlgPlotSetting&)> script) {
    // Must come before do_modal, since the folders decide which copies of the file the editor
    // loads.
    editor.SetFolders(user_dir_, module_dir_);
    user_.on_dialog(IDD_PLOT_SETTING, [&, script](const ui::DialogShown& shown) {
      auto* dialog = dynamic_cast<DlgPlotSetting*>(ui::Dialog::from_hwnd(shown.hwnd));
      ASSERT_NE(dialog, nullptr);
      // A failed ASSERT in the script returns from the script only, so the click below still
      // closes the dialog and the test goes on to its end.
      script(*dialog);
      // In select mode a save has already ended the dialog with IDOK, and that answer must stand.
      // In the other cases this click is what lets do_modal return, with IDCANCEL; what a save
      // wrote before stays written.
      if (!dialog->ended())
        ui::click_item(shown.hwnd, ui::IDCANCEL);
    });
    return editor.do_modal();
  }

  static std::vector<std::string> Entries(const DlgPlotSetting& editor) {
    std::vector<std::string> names;
    for (int i = 0; i < editor.SetList()->count(); ++i)
      names.push_back(editor.SetList()->item_text(i));
    return names;
  }
  // What a click on a list entry does.
  static void SelectEntry(DlgPlotSetting& editor, int index) {
    // Setting the selection from code sends no notice, so the one a click would cause is sent by
    // hand: the notice code in the high word, the list's id in the low word, and the list's window
    // as the second parameter.
    editor.SetList()->set_cur_sel(index);
    // The editor's answer to a notice means nothing: the callers read what it did.
    (void)platform::win::send_message(
        editor.hwnd(), platform::win::WM_COMMAND,
        static_cast<ui::WParam>((ui::LBN_SELCHANGE << 16) | IDC_PS_LIST),
        static_cast<ui::LParam>(editor.SetList()->hwnd()));
  }
  // What the grid does after the person edited an item: the value, then the notice.
  static int ItemOf(DlgPlotSetting& editor, PlotSetItem item) {
    // The item ids lie in the shown set itself, so a set must be shown: right after a delete
    // ShownSet() is null, and an entry has to be selected before this is called again.
    return editor.ShownSet()->nItemIds[item];
  }
  // Sending, unlike posting, returns only after the editor has handled the notice, so a caller may
  // check the set and the grid on its next line.
  static void Notify(DlgPlotSetting& editor, int id) {
    // The editor's answer to a notice means nothing: the callers read what it did.
    (void)platform::win::send_message(editor.hwnd(), WM_GRID_ITEM_CHANGED,
                                      static_cast<ui::WParam>(id), 0);
  }
  static void EditText(DlgPlotSetting& editor, PlotSetItem item, const std::string& text) {
    const int id = ItemOf(editor, item);
    ASSERT_TRUE(editor.Grid().SetItemText(id, text));
    Notify(editor, id);
  }
  // Looks the option up in the item's own entries, so it also proves that the editor offers it.
  // Only the index changes in the grid; the set takes the value when the notice arrives.
  static void Choose(DlgPlotSetting& editor, PlotSetItem item, const std::string& option) {
    const int id = ItemOf(editor, item);
    PropertyItem* p = editor.Grid().FindItem(id);
    ASSERT_NE(p, nullptr);
    const auto at = std::find(p->options.begin(), p->options.end(), option);
    ASSERT_NE(at, p->options.end()) << option;
    p->index = static_cast<int>(at - p->options.begin());
    Notify(editor, id);
  }
  // Sets the flag without asking whether the item is enabled; a test that cares about this checks
  // or sets that itself.
  static void Tick(DlgPlotSetting& editor, PlotSetItem item, bool on) {
    const int id = ItemOf(editor, item);
    editor.Grid().FindItem(id)->flag = on;
    Notify(editor, id);
  }
  static bool Enabled(DlgPlotSetting& editor, PlotSetItem item) {
    return editor.Grid().FindItem(ItemOf(editor, item))->enabled;
  }
  static std::string Shown(DlgPlotSetting& editor, PlotSetItem item) {
    std::string text;
    // EXPECT, since ASSERT cannot be used in a function that returns a value. On failure the
    // item's number is printed and the text stays empty.
    EXPECT_TRUE(editor.Grid().GetItemText(ItemOf(editor, item), text)) << item;
    return text;
  }
  void SavePicture(ui::Hwnd hwnd, const char* name) {
    // With the variable set, the pictures land in that folder for a person to look at; otherwise
    // they go to the test's work folder.
    const char* keep = std::getenv("ATELION_UI_PNG_DIR");
    const fs::path folder = keep ? fs::path(keep) : work_;
    ASSERT_TRUE(ui::save_window_png(hwnd, folder / name).ok());
  }
  std::string Value(const char* section, const std::string& key) {
    return profile::get_string(user_dir_ / kPlotSetFileName, section, key, "<none>", 4096);
  }

  fs::path user_dir_, module_dir_;
  ui::ScriptedUser user_;
  // Declared after user_, whose address it takes: it is built after it and destroyed before it, so
  // the installed user is alive as long as it is in use.
  ui::ScopedUser scoped_{&user_};
};

TEST_F(PlotSetEditorTest, NewRenameEditDeleteAndSaveWriteTheSetsTheFreshStoreReadsBack) {
  WriteModuleCopy(3, {Named("Alpha"), Named("打印设置3")});
  // The answers are set up before the dialog opens, because the messages come up modally in the
  // middle of the script. The name in the second text is the typed "alpha", not the stored
  // "Alpha": names are compared without regard to case. A message that matches none of the four
  // lands in unexpected(), which is checked after the run.
  user_.answer(kSaved, ui::IDOK);
  user_.answer("已经存在名称为【alpha】的打印设置.", ui::IDOK);
  user_.answer("打印设置的名称不能为空.", ui::IDOK);
  user_.answer_containing("不能含有", ui::IDOK);
  DlgPlotSetting editor(module_.get());
  RunEditor(editor, [&](DlgPlotSetting& e) {
    EXPECT_EQ(e.text(), "打印设置");
    EXPECT_EQ(Entries(e), (std::vector<std::string>{"Alpha", "打印设置3"}));
    ASSERT_EQ(e.ShownSet(), &e.Store().arrPlotSets[0]);  // the first entry's set is shown
    std::vector<std::string> titles;
    for (const PropertySection& s : e.Grid().sections())
      titles.push_back(s.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"打印设置信息", "常用设置", "打印比例", "打印偏移",
                                                "打印选项"}));
    EXPECT_FALSE(Enabled(e, kItemNumerator));  // 1:100 is no custom scale
    SavePicture(e.hwnd(), "dialog_39111.png");

    // Two sets: count + 1 would name 打印设置3 twice.
    ui::click_item(e.hwnd(), IDC_PS_NEW);
    EXPECT_EQ(Entries(e), (std::vector<std::string>{"Alpha", "打印设置1", "打印设置3"}));
    // The sorted list puts the new entry between the other two, while the store appends its set:
    // entry 1 here is index 2 in arrPlotSets.
    EXPECT_EQ(e.SetList()->cur_sel(), 1);
    // Refers into the store's array, so it may be read only until a set is added or deleted; the
    // same holds for `beta` further down.
    const PlotSet& fresh = *e.ShownSet();
    EXPECT_EQ(fresh.strName, "打印设置1");
    EXPECT_EQ(fresh.dScaleNumerator, 1.1);
    EXPECT_EQ(fresh.dScaleDenominator, 100.2);
    EXPECT_EQ(fresh.strPaperName, "无");
    EXPECT_EQ(fresh.strMediaName, "无");
    EXPECT_EQ(fresh.strPlotter, host_->plot_service().validator().plot_device_list().front());
    EXPECT_EQ(fresh.strOrientation, "纵向");
    EXPECT_TRUE(fresh.bCenterPlot);
    EXPECT_FALSE(Enabled(e, kItemFit));

    // Refused names: the grid shows the old one again.
    for (const char* refused : {"alpha", "", "a|b", "a\r\nb"}) {
      SCOPED_TRACE(refused);
      EditText(e, kItemName, refused);
      EXPECT_EQ(Shown(e, kItemName), "打印设置1");
      EXPECT_EQ(e.ShownSet()->strName, "打印设置1");
    }
    // A set is stored as one line of the file with | between its fields, so a line break would cut
    // the line short. The description is refused as the names were, and the grid goes back to the
    // stored one, which is still empty.
    EditText(e, kItemDescription, "two\nlines");
    EXPECT_EQ(Shown(e, kItemDescription), "");
    EditText(e, kItemName, "Beta");
    // The entry keeps its place although the list is sorted.
    EXPECT_EQ(Entries(e), (std::vector<std::string>{"Alpha", "Beta", "打印设置3"}));

    // A new plotter brings its media, the first one chosen.
    Choose(e, kItemPlotter, kTovra);
    const PlotSet& beta = *e.ShownSet();
    EXPECT_EQ(e.Grid().FindItem(ItemOf(e, kItemPaper))->options,
              (std::vector<std::string>{"TKA3", "TKA4"}));
    EXPECT_EQ(beta.strPaperName, "TKA3");
    EXPECT_EQ(beta.strMediaName, "TK_A3_(420.00_x_297.00_MM)");
    // The shown and canonical names are parallel lists, so choosing the second shown name has to
    // bring the second canonical one. A set left with the A3 media name here would say TKA4 and
    // plot on A3.
    Choose(e, kItemPaper, "TKA4");
    EXPECT_EQ(beta.strMediaName, "TK_A4_(297.00_x_210.00_MM)");

    // A scale name with a colon is split into the two numbers, so 1:50 gives 1 and 50. The number
    // items stay locked, since typing there would make the numbers disagree with the name.
    Choose(e, kItemScale, "1:50");
    EXPECT_EQ(beta.dScaleNumerator, 1);
    EXPECT_EQ(beta.dScaleDenominator, 50);
    EXPECT_FALSE(Enabled(e, kItemNumerator));
    EXPECT_FALSE(Enabled(e, kItemDenominator));
    Choose(e, kItemScale, "1/8\"=1'");  // no colon: the numbers stay
    EXPECT_EQ(beta.dScaleDenominator, 50);
    // The custom scale brings no numbers of its own: 1 and 50 stay as the starting values, and
    // both items open for editing.
    Choose(e, kItemScale, "自定义");
    EXPECT_EQ(beta.dScaleDenominator, 50);
    EXPECT_TRUE(Enabled(e, kItemNumerator));
    EXPECT_TRUE(Enabled(e, kItemDenominator));

    // The new set came up with this item off, as checked above, so the test enables it by hand
    // before ticking it.
    e.Grid().FindItem(ItemOf(e, kItemFit))->enabled = true;
    Tick(e, kItemFit, true);
    EXPECT_FALSE(Enabled(e, kItemScale));
    EXPECT_FALSE(Enabled(e, kItemLandX));
    EXPECT_FALSE(Enabled(e, kItemPortY));
    // Centring is what locks the offsets, and fitting is what locks the scale. With centring off
    // the offsets open, but the scale stays locked because fitting is still ticked.
    Tick(e, kItemCenter, false);
    EXPECT_TRUE(Enabled(e, kItemLandX));
    EXPECT_TRUE(Enabled(e, kItemPortY));
    EXPECT_FALSE(Enabled(e, kItemScale));
    const int denominator = ItemOf(e, kItemDenominator);
    // The file keeps three decimals: 75.12345 is written as 75.123, and the fresh store below
    // reads 75.123, not the value entered here.
    ASSERT_TRUE(e.Grid().SetItemDouble(denominator, 75.12345));
    Notify(e, denominator);
    EditText(e, kItemDescription, "平面 A3");

    // Each entry keeps its own set: delete the one shown, whatever shares its name.
    SelectEntry(e, 0);
    EXPECT_EQ(e.ShownSet()->strName, "Alpha");
    ui::click_item(e.hwnd(), IDC_PS_DELETE);
    EXPECT_EQ(Entries(e), (std::vector<std::string>{"Beta", "打印设置3"}));
    // A delete selects no neighbour: nothing is shown and the grid is empty until an entry is
    // picked.
    EXPECT_EQ(e.ShownSet(), nullptr);
    EXPECT_TRUE(e.Grid().sections().empty());
    // Alpha was index 0 of the store, so Beta has moved from index 2 to 1 and 打印设置3 from 1 to 0.
    // Entry 0 must still lead to Beta, which fails if the entries keep their old indexes.
    SelectEntry(e, 0);
    EXPECT_EQ(e.ShownSet()->strName, "Beta");
    ui::click_item(e.hwnd(), IDC_PS_SAVE);
  });
  ASSERT_TRUE(user_.unexpected().empty()) << user_.unexpected().front();

  // Python reads what was written, in code page 936.
  const cad_testing::ScriptRun read = cad_testing::run_command(
      cad_testing::python() +
      " -c \"import configparser,sys; c=configparser.ConfigParser(interpolation=None); "
      "c.optionxform=str; c.read(sys.argv[1], encoding='gbk'); "
      "print(c['PlotSet']['PlotSetVer'], c['PlotSet']['SetCount'], c['DefaultPlotSet']['PDF']); "
      "print(c['PlotSet']['Set1']); print(c['PlotSet']['Set2'])\" '" +
      (user_dir_ / kPlotSetFileName).string() + "'");
  ASSERT_EQ(read.exit_code, 0) << read.output;
  // Version, number of sets and PDF default. Saving carries on the version it loaded, 3, and does
  // not raise it.
  EXPECT_NE(read.output.find("3 2 Alpha\n"), std::string::npos) << read.output;
  // The sets in list order, Alpha deleted.
  EXPECT_EQ(read.output.find("Alpha|"), std::string::npos) << read.output;
  EXPECT_NE(read.output.find("打印设置3||DWG To PDF.pc3"), std::string::npos) << read.output;
  EXPECT_NE(read.output.find("Beta|平面 A3|Tovra PDF.pc3|TKA4|TK_A4_(297.00_x_210.00_MM)|纵向|"),
            std::string::npos)
      << read.output;
  EXPECT_NE(read.output.find("|1.000|75.123|"), std::string::npos) << read.output;

  // The user's copy now has the same version as the module's, so the load keeps it. Reading the
  // module copy by mistake would bring Alpha back. The order is the store's, in which the new set
  // was appended, not that of the sorted list.
  CPlotSetStore store;
  LoadPlotSetsIni(store, user_dir_, module_dir_);
  ASSERT_EQ(store.arrPlotSets.size(), 2u);
  EXPECT_EQ(store.nPlotSetVer, 3);
  const PlotSet& beta = store.arrPlotSets[1];
  EXPECT_EQ(store.arrPlotSets[0].strName, "打印设置3");
  EXPECT_EQ(beta.strName, "Beta");
  EXPECT_EQ(beta.strPlotter, kTovra);
  EXPECT_EQ(beta.strScaleName, "自定义");
  EXPECT_DOUBLE_EQ(beta.dScaleDenominator, 75.123);
  EXPECT_TRUE(beta.bFitToPaper);
  EXPECT_FALSE(beta.bCenterPlot);
  // The deleted default stays named.
  EXPECT_EQ(store.m_defaultSets.PdfSetName, "Alpha");
}

// Each item of the table shows its own field of the set, and an edit of a flag or a number
// lands in that field: a row naming another field would show or change the wrong setting.
TEST_F(PlotSetEditorTest, EachItemShowsAndTakesBackItsOwnField) {
  PlotSet set = Named("all");
  set.strDescription = "平面";
  // Flags alternate and numbers differ, so that two rows that swapped fields would show.
  int n = 0;
  for (const PlotSetItemRow& row : PlotSetItemRows()) {
    ++n;
    if (auto* flag = std::get_if<bool PlotSet::*>(&row.field))
      set.*(*flag) = n % 2 == 0;
    // A quarter survives the three decimals of the file unchanged: with n at 12 the field is 12.25
    // before and after the trip through the file.
    if (auto* number = std::get_if<double PlotSet::*>(&row.field))
      set.*(*number) = n + 0.25;
  }
  WriteModuleCopy(1, {set});
  DlgPlotSetting editor(module_.get());
  RunEditor(editor, [&](DlgPlotSetting& e) {
    ASSERT_NE(e.ShownSet(), nullptr);
    const PlotSet& shown = *e.ShownSet();
    // Each row is checked and then edited in the same pass, while `set` keeps the original values.
    // A later row must therefore still show its original value, so an edit that spills over into a
    // later row's field is caught too.
    for (const PlotSetItemRow& row : PlotSetItemRows()) {
      SCOPED_TRACE(row.label);
      const int id = ItemOf(e, row.item);
      if (auto* flag = std::get_if<bool PlotSet::*>(&row.field)) {
        // Starts as the opposite of the expected flag, so a getter that reports success without
        // writing the value fails the check below.
        bool value = !(set.*(*flag));
        ASSERT_TRUE(e.Grid().GetItemBool(id, value));
        EXPECT_EQ(value, set.*(*flag));
        Tick(e, row.item, !value);
        EXPECT_EQ(shown.*(*flag), !value);
      } else if (auto* number = std::get_if<double PlotSet::*>(&row.field)) {
        double value = 0;
        ASSERT_TRUE(e.Grid().GetItemDouble(id, value));
        EXPECT_DOUBLE_EQ(value, set.*(*number));
        // This changes the grid only; the set takes the number when the notice follows.
        ASSERT_TRUE(e.Grid().SetItemDouble(id, value + 10));
        Notify(e, id);
        EXPECT_DOUBLE_EQ(shown.*(*number), value + 10);
      } else if (row.item != kItemPaper) {  // the paper shows the plotter's media
        // A field that is neither a flag nor a number has to be a string: std::get throws for
        // another type. Strings are only compared here, not edited.
        EXPECT_EQ(Shown(e, row.item), set.*std::get<std::string PlotSet::*>(row.field));
      }
    }
  });
}

TEST_F(PlotSetEditorTest, SavingKeepsStaleKeysAndSettingsClearsReadOnlyAndReportsARefusal) {
  WriteModuleCopy(2, {Named("one"), Named("two"), Named("three")});
  const fs::path user = user_dir_ / kPlotSetFileName;
  fs::copy_file(module_dir_ / kPlotSetFileName, user);
  ASSERT_TRUE(profile::write_string(user, "Setting", "BARCODE", "1|{条码}|001").ok());
  // Made read-only last, since the write above needs a writable file. The save has to clear the
  // attribute itself to get its changes in.
  ASSERT_TRUE(platform::fs::set_read_only(user, true).ok());
  user_.answer(kSaved, ui::IDOK);
  DlgPlotSetting editor(module_.get());
  RunEditor(editor, [&](DlgPlotSetting& e) {
    ASSERT_EQ(Entries(e), (std::vector<std::string>{"one", "three", "two"}));
    // Entry 1 of the sorted list is "three", which is the third set in the file. Deleting by list
    // position would remove "two" instead, and the check of Set2 would show it.
    SelectEntry(e, 1);
    ui::click_item(e.hwnd(), IDC_PS_DELETE);
    ui::click_item(e.hwnd(), IDC_PS_SAVE);
  });
  EXPECT_EQ(user_.message_lines().size(), 1u);
  // The remaining sets move up to Set1 and Set2, and the count of 2 is what keeps a later load
  // from reading the old Set3.
  EXPECT_EQ(Value("PlotSet", "SetCount"), "2");
  EXPECT_EQ(Value("PlotSet", "Set2").substr(0, 4), "two|");
  EXPECT_EQ(Value("PlotSet", "Set3").substr(0, 6), "three|");  // stale, not read back
  EXPECT_EQ(Value("Setting", "BARCODE"), "1|{条码}|001");

  // A copy the profile layer cannot write gives no success.
  ASSERT_TRUE(platform::fs::set_read_only(user, false).ok());
  fs::remove(user);
  // A folder where the file should be, which the load cannot remove either.
  fs::create_directories(user);
  // A folder with something in it is not deleted by a plain remove, so the obstacle is still there
  // when the editor saves.
  cad_testing::write_text(user / "kept", "x");
  // A second user without an answer for the success text: should the editor report success after
  // all, the message shows up in unexpected(). RunEditor is not used here because it registers its
  // script with the fixture's user.
  ui::ScriptedUser refusing;
  ui::ScopedUser scoped(&refusing);
  refusing.answer_containing("打印设置未能保存", ui::IDOK);
  refusing.on_dialog(IDD_PLOT_SETTING, [&](const ui::DialogShown& shown) {
    ui::click_item(shown.hwnd, IDC_PS_SAVE);
    ui::click_item(shown.hwnd, ui::IDCANCEL);
  });
  DlgPlotSetting second(module_.get());
  second.SetFolders(user_dir_, module_dir_);
  second.do_modal();
  ASSERT_EQ(refusing.message_lines().size(), 1u);
  EXPECT_EQ(refusing.message_lines()[0].find(kSaved), std::string::npos);
  EXPECT_TRUE(refusing.unexpected().empty());
}

// Run before any plot command, the editor's paper lists keep the sizes of the project's
// frame block, as the plug-in's start-up read it; its buttons carry their pictures.
TEST_F(PlotSetEditorTest, ThePaperListFollowsTheStartUpsFrameBlockAndTheButtonsHavePictures) {
  ASSERT_TRUE(
      profile::write_string(GetAppDataFolder() / "CurPrjInfo.ini", "PrjInfo", "T0_BlockName", "A3")
          .ok());
  // The block name is taken from the project file by this call, so it has to come after the write
  // and before the editor opens. With A3 as the block, TKA4 drops out of the plotter's two papers
  // and only TKA3 is left.
  ASSERT_TRUE(LoadCurPrjInfo(*module_));
  WriteModuleCopy(1, {Named("tk", kTovra)});
  DlgPlotSetting editor(module_.get());
  RunEditor(editor, [&](DlgPlotSetting& e) {
    EXPECT_EQ(e.Grid().FindItem(ItemOf(e, kItemPaper))->options,
              (std::vector<std::string>{"TKA3"}));
    for (int id : {IDC_PS_NEW, IDC_PS_DELETE, IDC_PS_SAVE, IDC_PS_DEFAULT, ui::IDCANCEL}) {
      SCOPED_TRACE(id);
      EXPECT_FALSE(e.item_as<ui::Button>(id)->image().empty());
    }
  });
}

TEST_F(PlotSetEditorTest, AHigherModuleVersionReplacesTheUserCopy) {
  WriteModuleCopy(2, {Named("old")});
  // Copied before the module copy is raised to version 5, so the user's file stays at 2 and is the
  // older one when the editor loads.
  fs::copy_file(module_dir_ / kPlotSetFileName, user_dir_ / kPlotSetFileName);
  WriteModuleCopy(5, {Named("new")});
  user_.answer(kSaved, ui::IDOK);
  DlgPlotSetting editor(module_.get());
  RunEditor(editor, [&](DlgPlotSetting& e) {
    EXPECT_EQ(Entries(e), (std::vector<std::string>{"new"}));
    ui::click_item(e.hwnd(), IDC_PS_SAVE);
  });
  // The user's copy must take over the higher version. If it stayed at 2, the next load would find
  // the module copy newer again and discard what was saved.
  EXPECT_EQ(Value("PlotSet", "PlotSetVer"), "5");
  EXPECT_EQ(Value("PlotSet", "Set1").substr(0, 4), "new|");
}

// The first save of a user who has no copy yet: the module copy's stamp settings, which
// the editor never writes, come along into the user's copy, and so do the sets' changes.
TEST_F(PlotSetEditorTest, TheFirstSaveKeepsTheModuleCopysSettings) {
  struct Case {
    const char* what;
    bool newerModule;  // the user's copy was older: the load deleted it
  };
  for (const Case& c : {Case{"no user copy", false}, Case{"an older user copy", true}}) {
    SCOPED_TRACE(c.what);
    // Does nothing in the first pass; in the second it removes the copy that the first pass saved.
    fs::remove(user_dir_ / kPlotSetFileName);
    if (c.newerModule) {
      WriteModuleCopy(1, {Named("old")});
      fs::copy_file(module_dir_ / kPlotSetFileName, user_dir_ / kPlotSetFileName);
    }
    WriteModuleCopy(3, {Named("one"), Named("two")});
    const std::string barcode = "1|{条码}|001|0.5|1|2.5|-2.0|1|设计院|0.5|-2.5|2.0|1";
    ASSERT_TRUE(
        profile::write_string(module_dir_ / kPlotSetFileName, "Setting", "BARCODE", barcode).ok());
    user_.answer(kSaved, ui::IDOK);
    DlgPlotSetting editor(module_.get());
    RunEditor(editor, [&](DlgPlotSetting& e) {
      SelectEntry(e, 0);
      ui::click_item(e.hwnd(), IDC_PS_DELETE);
      ui::click_item(e.hwnd(), IDC_PS_SAVE);
    });
    // Compared as a whole with the line put into the module copy: the save has to bring it over
    // unchanged, also when the load has just deleted an older user copy.
    EXPECT_EQ(Value("Setting", "BARCODE"), barcode);
    EXPECT_EQ(Value("PlotSet", "SetCount"), "1");
    EXPECT_EQ(Value("PlotSet", "PlotSetVer"), "3");
    // The module copy stays as it was shipped.
    EXPECT_EQ(profile::get_string(module_dir_ / kPlotSetFileName, "PlotSet", "SetCount", "", 64),
              "2");
  }
}

TEST_F(PlotSetEditorTest, SelectModeHandsTheSetBackOnSaveOnlyAndWritesNoFile) {
  PlotSet target = Named("mine");
  // The saving pass comes first on purpose: it leaves "kept" and 纵向 in the target, and the second
  // pass, which edits both and then exits, must leave exactly these. The target lives outside the
  // loop because the editor writes back into it.
  for (const bool save : {true, false}) {
    SCOPED_TRACE(save);
    DlgPlotSetting editor(module_.get());
    editor.SelectSet(target);
    const int answer = RunEditor(editor, [&](DlgPlotSetting& e) {
      EXPECT_EQ(Entries(e), (std::vector<std::string>{"mine"}));
      for (int id : {IDC_PS_NEW, IDC_PS_DELETE, IDC_PS_DEFAULT})
        EXPECT_FALSE(e.item(id)->enabled()) << id;
      EXPECT_TRUE(e.item(IDC_PS_SAVE)->enabled());
      Choose(e, kItemOrientation, save ? "纵向" : "横向");
      EditText(e, kItemDescription, save ? "kept" : "dropped");
      if (save)
        ui::click_item(e.hwnd(), IDC_PS_SAVE);
    });
    EXPECT_EQ(answer, save ? ui::IDOK : ui::IDCANCEL);
    EXPECT_EQ(target.strDescription, "kept");
    EXPECT_EQ(target.strOrientation, "纵向");
  }
  // The changes went to the caller's set alone, so even the pass that saved must not have created
  // the user's file.
  EXPECT_FALSE(fs::exists(user_dir_ / kPlotSetFileName));
}

TEST_F(PlotSetEditorTest, DefaultChoosesTheDefaultSetsAndTheTableButtonOpensTheTable) {
  module_->plotCheck.CreatePdf = "1";
  WriteModuleCopy(1, {Named("a"), Named("b")});
  user_.answer(kSaved, ui::IDOK);
  // Registered before the editor opens, because this dialog comes up modally inside the click on
  // the Default button.
  user_.on_dialog(IDD_DEFAULT_PLOT_SETTING, [&](const ui::DialogShown& shown) {
    auto* dialog = ui::Dialog::from_hwnd(shown.hwnd);
    for (int id : {IDC_EDIT_PLT_SET, IDC_EDIT_PDF_SET, IDC_EDIT_DWF_SET})
      EXPECT_FALSE(dialog->item(id)->visible()) << id;
    auto* pdf = dialog->item_as<ui::ComboBox>(IDC_DPS_PDF_LIST);
    ASSERT_EQ(pdf->count(), 2);
    // The module copy names its first set as the PDF default, so "a" is selected at first.
    // Choosing entry 1 makes it "b", which reaches the file only with the editor's save.
    EXPECT_EQ(pdf->item_text(pdf->cur_sel()), "a");
    pdf->set_cur_sel(1);
    ui::click_item(shown.hwnd, ui::IDOK);
  });
  platform::shell::ShellRecorder shell;
  DlgPlotSetting editor(module_.get());
  RunEditor(editor, [&](DlgPlotSetting& e) {
    ui::click_item(e.hwnd(), IDC_PS_DEFAULT);
    // Both text items get the same notice, but only the plot style table opens a file; the name
    // must not, hence exactly one recorded open below.
    const int table = ItemOf(e, kItemStyleSheet);
    // The editor's answers to the notices mean nothing: what the shell opened tells.
    (void)platform::win::send_message(e.hwnd(), WM_GRID_TEXT_DONE, static_cast<ui::WParam>(table),
                                      0);
    (void)platform::win::send_message(e.hwnd(), WM_GRID_TEXT_DONE,
                                      static_cast<ui::WParam>(ItemOf(e, kItemName)), 0);
    ui::click_item(e.hwnd(), IDC_PS_SAVE);
  });
  EXPECT_EQ(Value("DefaultPlotSet", "PDF"), "b");
  const std::vector<platform::shell::ShellOpen> opens = shell.opens();
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_EQ(opens[0].verb, "open");
  EXPECT_EQ(fs::path(opens[0].file).filename(), "acad.ctb");
  // The set holds just the file name "acad.ctb", so the editor has to find the table's full path
  // before it hands it to the shell.
  EXPECT_TRUE(fs::exists(opens[0].file)) << opens[0].file;
}

}  // namespace
