// The editor's window: the list of set names and the property grid of the shown set.
#include <algorithm>
#include <cstdlib>

#include "cadplugin/core/base/module_state.h"
#include "cadplugin/core/base/plugin_folders.h"
#include "cadplugin/core/dialogs/message_boxes.h"
#include "cadplugin/core/dialogs/tool_windows.h"
#include "cadplugin/core/drawing/cad_folders.h"
#include "cadplugin/tools/batch_plot/pictures/tool_pictures.h"
#include "cadplugin/tools/batch_plot/plot_sets/dlg_default_plot_setting.h"
#include "cadplugin/tools/batch_plot/plot_sets/dlg_plot_setting.h"
#include "cadplugin/tools/batch_plot/plot_sets/set_choice.h"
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
// The texts behind these ids are registered below. The first and the third are used as format
// patterns, so they must keep their one %d and one %s.
constexpr int kNewSetNameId = 39004;
constexpr int kEmptyNameId = 39021;
constexpr int kTakenNameId = 39022;
// The stored text has no escaping: a bar splits a field, a line break ends the INI line.
constexpr const char* kNoBarOrBreak = "打印设置的名称和描述不能含有“|”、回车或换行.";
constexpr const char* kSaveFailed = "打印设置未能保存，请检查以下文件是否可写：\r\n%s";

ui::DialogTemplate PlotSettingTemplate() {
  ui::DialogTemplate d;
  d.caption = "打印设置";
  d.style = win::WS_POPUP | win::WS_CAPTION | ui::WS_SYSMENU | ui::DS_MODALFRAME;
  d.font_face = "MS Shell Dlg";
  d.font_points = 9;
  d.rect = ui::DluRect{0, 0, 458, 339};
  const ui::Uint button = kPlotSettingChild | ui::WS_TABSTOP;
  // The Static is a placeholder that marks where the grid goes: on_init_dialog hides it and
  // creates the grid in its rectangle under the same id. The list box sorts its entries, so an
  // entry's position says nothing about the set's index in the store.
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

// Runs while the base class is being initialised, before Dialog looks at the id. Template and
// strings are registered together, so finding the template stands for finding all of them.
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

bool SameNameNoCase(const std::string& a, const std::string& b) {
  return platform::text::to_upper(a) == platform::text::to_upper(b);
}

// What "新建" starts a set with, before the grid's first entries of its lists are taken.
void TakeNewSetValues(PlotSet& set) {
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

}  // namespace

// The editor works on a copy, so *set changes only through "保存", which also ends the dialog with
// IDOK and gives 1 here. A null set and every other way of closing give 0.
int EditSetInSelectMode(CAcorelModule* module, PlotSet* set, ui::Hwnd parent) {
  if (set == nullptr)
    return 0;
  DlgPlotSetting editor(module, parent);
  editor.SelectSet(*set);
  return editor.do_modal() == ui::IDOK ? 1 : 0;
}

DlgPlotSetting::DlgPlotSetting(CAcorelModule* module, ui::Hwnd parent)
    : Dialog(RegisterPlotSettingResources(), parent), m_pModule(module) {}

DlgPlotSetting::~DlgPlotSetting() = default;

// To be called before the dialog runs, since on_init_dialog reads the mode. Only the address is
// kept, so the target must live until the dialog has closed.
void DlgPlotSetting::SelectSet(PlotSet& target) {
  m_bSelectMode = true;
  m_pSelectTarget = &target;
}

void DlgPlotSetting::SetFolders(fs::path userFolder, fs::path moduleFolder) {
  m_userFolder = std::move(userFolder);
  m_moduleFolder = std::move(moduleFolder);
}

// Asked anew at each use, as a dialog made with a null module follows whichever plug-in is loaded
// then. The result can be null, and the callers check for it.
CAcorelModule* DlgPlotSetting::Module() const {
  return m_pModule ? m_pModule : Acorel();
}

fs::path DlgPlotSetting::UserFolder() const {
  return m_userFolder.empty() ? GetAppDataFolder() : m_userFolder;
}

fs::path DlgPlotSetting::ModuleFolder() const {
  return m_moduleFolder.empty() ? GetModuleFolder() : m_moduleFolder;
}

const PlotSet* DlgPlotSetting::ShownSet() const {
  if (m_shownSet < 0 || m_shownSet >= static_cast<int>(m_store.arrPlotSets.size()))
    return nullptr;
  return &m_store.arrPlotSets[m_shownSet];
}

// The pointer leads into the store's vector: adding or erasing a set can leave it dangling, so it
// must be fetched again after such a change. Null means that no set is shown.
PlotSet* DlgPlotSetting::EditedSet() {
  if (m_shownSet < 0 || m_shownSet >= static_cast<int>(m_store.arrPlotSets.size()))
    return nullptr;
  return &m_store.arrPlotSets[m_shownSet];
}

std::vector<std::string> DlgPlotSetting::PlotDeviceNames() {
  CAcorelModule* module = Module();
  if (module == nullptr)
    return {};
  return GetPlotDeviceNames(module->host.plot_service().validator());
}

std::vector<std::string> DlgPlotSetting::PlotStyleTableNames() {
  std::vector<std::string> names;
  CAcorelModule* module = Module();
  if (module == nullptr)
    return names;
  platform::cad::plot::PlotSettingsValidator& validator = module->host.plot_service().validator();
  validator.refresh_lists();
  for (std::string& name : validator.plot_style_sheet_list())
    if (name.find(".stb") == std::string::npos)  // colour-dependent tables only
      names.push_back(std::move(name));
  return names;
}

// More than a look-up for the paper item: it also replaces m_shownPaper and may change the set's
// paper and media names. ShowSet therefore calls it before it adds the item that displays them.
std::vector<std::string> DlgPlotSetting::ChoicesOf(PlotSetItem item, PlotSet& set, bool fresh) {
  switch (item) {
    case kItemPlotter:
      return PlotDeviceNames();
    case kItemStyleSheet:
      return PlotStyleTableNames();
    case kItemPaper: {
      // A new set starts without a paper: the list holds the one entry "无", and the parallel lists
      // of the set shown before are dropped so that no media name is taken from them.
      if (fresh) {
        m_shownPaper = {};
        set.strPaperName = set.strMediaName = "无";
        return {"无"};
      }
      // The project's frame block name as the last settings file read gives it: the
      // start-up load and the plot commands both set it there.
      CAcorelModule* module = Module();
      m_shownPaper = module ? GetPaperNames(module->host.plot_service().validator(), set.strPlotter,
                                            module->projectInfo.T0_BlockName)
                            : CPaperLists{};
      // The stored media name is replaced by the one that the plotter's current list gives for the
      // same paper.
      TakeShownMediaName(set);
      return m_shownPaper.arrPaperNames;
    }
    default:
      return FixedChoicesOf(item);
  }
}

// The two lists are parallel, so a paper found at position 2 takes media name 2. A paper that is
// not in the list, or has no partner in the second list, leaves the set's media name as it was.
void DlgPlotSetting::TakeShownMediaName(PlotSet& set) const {
  const auto& shown = m_shownPaper.arrPaperNames;
  const auto at = std::find(shown.begin(), shown.end(), set.strPaperName);
  if (at != shown.end() &&
      static_cast<size_t>(at - shown.begin()) < m_shownPaper.arrMediaNames.size())
    set.strMediaName = m_shownPaper.arrMediaNames[at - shown.begin()];
}

bool DlgPlotSetting::on_init_dialog() {
  Dialog::on_init_dialog();
  for (auto [button, picture] :
       {std::pair{IDC_PS_NEW, IDB_NEW}, std::pair{IDC_PS_DELETE, IDB_DELETE},
        std::pair{IDC_PS_SAVE, IDB_SAVE}, std::pair{IDC_PS_DEFAULT, IDB_DEFAULT},
        std::pair{ui::IDCANCEL, IDB_EXIT}})
    SetButtonPicture(*this, button, picture);
  // In select mode the store holds nothing but a copy of the caller's set, so there is nothing to
  // add, delete or choose defaults from.
  for (int id : {IDC_PS_NEW, IDC_PS_DELETE, IDC_PS_DEFAULT})
    if (ui::Control* button = item(id))
      button->enable(!m_bSelectMode);
  ui::Control* place = item(IDC_PS_GRID);
  // The rectangle is taken from the placeholder; without one the grid fills the whole client area.
  const ui::Rect at = place ? place->rect() : client_rect();
  if (place)
    place->show(false);
  if (m_grid.Create(kPlotSettingChild, at, hwnd(), IDC_PS_GRID).ok()) {
    m_grid.SetGutterWidth(250);
    m_grid.SetBackColor(ui::get_sys_color(ui::COLOR_WINDOW));
    m_grid.SetShadeColor(ui::get_sys_color(ui::COLOR_BTNFACE));
    m_grid.SetTextColor(ui::get_sys_color(ui::COLOR_WINDOWTEXT));
    m_grid.SetTitleColor(ui::get_sys_color(ui::COLOR_WINDOWTEXT));
  }
  m_list = item_as<ui::ListBox>(IDC_PS_LIST);
  // Select mode never reads the file. The caller's set is copied into the store, and a missing
  // target leaves the list empty.
  if (m_bSelectMode) {
    m_store.arrPlotSets.clear();
    if (m_pSelectTarget != nullptr)
      m_store.arrPlotSets.push_back(*m_pSelectTarget);
  } else {
    LoadPlotSetsIni(m_store, UserFolder(), ModuleFolder());
  }
  FillSetList();
  return true;
}

void DlgPlotSetting::FillSetList() {
  if (m_list == nullptr)
    return;
  // Must come before the list is emptied and the indexes are set anew, because it finds the grid
  // sections to remove through m_shownSet.
  ClearShownSet();
  m_list->reset_content();
  // Each entry carries its set's index + 1, so that two sets of one name stay apart.
  for (size_t i = 0; i < m_store.arrPlotSets.size(); ++i) {
    // The sorted list chooses the place and returns it; the data has to go to that place, not to
    // position i.
    const int at = m_list->add_string(m_store.arrPlotSets[i].strName);
    m_list->set_item_data(at, i + 1);
  }
  if (m_list->count() == 0)
    return;
  // The first entry in sorted order can belong to any set: item data 3 leads to index 2 of the
  // store.
  m_list->set_cur_sel(0);
  m_shownEntry = 0;
  m_shownSet = static_cast<int>(m_list->item_data(0)) - 1;
  if (PlotSet* set = EditedSet())
    ShowSet(*set, false);
}

// Builds the grid from the table of item rows and records the new section and item ids in the set
// itself, where OnItemChanged and ClearShownSet look them up. The set shown before must have been
// cleared, or its sections would stay in the grid.
void DlgPlotSetting::ShowSet(PlotSet& set, bool fresh) {
  if (fresh)
    TakeNewSetValues(set);
  int section = -1;
  for (const PlotSetItemRow& row : PlotSetItemRows()) {
    // A section is opened whenever the row's section differs from the last one, and -1 makes the
    // first row open one. Rows of one section must therefore stand together in the table;
    // otherwise a second section would overwrite the recorded id.
    if (row.section != section) {
      section = row.section;
      set.nSectionIds[section] = m_grid.AddSection(kPlotSetSections[section]);
    }
    const std::vector<std::string> choices = ChoicesOf(row.item, set, fresh);
    const int id = AddPlotSetItem(m_grid, set.nSectionIds[section], row, set, choices, fresh);
    set.nItemIds[row.item] = id;
    if (fresh)  // a list's first entry, where the set had none of them
      ReadPlotSetItem(m_grid, id, row, set);
  }
  m_grid.invalidate();
  // Runs after the loop because it reaches the items through ids that are complete only then.
  if (!fresh)
    ApplyEnabling(set);
}

// Numerator and denominator can be edited only with the custom scale, the scale list only when the
// plot is not fitted to the paper, and the four offsets only when the plot is not centred.
void DlgPlotSetting::ApplyEnabling(const PlotSet& set) {
  const auto& ids = set.nItemIds;
  const bool custom = set.strScaleName == kCustomScale;
  m_grid.EnableItem(ids[kItemNumerator], custom);
  m_grid.EnableItem(ids[kItemDenominator], custom);
  m_grid.EnableItem(ids[kItemScale], !set.bFitToPaper);
  for (int item : {kItemLandX, kItemLandY, kItemPortX, kItemPortY})
    m_grid.EnableItem(ids[item], !set.bCenterPlot);
}

// Takes the shown set's sections out of the grid and resets its ids to -1, so that a later grid
// message cannot match an old id. Callers run it before they show another set or change the store,
// while m_shownSet is still valid.
void DlgPlotSetting::ClearShownSet() {
  if (PlotSet* set = EditedSet()) {
    for (int& id : set->nSectionIds) {
      if (id != -1)
        (void)m_grid.RemoveSection(id);  // the shown set's section: it is there
      id = -1;
    }
    set->nItemIds.fill(-1);
    m_grid.invalidate();
  }
  m_shownSet = -1;
  m_shownEntry = -1;
}

// All checks come before the first change, so a refused name leaves both the list entry and the
// set as they were. OnItemChanged then puts the old name back into the grid.
int DlgPlotSetting::RenameShownSet(const std::string& name) {
  PlotSet* set = EditedSet();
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
    // The shown set is left out of the comparison, so changing only the case of its own name, such
    // as "a3" to "A3", is allowed.
    if (static_cast<int>(i) != m_shownSet && SameNameNoCase(m_store.arrPlotSets[i].strName, name)) {
      ShowInfoMsg(platform::text::format(ui::load_string(kTakenNameId).c_str(), name.c_str()));
      return 0;
    }
  }
  if (m_list != nullptr && m_shownEntry >= 0) {
    // The entry keeps its place, sorted list or not.
    const std::uintptr_t data = m_list->item_data(m_shownEntry);
    m_list->delete_string(m_shownEntry);
    m_list->insert_string(m_shownEntry, name);
    m_list->set_item_data(m_shownEntry, data);
    m_list->set_cur_sel(m_shownEntry);
  }
  set->strName = name;
  return 1;
}

void DlgPlotSetting::OnSelChange() {
  if (m_list == nullptr)
    return;
  const int selected = m_list->cur_sel();
  // Choosing the entry that is already shown does not rebuild the grid.
  if (selected < 0 || selected == m_shownEntry)
    return;
  ClearShownSet();
  // Set after ClearShownSet, which resets it to -1.
  m_shownEntry = selected;
  const int index = static_cast<int>(m_list->item_data(selected)) - 1;
  // An entry without a valid number, such as data 0 and so index -1, leaves the grid empty.
  if (index < 0 || index >= static_cast<int>(m_store.arrPlotSets.size()))
    return;
  m_shownSet = index;
  ShowSet(m_store.arrPlotSets[index], false);
}

// The new set lives in the store only, until "保存" writes the file. The former set is cleared
// first, because adding to the vector can move every set in it.
void DlgPlotSetting::OnNew() {
  if (m_list == nullptr)
    return;
  ClearShownSet();
  // The first free number: the count + 1 can name a set that is there already.
  const std::string pattern = ui::load_string(kNewSetNameId);
  std::string name;
  // With sets 1 and 3 present the new one gets number 2. The loop ends because the number changes
  // the text each time; a pattern without %d would run forever once its text is taken.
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
  m_shownSet = static_cast<int>(m_store.arrPlotSets.size()) - 1;
  m_shownEntry = m_list->add_string(name);
  // After the set has been added, the size of the store equals its index + 1, the number each
  // entry carries.
  m_list->set_item_data(m_shownEntry, m_store.arrPlotSets.size());
  m_list->set_cur_sel(m_shownEntry);
  ShowSet(m_store.arrPlotSets.back(), true);
}

void DlgPlotSetting::OnDelete() {
  PlotSet* set = EditedSet();
  if (set == nullptr || m_shownEntry < 0 || m_list == nullptr)
    return;
  // The sections are removed here and not through ClearShownSet, which would also reset
  // m_shownSet, still needed for the erase and the renumbering below.
  for (int id : set->nSectionIds)
    if (id != -1)
      (void)m_grid.RemoveSection(id);  // the shown set's section: it is there
  m_grid.invalidate();
  m_list->delete_string(m_shownEntry);
  // The entry's own set goes, not the first of its name; later sets move down one.
  m_store.arrPlotSets.erase(m_store.arrPlotSets.begin() + m_shownSet);
  // Deleting index 1, data 2, turns data 3 into 2 and leaves data 1 alone. Without this the later
  // entries would lead to the wrong sets.
  for (int i = 0; i < m_list->count(); ++i) {
    const std::uintptr_t data = m_list->item_data(i);
    if (static_cast<int>(data) > m_shownSet + 1)
      m_list->set_item_data(i, data - 1);
  }
  // No other set is shown in its place; the grid stays empty until the user picks an entry.
  m_shownSet = -1;
  m_shownEntry = -1;
}

void DlgPlotSetting::OnSave() {
  // In select mode the shown set goes back to the caller's record and the dialog closes; the file
  // is not written. Otherwise the whole store is written and the editor stays open.
  if (m_bSelectMode) {
    if (const PlotSet* set = ShownSet(); set && m_pSelectTarget)
      *m_pSelectTarget = *set;
    end_dialog(ui::IDOK);
    return;
  }
  const fs::path folder = UserFolder();
  if (SavePlotSetsIni(m_store, folder, ModuleFolder()).ok()) {
    ShowInfoMsg("保持打印设置成功.");
    return;
  }
  // Names the full path of the user copy, the file that could not be written.
  ShowInfoMsg(platform::text::format(kSaveFailed, (folder / kPlotSetFileName).string().c_str()));
}

// Changes only the names held in the store; they reach the file with the next "保存". The dialog
// works on copies of the three names and gets every set name in the store's order.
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
    // A local object, so it stays in force for the whole run of the dialog and ends with the
    // block.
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

void DlgPlotSetting::OnItemChanged(int itemId) {
  PlotSet* set = EditedSet();
  // Unused slots of nItemIds hold -1, so a negative id would match one of them and be taken for a
  // real item.
  if (set == nullptr || itemId < 0)
    return;
  const auto& ids = set->nItemIds;
  const auto found = std::find(ids.begin(), ids.end(), itemId);
  if (found == ids.end())
    return;
  // The position in nItemIds is the item's enum value: an id found at position 3 is kItemPaper.
  // The order of the enum and the array must stay the same.
  const auto item = static_cast<PlotSetItem>(found - ids.begin());
  const PlotSetItemRow* row = FindPlotSetItemRow(item);
  if (row == nullptr)
    return;
  std::string text;
  switch (item) {
    case kItemName:
      (void)m_grid.GetItemText(itemId, text);  // a line item: always read
      // A refused name is replaced in the grid by the stored one, so the two never differ.
      if (!RenameShownSet(text))
        m_grid.SetItemText(itemId, set->strName);
      break;
    case kItemDescription:
      (void)m_grid.GetItemText(itemId, text);  // a text item: always read
      if (HasBarOrBreak(text)) {
        ShowInfoMsg(kNoBarOrBreak);
        m_grid.SetItemText(itemId, set->strDescription);
        break;
      }
      set->strDescription = text;
      break;
    case kItemPlotter: {
      (void)m_grid.GetItemText(itemId, text);  // a list without entries reads as none
      // Nothing is refilled when the same plotter is chosen again, so the chosen paper stays.
      if (text == set->strPlotter)
        break;
      set->strPlotter = text;
      CAcorelModule* module = Module();
      // Without a plug-in there is no validator to ask for media; the plotter's name is stored all
      // the same.
      if (module == nullptr)
        break;
      // The paper item and the set's spare items get their lists in one call. It is also handed
      // m_shownPaper, the lists in which TakeShownMediaName later looks up a chosen paper.
      std::vector<int> paperItems{ids[kItemPaper]};
      for (int spare : set->nSpareItemIds)
        paperItems.push_back(spare);
      // The grid gives the layout its own device back afterwards.
      platform::cad::plot::LayoutSettings layout;
      m_grid.FillPaperSizeLists(paperItems, text, layout, module->host.plot_service().validator(),
                                m_shownPaper.arrPaperNames, m_shownPaper.arrMediaNames,
                                set->strPaperName, set->strMediaName);
      m_grid.invalidate();
      break;
    }
    default:
      // The new value has to be in the set before the follow-up, which reads it from there.
      ReadPlotSetItem(m_grid, itemId, *row, *set);
      AfterItemChanged(item, *set);
      break;
  }
  m_grid.invalidate();
}

void DlgPlotSetting::AfterItemChanged(PlotSetItem item, PlotSet& set) {
  const auto& ids = set.nItemIds;
  switch (item) {
    case kItemPaper:
      // The grid shows only the paper's localised name, so the matching media name has to be set
      // along with it.
      TakeShownMediaName(set);
      break;
    case kItemFit:
      for (int off : {kItemScale, kItemLandX, kItemLandY, kItemPortX, kItemPortY})
        m_grid.EnableItem(ids[off], !set.bFitToPaper);
      break;
    case kItemCenter:
      for (int off : {kItemLandX, kItemLandY, kItemPortX, kItemPortY})
        m_grid.EnableItem(ids[off], !set.bCenterPlot);
      break;
    case kItemScale: {
      const std::string& scale = set.strScaleName;
      // "1:100" gives 1, as the conversion stops at the colon, and 100 from the text after it.
      // Both are also written into their grid items. A name without a colon leaves the two numbers
      // alone.
      if (const size_t colon = scale.find(':'); colon != std::string::npos) {
        set.dScaleNumerator = static_cast<double>(std::strtol(scale.c_str(), nullptr, 10));
        set.dScaleDenominator =
            static_cast<double>(std::strtol(scale.c_str() + colon + 1, nullptr, 10));
        m_grid.SetItemDouble(ids[kItemNumerator], set.dScaleNumerator);
        m_grid.SetItemDouble(ids[kItemDenominator], set.dScaleDenominator);
      }
      // With a listed ratio the numbers follow from its name, so they are open to editing only for
      // the custom scale.
      const bool custom = scale == kCustomScale;
      m_grid.EnableItem(ids[kItemNumerator], custom);
      m_grid.EnableItem(ids[kItemDenominator], custom);
      break;
    }
    default:
      break;
  }
}

void DlgPlotSetting::OnItemButton(int itemId) {
  PlotSet* set = EditedSet();
  // Only the style sheet item has an action behind its button; the others are ignored.
  if (set == nullptr || itemId < 0 || itemId != set->nItemIds[kItemStyleSheet])
    return;
  // Reads the item first, so the file opened is the one the grid shows at this moment.
  ReadPlotSetItem(m_grid, itemId, *FindPlotSetItemRow(kItemStyleSheet), *set);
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
  if (id == IDC_PS_LIST) {
    if (notice == ui::LBN_SELCHANGE)
      OnSelChange();
    // Every other notice of the list counts as handled too and does nothing.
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
    // The exit button, IDCANCEL, ends up here: it is reported as not handled, and no change is
    // saved.
    default:
      return false;
  }
}

// The grid reports to this window by message, with the item's id in wparam.
ui::LResult DlgPlotSetting::window_proc(ui::Uint message, ui::WParam wparam, ui::LParam lparam) {
  switch (message) {
    case WM_GRID_ITEM_CHANGED:
      OnItemChanged(static_cast<int>(wparam));
      return 0;
    case WM_GRID_TEXT_DONE:
      OnItemButton(static_cast<int>(wparam));
      return 0;
    case win::WM_DESTROY: {
      // The base class handles the message first and its result is kept. Afterwards the shown set
      // forgets its ids, so the store holds none that belong to a grid that is gone.
      const ui::LResult result = Dialog::window_proc(message, wparam, lparam);
      ClearShownSet();
      return result;
    }
    default:
      return Dialog::window_proc(message, wparam, lparam);
  }
}
