// DlgPlotSetting: the plot-setting editor "打印设置" (template 39111) over a store of its
// own (plot_set_store.h): the set names in a sorted list, the selected set in a property
// grid whose items plot_set_items.h lists. Opened by the command and the manager's "驱动模板"
// on all sets of the file, or in select mode by a caller's "编辑设置" on one set that "保存"
// hands back. Every edit is stored in the shown set at once; only "保存" writes the file,
// and "退出" drops every change.
// Thread: the host's UI thread.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "cadplugin/tools/batch_plot/plot_sets/plot_set_items.h"
#include "cadplugin/tools/batch_plot/plot_sets/plot_set_store.h"
#include "cadplugin/tools/plot_set.h"
#include "cadplugin/tools/property_grid/property_grid.h"
#include "platform/ui/dialogs/dialog.h"

class CAcorelModule;

namespace platform::ui {
class ListBox;
}

inline constexpr int IDD_PLOT_SETTING = 39111;
inline constexpr int IDC_PS_GRID = 39230;
inline constexpr int IDC_PS_LIST = 39231;
inline constexpr int IDC_PS_NEW = 39267;
inline constexpr int IDC_PS_DELETE = 39239;
inline constexpr int IDC_PS_SAVE = 39240;
inline constexpr int IDC_PS_DEFAULT = 39241;

class DlgPlotSetting : public platform::ui::Dialog {
 public:
  // `module`: the plug-in whose host lists plotters and tables; null takes the loaded one.
  explicit DlgPlotSetting(CAcorelModule* module = nullptr,
                          platform::ui::Hwnd parent = platform::ui::kNoWindow);
  ~DlgPlotSetting() override;

  // Before do_modal. Select mode: only `target` is shown, New, Delete and Default are off,
  // and "保存" hands the edited copy back into `target` and ends with IDOK.
  void SelectSet(PlotSet& target);
  bool InSelectMode() const { return m_bSelectMode; }
  // Before do_modal: where the file's copies lie; an empty folder is the application-data
  // folder and the plug-in's.
  void SetFolders(std::filesystem::path userFolder, std::filesystem::path moduleFolder);

  // While it is open.
  const CPlotSetStore& Store() const { return m_store; }
  // The set the grid shows; null when none.
  const PlotSet* ShownSet() const;
  CPropertyGrid& Grid() { return m_grid; }
  platform::ui::ListBox* SetList() const { return m_list; }

 protected:
  bool on_init_dialog() override;
  bool on_command(int id, int notice) override;
  platform::ui::LResult window_proc(platform::ui::Uint message, platform::ui::WParam wparam,
                                    platform::ui::LParam lparam) override;

 private:
  CAcorelModule* Module() const;
  std::filesystem::path UserFolder() const;
  std::filesystem::path ModuleFolder() const;
  PlotSet* EditedSet();
  // Fills the list with the set names, selects the first entry and shows its set.
  void FillSetList();
  // The set's sections and items; `fresh`: a new set, which takes the new set's values and
  // then what the grid shows.
  void ShowSet(PlotSet& set, bool fresh);
  void ApplyEnabling(const PlotSet& set);
  void ClearShownSet();
  // The entries of a list item: the host's devices and tables, the plotter's media.
  std::vector<std::string> ChoicesOf(PlotSetItem item, PlotSet& set, bool fresh);
  std::vector<std::string> PlotDeviceNames();
  std::vector<std::string> PlotStyleTableNames();
  // The media name of the set's paper from the shown plotter's lists, when it is there.
  void TakeShownMediaName(PlotSet& set) const;
  // 1 when the shown set took the name, 0 when it was refused with a message.
  int RenameShownSet(const std::string& name);

  void OnSelChange();
  void OnNew();
  void OnDelete();
  void OnSave();
  void OnDefault();
  void OnItemChanged(int itemId);
  // What an item does beyond taking its value: the items it switches, the media it brings.
  void AfterItemChanged(PlotSetItem item, PlotSet& set);
  void OnItemButton(int itemId);

  CAcorelModule* m_pModule;
  // The sets shown: the file's, or in select mode the one set handed over.
  CPlotSetStore m_store;
  std::filesystem::path m_userFolder, m_moduleFolder;
  CPropertyGrid m_grid;
  platform::ui::ListBox* m_list = nullptr;
  int m_shownSet = -1;    // index in m_store.arrPlotSets of the shown set
  int m_shownEntry = -1;  // its list entry
  bool m_bSelectMode = false;
  PlotSet* m_pSelectTarget = nullptr;
  // The shown plotter's media: shown and canonical names, parallel.
  CPaperLists m_shownPaper;
};
