// The store of plot-setting sets: the sets of "VantorPlotSet.ini", the default set name of
// each output kind, the stamp settings of the same file and the paper lists of the
// plotters asked so far. The store is an object of the editor class DlgPlotSetting; the
// batch manager keeps one, never shown, for its whole life. The file is read at most once
// per store.
//
// Location: the user copy lies in the "Atelion" application-data folder, the module copy
// beside the plug-in. Without a user copy the module copy is read; with one, the user copy
// is deleted and the module copy read when the module copy's PlotSetVer is greater, else
// the user copy is read. Either way the module copy's version is the store's.
// Thread: the host's UI thread.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "cadplugin/tools/batch_plot/dlg_default_plot_setting.h"
#include "cadplugin/tools/plot_set.h"
#include "cadplugin/tools/property_grid/property_grid.h"
#include "platform/result.h"
#include "platform/ui/dialogs/dialog.h"

class CAcorelModule;

namespace platform::cad::plot {
class PlotSettingsValidator;
}
namespace platform::ui {
class ListBox;
}

inline constexpr const char* kPlotSetFileName = "VantorPlotSet.ini";
// Every value of the file is read into a buffer of this many characters.
inline constexpr size_t kPlotSetValueChars = 2048;
// [Setting] BARCODE is taken only when it holds at least this many fields.
inline constexpr size_t kStampSettingFields = 13;

// [Setting] BARCODE, in its order.
struct CStampSettings {
  int nBarcodeKind = 0;  // 1: EAN-13, else QR code
  std::string strBarcodePlaceholder = "{条码}";
  std::string strBarcodeSpare = "001";
  double dBarcodeScale = 0.5;
  int nShowCodeText = 0;
  double dCodeTextWidth = 2.5;
  double dCodeTextShiftX = -2.0;
  int nShowStampText = 0;
  std::string strStampText;
  double dStampTextShiftX = 0.5;
  double dStampTextShiftY = -2.5;
  double dStampTextHeight = 2.0;
  int nBarcodeOn = 1;  // 1: frames are stamped
};

// The localised and canonical media names of one plotter, parallel lists.
struct CPaperLists {
  std::vector<std::string> arrPaperNames;
  std::vector<std::string> arrMediaNames;
};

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

// The store, and the editor "打印设置" (template 39111): the set names in a sorted list,
// the selected set in a property grid. Opened by the command and the manager's
// "驱动模板" on all sets of the file, or in select mode by a caller's "编辑设置" on one
// set that "保存" hands back. Every edit is stored in the shown set at once; only
// "保存" writes the file, and "退出" drops every change.
class DlgPlotSetting : public platform::ui::Dialog {
 public:
  // `module`: the plug-in whose host lists plotters and tables; null takes the loaded one.
  explicit DlgPlotSetting(CAcorelModule* module = nullptr,
                          platform::ui::Hwnd parent = platform::ui::kNoWindow);
  ~DlgPlotSetting() override;

  std::vector<PlotSet> arrPlotSets;
  int nPlotSetVer = 0;
  bool bSetsLoaded = false;
  DlgDefaultPlotSetting m_defaultSets;
  CStampSettings m_stamp;
  int nSaveResultMode = 0;
  // The frame texts a stamp is made for.
  std::string strFrameCode, strFrameName;
  // Paper lists by plotter (its name upper-cased), filled when a set of that plotter is
  // first resolved.
  std::map<std::string, CPaperLists> m_paperLists;
  // Where the file's copies lie; empty: the application-data and the plug-in's folders.
  std::filesystem::path m_userFolder, m_moduleFolder;

  // The editor.
  CPropertyGrid wndGrid;
  platform::ui::ListBox* wndList = nullptr;
  int nCurSet = -1;       // index in arrPlotSets of the shown set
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

// Loads the file into the store once; on every call, when the store's window exists, its
// list is filled and the first set shown.
void LoadPlotSetsIni(DlgPlotSetting& store, const std::filesystem::path& userFolder,
                     const std::filesystem::path& moduleFolder);
// Writes the sets and the default names into the user copy, made writable first; Set keys
// above the count and [Setting] stay. A user copy that does not exist yet starts as a copy
// of the module copy, so its [Setting] comes along. The profile layer's error when it
// refused a write.
platform::Result<void> SavePlotSetsIni(const DlgPlotSetting& store,
                                       const std::filesystem::path& userFolder,
                                       const std::filesystem::path& moduleFolder);
// The first set whose name equals `name` ignoring case; null when none. The set stays the
// store's.
const PlotSet* FindPlotSet(const DlgPlotSetting& store, std::string_view name);
// The media of `plotter` whose localised name contains `blockName` (empty: every medium),
// in the validator's order; empty lists for an empty or unknown plotter.
CPaperLists GetPaperNames(const platform::cad::plot::PlotSettingsValidator& validator,
                          std::string_view plotter, std::string_view blockName);
// Completes the set's canonical media name from its paper name when it has none, with the
// paper list of the set's own plotter.
void ResolveCanonicalMediaName(DlgPlotSetting& store,
                               const platform::cad::plot::PlotSettingsValidator& validator,
                               std::string_view blockName, PlotSet& set);
// The host's plot devices, the lists read again first.
std::vector<std::string> GetPlotDeviceNames(platform::cad::plot::PlotSettingsValidator& validator);
