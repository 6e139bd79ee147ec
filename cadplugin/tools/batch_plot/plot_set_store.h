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

#include "cadplugin/tools/plot_set.h"

namespace platform::cad::plot {
class PlotSettingsValidator;
}

inline constexpr const char* kPlotSetFileName = "VantorPlotSet.ini";
// Every value of the file is read into a buffer of this many characters.
inline constexpr size_t kPlotSetValueChars = 2048;
// [Setting] BARCODE is taken only when it holds at least this many fields.
inline constexpr size_t kStampSettingFields = 13;

// The default-set choice: the three default names, and what the dialog that chooses
// them is given and answers.
class DlgDefaultPlotSetting {
 public:
  std::vector<std::string> SetNames;
  std::string PltSetName, PdfSetName, DwfSetName;
  PlotSet* PltSet = nullptr;  // the caller's records, edited in place; may be null
  PlotSet* PdfSet = nullptr;
  PlotSet* DwfSet = nullptr;
  int PltSetEdited = 0, PdfSetEdited = 0, DwfSetEdited = 0;
  int HideEditButtons = 0;
};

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

class DlgPlotSetting {
 public:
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
};

// Loads the file into the store once; later calls do nothing.
void LoadPlotSetsIni(DlgPlotSetting& store, const std::filesystem::path& userFolder,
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
