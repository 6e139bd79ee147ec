// CPlotSetStore: the plot-setting sets of "VantorPlotSet.ini", the default set name of
// each output kind, the stamp settings of the same file and the paper lists of the
// plotters asked so far. A plain record with the functions below: the batch manager keeps
// one for its whole life, the editor (dlg_plot_setting.h) one while it is open. The file
// is read at most once per store.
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

#include "cadplugin/tools/plot_node.h"
#include "cadplugin/tools/plot_set.h"
#include "platform/result.h"

namespace platform::cad::plot {
class PlotSettingsValidator;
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

// [DefaultPlotSet]: the set each output kind's frames start with.
struct CDefaultSetNames {
  std::string PltSetName, PdfSetName, DwfSetName;

  // The name of the set a node's slot starts with.
  const std::string& Of(PlotSetSlot slot) const {
    switch (slot) {
      case PlotSetSlot::kPlt:
        return PltSetName;
      case PlotSetSlot::kPdf:
        return PdfSetName;
      case PlotSetSlot::kDwf:
        break;
    }
    return DwfSetName;
  }
};

struct CPlotSetStore {
  std::vector<PlotSet> arrPlotSets;
  int nPlotSetVer = 0;
  bool bSetsLoaded = false;
  CDefaultSetNames m_defaultSets;
  CStampSettings m_stamp;
  int nSaveResultMode = 0;
  // The frame texts a stamp is made for.
  std::string strFrameCode, strFrameName;
  // Paper lists by plotter (its name upper-cased), filled when a set of that plotter is
  // first resolved.
  std::map<std::string, CPaperLists> m_paperLists;
};

// Loads the file into the store once.
void LoadPlotSetsIni(CPlotSetStore& store, const std::filesystem::path& userFolder,
                     const std::filesystem::path& moduleFolder);
// Writes the sets and the default names into the user copy, made writable first; Set keys
// above the count and [Setting] stay. A user copy that does not exist yet starts as a copy
// of the module copy, so its [Setting] comes along. The profile layer's error when it
// refused a write.
platform::Result<void> SavePlotSetsIni(const CPlotSetStore& store,
                                       const std::filesystem::path& userFolder,
                                       const std::filesystem::path& moduleFolder);
// The first set whose name equals `name` ignoring case; null when none. The set stays the
// store's.
const PlotSet* FindPlotSet(const CPlotSetStore& store, std::string_view name);
// The media of `plotter` whose localised name contains `blockName` (empty: every medium),
// in the validator's order; empty lists for an empty or unknown plotter.
CPaperLists GetPaperNames(const platform::cad::plot::PlotSettingsValidator& validator,
                          std::string_view plotter, std::string_view blockName);
// Completes the set's canonical media name from its paper name when it has none, with the
// paper list of the set's own plotter.
void ResolveCanonicalMediaName(CPlotSetStore& store,
                               const platform::cad::plot::PlotSettingsValidator& validator,
                               std::string_view blockName, PlotSet& set);
// The host's plot devices, the lists read again first.
std::vector<std::string> GetPlotDeviceNames(platform::cad::plot::PlotSettingsValidator& validator);
