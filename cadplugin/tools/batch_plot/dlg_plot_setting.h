// DlgPlotSetting: the plot-setting editor "打印设置" (template 39111) over a store of its
// own (plot_set_store.h): the set names in a sorted list, the selected set in a property
// grid. Opened by the command and the manager's "驱动模板" on all sets of the file, or in
// select mode by a caller's "编辑设置" on one set that "保存" hands back. Every edit is
// stored in the shown set at once; only "保存" writes the file, and "退出" drops every
// change.
// Thread: the host's UI thread.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "cadplugin/tools/batch_plot/plot_set_store.h"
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

// The grid items of a shown set, in PlotSet::nItemIds order.
enum PlotSetItem : int {
  kItemName,
  kItemDescription,
  kItemPlotter,
  kItemPaper,
  kItemOrientation,
  kItemSwap,
  kItemStyleSheet,
  kItemFit,
  kItemUnits,
  kItemScale,
  kItemNumerator,
  kItemDenominator,
  kItemScaleLineweights,
  kItemCenter,
  kItemLandX,
  kItemLandY,
  kItemPortX,
  kItemPortY,
  kItemBackground,
  kItemPlotLineweights,
  kItemPlotStyles,
  kItemPaperSpaceLast,
  kItemHidePaperSpace,
  kItemPlotStamp,
  kItemPlotToFile,
  kPlotSetItemCount
};

class DlgPlotSetting : public platform::ui::Dialog {
 public:
  // `module`: the plug-in whose host lists plotters and tables; null takes the loaded one.
  explicit DlgPlotSetting(CAcorelModule* module = nullptr,
                          platform::ui::Hwnd parent = platform::ui::kNoWindow);
  ~DlgPlotSetting() override;

  // The sets shown: the file's, or in select mode the one set handed over.
  CPlotSetStore m_store;
  // Where the file's copies lie; empty: the application-data and the plug-in's folders.
  std::filesystem::path m_userFolder, m_moduleFolder;

  // The editor.
  CPropertyGrid wndGrid;
  platform::ui::ListBox* wndList = nullptr;
  int nCurSet = -1;       // index in m_store.arrPlotSets of the shown set
  int nCurListItem = -1;  // its list entry
  int bSelectMode = 0;
  PlotSet* pSelectTarget = nullptr;
  // The shown plotter's media: shown and canonical names, parallel.
  CPaperLists m_shownPaper;

  std::filesystem::path UserFolder() const;
  std::filesystem::path ModuleFolder() const;
  // Fills the list with the set names, selects the first entry and shows its set.
  void FillSetList();
  void ShowPlotSet(PlotSet& set);
  void ShowNewPlotSet(PlotSet& set);
  void ClearShownSet();
  // 1 when the shown set took the name, 0 when it was refused with a message.
  int RenameShownSet(const std::string& name);
  void OnSelChange();
  void OnNew();
  void OnDelete();
  void OnSave();
  void OnDefault();
  void OnItemChanged(int itemId);
  void OnItemButton(int itemId);

  // Option lists.
  std::vector<std::string> GetPlotDeviceNames();
  std::vector<std::string> GetPlotStyleTableNames();
  static std::vector<std::string> GetUnitNames();
  static std::vector<std::string> GetOrientationNames();
  static std::vector<std::string> GetScaleNames();

 protected:
  bool on_init_dialog() override;
  bool on_command(int id, int notice) override;
  platform::ui::LResult window_proc(platform::ui::Uint message, platform::ui::WParam wparam,
                                    platform::ui::LParam lparam) override;

 private:
  CAcorelModule* Module() const;
  PlotSet* ShownSet();
  void BuildSections(PlotSet& set, bool fresh);
  void ApplyEnabling(const PlotSet& set);
  int ListEntryOfSet(int index) const;
  CAcorelModule* m_pModule;
};
