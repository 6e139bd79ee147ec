// The editor's window: the list of set names and the property grid of the shown set.
#include <algorithm>
#include <cstdlib>

#include "cadplugin/core/base/module_state.h"
#include "cadplugin/core/base/plugin_folders.h"
#include "cadplugin/core/dialogs/message_boxes.h"
#include "cadplugin/core/dialogs/tool_windows.h"
#include "cadplugin/core/drawing/cad_folders.h"
#include "cadplugin/tools/batch_plot/dlg_default_plot_setting.h"
#include "cadplugin/tools/batch_plot/dlg_plot_setting.h"
#include "cadplugin/tools/batch_plot/tool_pictures.h"
#include "platform/cad/host/cad_host.h"
#include "platform/cad/plot/plot_service.h"
#include "platform/cad/plot/plot_validator.h"
#include "platform/shell/shell.h"
#include "platform/text/case.h"
#include "platform/text/format.h"
#include "platform/ui/dialogs/controls_list.h"
#include "platform/ui/paint/system_colours.h"

namespace ui = platform::ui;
namespace win = platform::win;
namespace fs = std::filesystem;

namespace {

constexpr ui::Uint kPlotSettingChild = win::WS_CHILD | win::WS_VISIBLE;
// Ids of texts registered at run time by RegisterPlotSettingResources. The new-name text takes a
// number and the taken-name text takes a string, so their format marks must match the calls in
// OnNew and RenameShownSet.
constexpr int kNewSetNameId = 39004;
constexpr int kEmptyNameId = 39021;
constexpr int kTakenNameId = 39022;
// Both a list entry and a stored value: ApplyEnabling and OnItemChanged compare against this exact
// text to decide whether the two scale numbers can be edited.
constexpr const char* kCustomScale = "自定义";
// The stored text has no escaping: a bar splits a field, a line break ends the INI line.
constexpr const char* kNoBarOrBreak = "打印设置的名称和描述不能含有“|”、回车或换行.";
constexpr const char* kSaveFailed = "打印设置未能保存，请检查以下文件是否可写：\r\n%s";

// The bordered Static only marks the place of the property grid, which on_init_dialog creates over
// it. The list box sorts itself, so a list position says nothing about a set's index in the store.
ui::DialogTemplate PlotSettingTemplate() {
  ui::DialogTemplate d;
  d.caption = "打印设置";
  d.style = win::WS_POPUP | win::WS_CAPTION | ui::WS_SYSMENU | ui::DS_MODALFRAME;
  d.font_face = "MS Shell Dlg";
  d.font_points = 9;
  d.rect = ui::DluRect{0, 0, 458, 339};
  const ui::Uint button = kPlotSettingChild | ui::WS_TABSTOP;
  d.controls = {
      {"Static", "", IDC_PS_GRID, kPlotSettingChild | ui::WS_BORDER, ui::DluRect{88, 31, 363, 301}},
      {"ListBox", "", IDC_PS_LIST,
       kPlotSettingChild | ui::WS_TABSTOP | ui::WS_BORDER | ui::WS_VSCROLL | ui::LBS_SORT |
           ui::LBS_NOTIFY,
       ui::DluRect{1, 30, 84, 302}},
      {"Button", "新建", IDC_PS_NEW, button, ui::DluRect{1, 3, 45, 24}},
      {"Button", "删除", IDC_PS_DELETE, button, ui::DluRect{48, 3, 45, 24}},
      {"Button", "保存", IDC_PS_SAVE, button, ui::DluRect{95, 3, 45, 24}},
      {"Button", "默认", IDC_PS_DEFAULT, button, ui::DluRect{142, 3, 45, 24}},
      {"Button", "退出", ui::IDCANCEL, button, ui::DluRect{190, 3, 45, 24}},
  };
  return d;
}

// Runs before the Dialog base is constructed. The texts share the template's guard, so they are
// registered together with it and only once.
int RegisterPlotSettingResources() {
  if (!ui::find_dialog(IDD_PLOT_SETTING)) {
    ui::register_dialog(IDD_PLOT_SETTING, PlotSettingTemplate());
    ui::register_string(kNewSetNameId, "打印设置%d");
    ui::register_string(kEmptyNameId, "打印设置的名称不能为空.");
    ui::register_string(kTakenNameId, "已经存在名称为【%s】的打印设置.");
  }
  return IDD_PLOT_SETTING;
}

bool HasBarOrBreak(const std::string& text) {
  return text.find_first_of("|\r\n") != std::string::npos;
}

// The position of `text` in `list` (exact), 0 when it is not there.
int IndexIn(const std::vector<std::string>& list, const std::string& text) {
  const auto at = std::find(list.begin(), list.end(), text);
  return at == list.end() ? 0 : static_cast<int>(at - list.begin());
}

// The value of one of the shown set's items into `into`. Each is read as the kind it was
// added as, so the grid refuses only a list without entries, and `into` keeps its value.
void ReadItem(const CPropertyGrid& grid, int id, std::string& into) {
  (void)grid.GetItemText(id, into);  // a list without entries: `into` keeps its value
}
void ReadItem(const CPropertyGrid& grid, int id, bool& into) {
  (void)grid.GetItemBool(id, into);  // a yes/no item of the set's own: always read
}
void ReadItem(const CPropertyGrid& grid, int id, double& into) {
  (void)grid.GetItemDouble(id, into);  // a number item of the set's own: always read
}

// Both names are upper-cased before comparing, so "a3" and "A3" count as the same set name.
bool SameNameNoCase(const std::string& a, const std::string& b) {
  return platform::text::to_upper(a) == platform::text::to_upper(b);
}

}  // namespace

// Edits one set without the set file. The dialog works on a copy and OnSave writes it back to
// `set`, so leaving with the exit button keeps the caller's record unchanged and returns 0. A null
// set also returns 0, without opening a window.
int EditSetInSelectMode(CAcorelModule* module, PlotSet* set, ui::Hwnd parent) {
  if (set == nullptr)
    return 0;
  DlgPlotSetting editor(module, parent);
  editor.bSelectMode = 1;
  editor.pSelectTarget = set;
  return editor.do_modal() == ui::IDOK ? 1 : 0;
}

DlgPlotSetting::DlgPlotSetting(CAcorelModule* module, ui::Hwnd parent)
    : Dialog(RegisterPlotSettingResources(), parent), m_pModule(module) {}

DlgPlotSetting::~DlgPlotSetting() = default;

CAcorelModule* DlgPlotSetting::Module() const {
  return m_pModule ? m_pModule : Acorel();
}

// A folder set on the dialog wins over the application data folder; an empty path means none was
// set.
fs::path DlgPlotSetting::UserFolder() const {
  return m_userFolder.empty() ? GetAppDataFolder() : m_userFolder;
}

fs::path DlgPlotSetting::ModuleFolder() const {
  return m_moduleFolder.empty() ? GetModuleFolder() : m_moduleFolder;
}

// The pointer leads into arrPlotSets, so adding or erasing sets invalidates it; fetch it again
// afterwards. Null means that no set is shown, either because nCurSet is -1 or because it lies
// past the end.
PlotSet* DlgPlotSetting::ShownSet() {
  if (nCurSet < 0 || nCurSet >= static_cast<int>(m_store.arrPlotSets.size()))
    return nullptr;
  return &m_store.arrPlotSets[nCurSet];
}

// Calls the free function of the same name; the leading :: keeps the method from calling itself.
// Without a module the list is empty.
std::vector<std::string> DlgPlotSetting::GetPlotDeviceNames() {
  CAcorelModule* module = Module();
  if (module == nullptr)
    return {};
  return ::GetPlotDeviceNames(module->host.plot_service().validator());
}

std::vector<std::string> DlgPlotSetting::GetPlotStyleTableNames() {
  std::vector<std::string> names;
  CAcorelModule* module = Module();
  if (module == nullptr)
    return names;
  platform::cad::plot::PlotSettingsValidator& validator = module->host.plot_service().validator();
  // The refresh comes before the list is read, so that tables added since the last look are
  // included.
  validator.refresh_lists();
  for (std::string& name : validator.plot_style_sheet_list())
    if (name.find(".stb") == std::string::npos)  // colour-dependent tables only
      names.push_back(std::move(name));
  return names;
}

std::vector<std::string> DlgPlotSetting::GetUnitNames() {
  return {"毫米", "英寸"};
}

std::vector<std::string> DlgPlotSetting::GetOrientationNames() {
  return {"纵向", "横向"};
}

// The custom entry must stay first, because IndexIn returns 0 for a name it can't find and the
// grid then shows the custom entry. The texts are also parsed: OnItemChanged takes both scale
// numbers from entries that contain a colon.
std::vector<std::string> DlgPlotSetting::GetScaleNames() {
  return {kCustomScale, "1:1",       "1:2",       "1:4",       "1:5",       "1:8",
          "1:10",       "1:16",      "1:20",      "1:30",      "1:40",      "1:50",
          "1:100",      "2:1",       "4:1",       "8:1",       "10:1",      "100:1",
          "1/128\"=1'", "1/64\"=1'", "1/32\"=1'", "1/16\"=1'", "3/32\"=1'", "1/8\"=1'",
          "3/16\"=1'",  "1/4\"=1'",  "3/8\"=1'",  "1/2\"=1'",  "3/4\"=1'",  "1\"=1'",
          "3\"=1'",     "6\"=1'",    "1'=1'"};
}

// The base call comes first, since the code below looks up the controls. The grid must exist
// before FillSetList, which builds the first set's sections in it.
bool DlgPlotSetting::on_init_dialog() {
  Dialog::on_init_dialog();
  for (auto [button, picture] :
       {std::pair{IDC_PS_NEW, IDB_NEW}, std::pair{IDC_PS_DELETE, IDB_DELETE},
        std::pair{IDC_PS_SAVE, IDB_SAVE}, std::pair{IDC_PS_DEFAULT, IDB_DEFAULT},
        std::pair{ui::IDCANCEL, IDB_EXIT}})
    SetButtonPicture(*this, button, picture);
  // Select mode edits a single given set, so adding, deleting and choosing defaults are switched
  // off. Save stays on, because there it hands the result back to the caller.
  for (int id : {IDC_PS_NEW, IDC_PS_DELETE, IDC_PS_DEFAULT})
    if (ui::Control* button = item(id))
      button->enable(bSelectMode == 0);
  ui::Control* place = item(IDC_PS_GRID);
  // The grid takes the placeholder's rectangle and id, and the placeholder is hidden so that the
  // two don't overlap. If the placeholder is missing, the grid fills the client area.
  const ui::Rect at = place ? place->rect() : client_rect();
  if (place)
    place->show(false);
  if (wndGrid.Create(kPlotSettingChild, at, hwnd(), IDC_PS_GRID).ok()) {
    wndGrid.SetGutterWidth(250);
    wndGrid.SetBackColor(ui::get_sys_color(ui::COLOR_WINDOW));
    wndGrid.SetShadeColor(ui::get_sys_color(ui::COLOR_BTNFACE));
    wndGrid.SetTextColor(ui::get_sys_color(ui::COLOR_WINDOWTEXT));
    wndGrid.SetTitleColor(ui::get_sys_color(ui::COLOR_WINDOWTEXT));
  }
  wndList = item_as<ui::ListBox>(IDC_PS_LIST);
  // In select mode the store holds just a copy of the target set and no file is read. Otherwise
  // the sets come from the settings file in the user or module folder.
  if (bSelectMode != 0) {
    m_store.arrPlotSets.clear();
    if (pSelectTarget != nullptr)
      m_store.arrPlotSets.push_back(*pSelectTarget);
    FillSetList();
  } else {
    LoadPlotSetsIni(m_store, UserFolder(), ModuleFolder());
    FillSetList();
  }
  return true;
}

// Rebuilds the list from the store and shows the set behind its first entry. With an empty store
// nothing is shown and both current indexes stay -1.
void DlgPlotSetting::FillSetList() {
  if (wndList == nullptr)
    return;
  ClearShownSet();
  wndList->reset_content();
  // Each entry carries its set's index + 1, so that two sets of one name stay apart.
  for (size_t i = 0; i < m_store.arrPlotSets.size(); ++i) {
    // add_string returns the sorted position, which need not be i. With sets "B" and "A" in the
    // store, "A" ends up at entry 0 carrying 2, and "B" at entry 1 carrying 1.
    const int at = wndList->add_string(m_store.arrPlotSets[i].strName);
    wndList->set_item_data(at, i + 1);
  }
  if (wndList->count() == 0)
    return;
  wndList->set_cur_sel(0);
  nCurListItem = 0;
  // The set to show comes from the entry's data, not from the entry number: data 2 on entry 0
  // means set 1.
  nCurSet = static_cast<int>(wndList->item_data(0)) - 1;
  if (PlotSet* set = ShownSet())
    ShowPlotSet(*set);
}

// The reverse of the entry data: searches for the entry that carries index + 1, since sorting
// breaks any direct relation. Returns -1 without a list or a match.
int DlgPlotSetting::ListEntryOfSet(int index) const {
  if (wndList == nullptr)
    return -1;
  for (int i = 0; i < wndList->count(); ++i)
    if (static_cast<int>(wndList->item_data(i)) == index + 1)
      return i;
  return -1;
}

// Adds the five sections for `set` and stores the grid's ids in it, which OnItemChanged and
// ClearShownSet rely on later. With `fresh` the set first gets default values, and each item is
// read back after it is added, so the set ends up holding what the grid shows. Without `fresh` the
// readers do nothing and the stored values stay.
void DlgPlotSetting::BuildSections(PlotSet& set, bool fresh) {
  CPropertyGrid& g = wndGrid;
  auto& s = set.nSectionIds;
  auto& ids = set.nItemIds;
  CAcorelModule* module = Module();
  auto text = [&](int item, std::string& into) {
    if (fresh)
      ReadItem(g, ids[item], into);
  };
  auto flag = [&](int item, bool& into) {
    if (fresh)
      ReadItem(g, ids[item], into);
  };
  auto number = [&](int item, double& into) {
    if (fresh)
      ReadItem(g, ids[item], into);
  };
  // These defaults must be in place before the items are added, because the items take their
  // starting values from the set.
  if (fresh) {
    set.bSwapOrientation = set.bFitToPaper = set.bScaleLineweights = false;
    set.bCenterPlot = true;
    set.dScaleNumerator = 1.1;
    set.dScaleDenominator = 100.2;
    set.dLandOffsetX = set.dLandOffsetY = set.dPortOffsetX = set.dPortOffsetY = 0;
    set.bPlotLineweights = set.bPlotStyles = set.bPlotToFile = true;
    set.bPaperSpaceLast = set.bHidePaperSpace = set.bPlotStamp = false;
    set.strOrientation = "纵向";
    set.strUnits = "毫米";
    set.strScaleName = kCustomScale;
  }

  s[0] = g.AddSection("打印设置信息");
  ids[kItemName] = g.AddStringItem(s[0], "名称", set.strName);
  text(kItemName, set.strName);
  ids[kItemDescription] = g.AddTextItem(s[0], "描述", set.strDescription);
  text(kItemDescription, set.strDescription);

  s[1] = g.AddSection("常用设置");
  const std::vector<std::string> devices = GetPlotDeviceNames();
  // A new set gets entry 0, and the read below stores that device's name in it. If there are no
  // devices, the read leaves strPlotter alone.
  ids[kItemPlotter] =
      g.AddComboItem(s[1], "打印机", devices, fresh ? 0 : IndexIn(devices, set.strPlotter));
  text(kItemPlotter, set.strPlotter);
  // A new set starts with the single paper entry "无" and empty lookup lists. The real sizes arrive
  // when the user changes the plotter and OnItemChanged refills the list.
  if (fresh) {
    m_shownPaper = {};
    ids[kItemPaper] = g.AddComboItem(s[1], "纸张大小", {"无"}, 0);
    set.strPaperName = set.strMediaName = "无";
    text(kItemPaper, set.strPaperName);
  } else {
    // The project's frame block name as the last settings file read gives it: the start-up
    // load and the plot commands both set it there.
    m_shownPaper = module ? GetPaperNames(module->host.plot_service().validator(), set.strPlotter,
                                          module->projectInfo.T0_BlockName)
                          : CPaperLists{};
    const auto& shown = m_shownPaper.arrPaperNames;
    // The paper name shown and the media name stored are parallel lists joined by position. A
    // paper found at entry 3 takes media name 3; if it is not found, or the media list is shorter,
    // the stored media name is kept.
    const auto at = std::find(shown.begin(), shown.end(), set.strPaperName);
    if (at != shown.end() &&
        static_cast<size_t>(at - shown.begin()) < m_shownPaper.arrMediaNames.size())
      set.strMediaName = m_shownPaper.arrMediaNames[at - shown.begin()];
    ids[kItemPaper] = g.AddComboItem(s[1], "纸张大小", shown, IndexIn(shown, set.strPaperName));
  }
  const std::vector<std::string> orientations = GetOrientationNames();
  ids[kItemOrientation] =
      g.AddComboItem(s[1], "纸张方向", orientations, IndexIn(orientations, set.strOrientation));
  text(kItemOrientation, set.strOrientation);
  ids[kItemSwap] = g.AddBoolItem(s[1], "横纵打印相反", set.bSwapOrientation);
  flag(kItemSwap, set.bSwapOrientation);
  const std::vector<std::string> tables = GetPlotStyleTableNames();
  // Added with AddListItem, unlike the combo items; a press on its button reaches OnItemButton,
  // which opens the table file.
  ids[kItemStyleSheet] =
      g.AddListItem(s[1], "打印样式表", tables, fresh ? 0 : IndexIn(tables, set.strStyleSheet));
  text(kItemStyleSheet, set.strStyleSheet);

  s[2] = g.AddSection("打印比例");
  ids[kItemFit] = g.AddBoolItem(s[2], "布满图纸", set.bFitToPaper, !fresh);
  flag(kItemFit, set.bFitToPaper);
  const std::vector<std::string> units = GetUnitNames();
  ids[kItemUnits] = g.AddComboItem(s[2], "单位", units, IndexIn(units, set.strUnits));
  text(kItemUnits, set.strUnits);
  const std::vector<std::string> scales = GetScaleNames();
  ids[kItemScale] = g.AddComboItem(s[2], "比例", scales, IndexIn(scales, set.strScaleName));
  text(kItemScale, set.strScaleName);
  ids[kItemNumerator] = g.AddDoubleItem(s[2], "比例分子", set.dScaleNumerator, "");
  number(kItemNumerator, set.dScaleNumerator);
  ids[kItemDenominator] = g.AddDoubleItem(s[2], "比例分母", set.dScaleDenominator, "");
  number(kItemDenominator, set.dScaleDenominator);
  ids[kItemScaleLineweights] = g.AddBoolItem(s[2], "缩放线宽", set.bScaleLineweights);
  flag(kItemScaleLineweights, set.bScaleLineweights);

  s[3] = g.AddSection("打印偏移");
  ids[kItemCenter] = g.AddBoolItem(s[3], "居中打印", set.bCenterPlot);
  flag(kItemCenter, set.bCenterPlot);
  ids[kItemLandX] = g.AddDoubleItem(s[3], "横向图框X向偏移", set.dLandOffsetX, "");
  number(kItemLandX, set.dLandOffsetX);
  ids[kItemLandY] = g.AddDoubleItem(s[3], "横向图框Y向偏移", set.dLandOffsetY, "");
  number(kItemLandY, set.dLandOffsetY);
  ids[kItemPortX] = g.AddDoubleItem(s[3], "竖向图框X向偏移", set.dPortOffsetX, "");
  number(kItemPortX, set.dPortOffsetX);
  ids[kItemPortY] = g.AddDoubleItem(s[3], "竖向图框Y向偏移", set.dPortOffsetY, "");
  number(kItemPortY, set.dPortOffsetY);

  s[4] = g.AddSection("打印选项");
  ids[kItemPlotLineweights] = g.AddBoolItem(s[4], "打印对象线宽", set.bPlotLineweights);
  flag(kItemPlotLineweights, set.bPlotLineweights);
  ids[kItemPlotStyles] = g.AddBoolItem(s[4], "按样式打印", set.bPlotStyles);
  flag(kItemPlotStyles, set.bPlotStyles);
  ids[kItemPaperSpaceLast] = g.AddBoolItem(s[4], "最后打印图纸空间", set.bPaperSpaceLast);
  flag(kItemPaperSpaceLast, set.bPaperSpaceLast);
  ids[kItemHidePaperSpace] = g.AddBoolItem(s[4], "隐藏图纸空间对象", set.bHidePaperSpace);
  flag(kItemHidePaperSpace, set.bHidePaperSpace);
  ids[kItemPlotStamp] = g.AddBoolItem(s[4], "打印戳记", set.bPlotStamp);
  flag(kItemPlotStamp, set.bPlotStamp);
  ids[kItemPlotToFile] = g.AddBoolItem(s[4], "打印到文件", set.bPlotToFile);
  flag(kItemPlotToFile, set.bPlotToFile);
  g.invalidate();
}

// Needs the ids that BuildSections has just stored. For a centred set with scale "1:100" and no
// fit, the two scale numbers and the four offsets are off while the scale list is on.
void DlgPlotSetting::ApplyEnabling(const PlotSet& set) {
  const auto& ids = set.nItemIds;
  const bool custom = set.strScaleName == kCustomScale;
  wndGrid.EnableItem(ids[kItemNumerator], custom);
  wndGrid.EnableItem(ids[kItemDenominator], custom);
  wndGrid.EnableItem(ids[kItemScale], !set.bFitToPaper);
  for (int item : {kItemLandX, kItemLandY, kItemPortX, kItemPortY})
    wndGrid.EnableItem(ids[item], !set.bCenterPlot);
}

void DlgPlotSetting::ShowPlotSet(PlotSet& set) {
  BuildSections(set, false);
  ApplyEnabling(set);
}

void DlgPlotSetting::ShowNewPlotSet(PlotSet& set) {
  BuildSections(set, true);
}

// Must run while nCurSet still points at the shown set, because the section ids to remove are kept
// in that set. Callers therefore use it before they change the index. With nothing shown it only
// resets the two indexes.
void DlgPlotSetting::ClearShownSet() {
  if (PlotSet* set = ShownSet()) {
    for (int& id : set->nSectionIds) {
      if (id != -1)
        (void)wndGrid.RemoveSection(id);  // the shown set's section: it is there
      id = -1;
    }
    // No item of this set can match a grid message any more, since OnItemChanged turns away
    // negative ids.
    set->nItemIds.fill(-1);
    wndGrid.invalidate();
  }
  nCurSet = -1;
  nCurListItem = -1;
}

// Returns 1 when the name was taken over and 0 when it was refused; on 0 nothing has changed, and
// the caller puts the old text back into the grid. The name must be non-empty, free of bars and
// line breaks, and unique regardless of case.
int DlgPlotSetting::RenameShownSet(const std::string& name) {
  PlotSet* set = ShownSet();
  if (set == nullptr)
    return 0;
  if (name.empty()) {
    ShowInfoMsgRes(kEmptyNameId);
    return 0;
  }
  if (HasBarOrBreak(name)) {
    ShowInfoMsg(kNoBarOrBreak);
    return 0;
  }
  // Callers find sets by name ignoring case, so such a twin would hide one of the two.
  for (size_t i = 0; i < m_store.arrPlotSets.size(); ++i) {
    // The shown set is left out of the comparison, so changing only the case, such as "a3" to
    // "A3", is allowed.
    if (static_cast<int>(i) != nCurSet && SameNameNoCase(m_store.arrPlotSets[i].strName, name)) {
      ShowInfoMsg(platform::text::format(ui::load_string(kTakenNameId).c_str(), name.c_str()));
      return 0;
    }
  }
  if (wndList != nullptr && nCurListItem >= 0) {
    // The entry keeps its place, sorted list or not.
    const std::uintptr_t data = wndList->item_data(nCurListItem);
    // A list box entry's text can't be changed in place, so the entry is deleted and inserted
    // again. Its data is saved first, as it is the only link from the entry to its set.
    wndList->delete_string(nCurListItem);
    wndList->insert_string(nCurListItem, name);
    wndList->set_item_data(nCurListItem, data);
    wndList->set_cur_sel(nCurListItem);
  }
  set->strName = name;
  return 1;
}

void DlgPlotSetting::OnSelChange() {
  if (wndList == nullptr)
    return;
  const int selected = wndList->cur_sel();
  // Choosing the entry that is already shown does nothing, which avoids rebuilding the grid.
  if (selected < 0 || selected == nCurListItem)
    return;
  // The old set's sections go before nCurSet moves on; after that their ids could no longer be
  // reached through ShownSet.
  ClearShownSet();
  nCurListItem = selected;
  const int index = static_cast<int>(wndList->item_data(selected)) - 1;
  // Entry data 0 gives -1 here, so an entry without a set leaves the grid empty.
  if (index < 0 || index >= static_cast<int>(m_store.arrPlotSets.size()))
    return;
  nCurSet = index;
  ShowPlotSet(m_store.arrPlotSets[index]);
}

// Adds a set under a free name, selects it and fills it with defaults through ShowNewPlotSet. The
// set lives in the store only, until OnSave writes the file.
void DlgPlotSetting::OnNew() {
  if (wndList == nullptr)
    return;
  ClearShownSet();
  // The first free number: the count + 1 can name a set that is there already.
  const std::string pattern = ui::load_string(kNewSetNameId);
  std::string name;
  // Counts up from 1 until no set has the name. With "打印设置1" and "打印设置3" present, the new set
  // becomes "打印设置2".
  for (int n = 1;; ++n) {
    name = platform::text::format(pattern.c_str(), n);
    const bool taken =
        std::any_of(m_store.arrPlotSets.begin(), m_store.arrPlotSets.end(),
                    [&](const PlotSet& s) { return SameNameNoCase(s.strName, name); });
    if (!taken)
      break;
  }
  PlotSet set;
  set.strName = name;
  m_store.arrPlotSets.push_back(std::move(set));
  nCurSet = static_cast<int>(m_store.arrPlotSets.size()) - 1;
  nCurListItem = wndList->add_string(name);
  // The size after the push is the new set's index + 1, the form the entries carry.
  wndList->set_item_data(nCurListItem, m_store.arrPlotSets.size());
  wndList->set_cur_sel(nCurListItem);
  // Passes the stored element, not the local `set`, which has been moved from and would not
  // receive the grid's ids.
  ShowNewPlotSet(m_store.arrPlotSets.back());
}

void DlgPlotSetting::OnDelete() {
  PlotSet* set = ShownSet();
  if (set == nullptr || nCurListItem < 0 || wndList == nullptr)
    return;
  // The sections go before the erase below, because `set` points into the array and is no longer
  // valid afterwards.
  for (int id : set->nSectionIds)
    if (id != -1)
      (void)wndGrid.RemoveSection(id);  // the shown set's section: it is there
  wndGrid.invalidate();
  wndList->delete_string(nCurListItem);
  // The entry's own set goes, not the first of its name; later sets move down one.
  m_store.arrPlotSets.erase(m_store.arrPlotSets.begin() + nCurSet);
  for (int i = 0; i < wndList->count(); ++i) {
    const std::uintptr_t data = wndList->item_data(i);
    // Data is index + 1, so entries above nCurSet + 1 belong to later sets. Deleting set 1 of four
    // leaves data 1 as it is and turns 3 and 4 into 2 and 3.
    if (static_cast<int>(data) > nCurSet + 1)
      wndList->set_item_data(i, data - 1);
  }
  // Nothing is shown or selected after a deletion; the user picks the next set, and OnSelChange
  // shows it.
  nCurSet = -1;
  nCurListItem = -1;
}

// Has two outcomes. In select mode the edited copy goes to the caller's set and the window closes
// with IDOK. Otherwise the whole store, default names included, is written to the user's file and
// the window stays open.
void DlgPlotSetting::OnSave() {
  if (bSelectMode != 0) {
    if (PlotSet* set = ShownSet(); set && pSelectTarget)
      *pSelectTarget = *set;
    end_dialog(ui::IDOK);
    return;
  }
  const fs::path folder = UserFolder();
  if (SavePlotSetsIni(m_store, folder, ModuleFolder()).ok()) {
    ShowInfoMsg("保持打印设置成功.");
    return;
  }
  // The message names the full path of the file, so the user can check whether it is writable.
  ShowInfoMsg(platform::text::format(kSaveFailed, (folder / kPlotSetFileName).string().c_str()));
}

// Lets the user choose the default set for PLT, PDF and DWF from the current names, including sets
// not yet saved. The choice changes only m_store here and reaches the file with the next OnSave.
void DlgPlotSetting::OnDefault() {
  CDefaultSetNames& names = m_store.m_defaultSets;
  DlgDefaultPlotSetting defaults(Module());
  for (const PlotSet& set : m_store.arrPlotSets)
    defaults.SetNames.push_back(set.strName);
  defaults.HideEditButtons = 1;
  defaults.PltSetName = names.PltSetName;
  defaults.PdfSetName = names.PdfSetName;
  defaults.DwfSetName = names.DwfSetName;
  if (CAcorelModule* module = Module()) {
    // Must stay alive for the whole of do_modal, which is why the call is made inside this block
    // and repeated in the branch without a module.
    CModuleResourceBracket resources(module->host);
    (void)defaults.do_modal();  // OK shows in the names the dialog writes back
  } else {
    (void)defaults.do_modal();  // OK shows in the names the dialog writes back
  }
  // Only OK changes them: the dialog writes its lists back then and only then.
  names.PltSetName = defaults.PltSetName;
  names.PdfSetName = defaults.PdfSetName;
  names.DwfSetName = defaults.DwfSetName;
}

// Carries one grid edit over to the shown set. The grid reports its own item id; the position of
// that id in nItemIds is the kItem number the switch uses. Ids that belong to no item of the shown
// set are ignored.
void DlgPlotSetting::OnItemChanged(int itemId) {
  PlotSet* set = ShownSet();
  if (set == nullptr || itemId < 0)
    return;
  const auto& ids = set->nItemIds;
  const auto found = std::find(ids.begin(), ids.end(), itemId);
  if (found == ids.end())
    return;
  const int which = static_cast<int>(found - ids.begin());
  std::string text;
  bool on = false;
  double number = 0;
  switch (which) {
    case kItemName:
      ReadItem(wndGrid, itemId, text);
      // A refused name is replaced in the grid by the set's present one, so grid, list and store
      // stay in step.
      if (!RenameShownSet(text))
        wndGrid.SetItemText(itemId, set->strName);
      break;
    case kItemDescription:
      ReadItem(wndGrid, itemId, text);
      if (HasBarOrBreak(text)) {
        ShowInfoMsg(kNoBarOrBreak);
        wndGrid.SetItemText(itemId, set->strDescription);
        break;
      }
      set->strDescription = text;
      break;
    case kItemOrientation:
      ReadItem(wndGrid, itemId, set->strOrientation);
      break;
    case kItemStyleSheet:
      ReadItem(wndGrid, itemId, set->strStyleSheet);
      break;
    case kItemUnits:
      ReadItem(wndGrid, itemId, set->strUnits);
      break;
    case kItemPlotter: {
      ReadItem(wndGrid, itemId, text);
      // Picking the same device again must not refill the paper list.
      if (text == set->strPlotter)
        break;
      set->strPlotter = text;
      CAcorelModule* module = Module();
      if (module == nullptr)
        break;
      // The paper lists depend on the device, so the paper item and the spare items are refilled
      // together. The call is also given the shown name lists and the set's paper and media names.
      std::vector<int> paperItems{ids[kItemPaper]};
      for (int spare : set->nSpareItemIds)
        paperItems.push_back(spare);
      // The grid gives the layout its own device back afterwards.
      platform::cad::plot::LayoutSettings layout;
      wndGrid.FillPaperSizeLists(paperItems, text, layout, module->host.plot_service().validator(),
                                 m_shownPaper.arrPaperNames, m_shownPaper.arrMediaNames,
                                 set->strPaperName, set->strMediaName);
      wndGrid.invalidate();
      break;
    }
    case kItemPaper: {
      ReadItem(wndGrid, itemId, set->strPaperName);
      const auto& shown = m_shownPaper.arrPaperNames;
      const auto at = std::find(shown.begin(), shown.end(), set->strPaperName);
      // The same lookup by position as in BuildSections: the media name follows the paper name,
      // and without a match the previous one is kept.
      if (at != shown.end() &&
          static_cast<size_t>(at - shown.begin()) < m_shownPaper.arrMediaNames.size())
        set->strMediaName = m_shownPaper.arrMediaNames[at - shown.begin()];
      break;
    }
    case kItemSwap:
      ReadItem(wndGrid, itemId, set->bSwapOrientation);
      break;
    case kItemScaleLineweights:
      ReadItem(wndGrid, itemId, set->bScaleLineweights);
      break;
    case kItemPlotLineweights:
      ReadItem(wndGrid, itemId, set->bPlotLineweights);
      break;
    case kItemPlotStyles:
      ReadItem(wndGrid, itemId, set->bPlotStyles);
      break;
    case kItemPaperSpaceLast:
      ReadItem(wndGrid, itemId, set->bPaperSpaceLast);
      break;
    case kItemHidePaperSpace:
      ReadItem(wndGrid, itemId, set->bHidePaperSpace);
      break;
    case kItemPlotStamp:
      ReadItem(wndGrid, itemId, set->bPlotStamp);
      break;
    case kItemPlotToFile:
      ReadItem(wndGrid, itemId, set->bPlotToFile);
      break;
    case kItemFit:
      ReadItem(wndGrid, itemId, on);
      set->bFitToPaper = on;
      // Fitting to the paper works out scale and position by itself, so the scale list and the
      // four offsets are switched off along with it.
      for (int item : {kItemScale, kItemLandX, kItemLandY, kItemPortX, kItemPortY})
        wndGrid.EnableItem(ids[item], !on);
      break;
    case kItemCenter:
      ReadItem(wndGrid, itemId, on);
      set->bCenterPlot = on;
      for (int item : {kItemLandX, kItemLandY, kItemPortX, kItemPortY})
        wndGrid.EnableItem(ids[item], !on);
      break;
    case kItemScale: {
      ReadItem(wndGrid, itemId, text);
      set->strScaleName = text;
      if (const size_t colon = text.find(':'); colon != std::string::npos) {
        // strtol stops at the first character that is not a digit, so "1:100" gives 1 before the
        // colon and 100 after it. Both numbers are also put into the grid, to match the set.
        set->dScaleNumerator = static_cast<double>(std::strtol(text.c_str(), nullptr, 10));
        set->dScaleDenominator =
            static_cast<double>(std::strtol(text.c_str() + colon + 1, nullptr, 10));
        wndGrid.SetItemDouble(ids[kItemNumerator], set->dScaleNumerator);
        wndGrid.SetItemDouble(ids[kItemDenominator], set->dScaleDenominator);
      }
      const bool custom = text == kCustomScale;
      wndGrid.EnableItem(ids[kItemNumerator], custom);
      wndGrid.EnableItem(ids[kItemDenominator], custom);
      break;
    }
    case kItemNumerator:
      // The number is taken over only when the grid can give one; otherwise the set keeps its old
      // value. The items below follow the same rule.
      if (wndGrid.GetItemDouble(itemId, number))
        set->dScaleNumerator = number;
      break;
    case kItemDenominator:
      if (wndGrid.GetItemDouble(itemId, number))
        set->dScaleDenominator = number;
      break;
    case kItemLandX:
      if (wndGrid.GetItemDouble(itemId, number))
        set->dLandOffsetX = number;
      break;
    case kItemLandY:
      if (wndGrid.GetItemDouble(itemId, number))
        set->dLandOffsetY = number;
      break;
    case kItemPortX:
      if (wndGrid.GetItemDouble(itemId, number))
        set->dPortOffsetX = number;
      break;
    case kItemPortY:
      if (wndGrid.GetItemDouble(itemId, number))
        set->dPortOffsetY = number;
      break;
    default:
      break;
  }
  wndGrid.invalidate();
}

// Answers only for the plot style item. It stores the table now shown and then opens that file
// from the plot style folder with the program the system has for it. Without a module there is no
// folder to look in, so only the name is stored.
void DlgPlotSetting::OnItemButton(int itemId) {
  PlotSet* set = ShownSet();
  if (set == nullptr || itemId < 0 || itemId != set->nItemIds[kItemStyleSheet])
    return;
  ReadItem(wndGrid, itemId, set->strStyleSheet);
  CAcorelModule* module = Module();
  if (module == nullptr)
    return;
  platform::shell::ShellOpen open;
  open.verb = "open";
  open.file = (fs::path(GetPlotStyleFolder(module->host)) / set->strStyleSheet).string();
  open.show = platform::shell::kShowNormal;
  (void)platform::shell::shell_execute(open);  // a failure shows nothing, as the shell's own
}

bool DlgPlotSetting::on_command(int id, int notice) {
  // List notices are handled before the click test, because LBN_SELCHANGE is not BN_CLICKED. Other
  // list notices count as used up too.
  if (id == IDC_PS_LIST) {
    if (notice == ui::LBN_SELCHANGE)
      OnSelChange();
    return true;
  }
  if (notice != ui::BN_CLICKED)
    return false;
  switch (id) {
    case IDC_PS_NEW:
      OnNew();
      return true;
    case IDC_PS_DELETE:
      OnDelete();
      return true;
    case IDC_PS_SAVE:
      OnSave();
      return true;
    case IDC_PS_DEFAULT:
      OnDefault();
      return true;
    // The exit button ends up here: its id is IDCANCEL, which this class does not handle itself.
    default:
      return false;
  }
}

// Grid messages carry the item id in wparam. They are answered here with 0 and do not reach the
// base class.
ui::LResult DlgPlotSetting::window_proc(ui::Uint message, ui::WParam wparam, ui::LParam lparam) {
  switch (message) {
    case WM_GRID_ITEM_CHANGED:
      OnItemChanged(static_cast<int>(wparam));
      return 0;
    case WM_GRID_TEXT_DONE:
      OnItemButton(static_cast<int>(wparam));
      return 0;
    case win::WM_DESTROY: {
      // The base class handles the message first and its result is kept, since ClearShownSet still
      // has to run before the return.
      const ui::LResult result = Dialog::window_proc(message, wparam, lparam);
      ClearShownSet();
      return result;
    }
    default:
      return Dialog::window_proc(message, wparam, lparam);
  }
}
