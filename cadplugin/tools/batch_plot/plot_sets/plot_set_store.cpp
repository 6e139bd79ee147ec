/*
 * Fills a CPlotSetStore from one of two ini copies and answers lookups on it. LoadPlotSetsIni runs
 * ReadPlotSetFile once per store: ChooseSetFile picks the copy, then the sets, the default names
 * and the stamp settings are read from it through ReadValue. ResolveCanonicalMediaName works on a
 * single set and fills the store's paper lists through GetPaperNames as plotters come up. The
 * store has to be loaded before FindPlotSet can find the file's sets.
 */
#include "cadplugin/tools/batch_plot/plot_sets/plot_set_store.h"

#include <system_error>

#include "cadplugin/core/base/listed_counts.h"
#include "cadplugin/core/base/text_helpers.h"
#include "platform/cad/plot/plot_validator.h"
#include "platform/profile/profile.h"
#include "platform/text/case.h"

namespace fs = std::filesystem;
namespace profile = platform::profile;

namespace {

std::string ReadValue(const fs::path& file, const char* section, const std::string& key,
                      const char* fallback) {
  return profile::get_string(file, section, key, fallback, kPlotSetValueChars);
}

int ReadVersion(const fs::path& file) {
  return static_cast<int>(LeadingInteger(ReadValue(file, "PlotSet", "PlotSetVer", "0")));
}

// The copy to read, and the store's version, by the location rule.
fs::path ChooseSetFile(const fs::path& userFile, const fs::path& moduleFile, int* version) {
  // The module version is reported even when the user copy is chosen: with module 2 and user 3 the
  // user copy is read and the store's version is 2.
  std::error_code ec;
  *version = ReadVersion(moduleFile);
  if (!fs::exists(userFile, ec))
    return moduleFile;
  // Strictly greater, so equal versions keep the user copy.
  if (*version > ReadVersion(userFile)) {
    fs::remove(userFile, ec);  // a failure is passed over: the module copy is read anyway
    return moduleFile;
  }
  return userFile;
}

void ReadStampSettings(const std::string& value, CStampSettings& s) {
  const std::vector<std::string> f = SplitString(value, "|");
  // All or nothing: the count is checked before the first assignment, so a short value leaves
  // every default in place and f[12] exists below. Fields after the thirteenth are ignored.
  if (f.size() < kStampSettingFields)
    return;
  s.nBarcodeKind = static_cast<int>(LeadingInteger(f[0]));
  s.strBarcodePlaceholder = f[1];
  s.strBarcodeSpare = f[2];
  s.dBarcodeScale = LeadingNumber(f[3]);
  s.nShowCodeText = static_cast<int>(LeadingInteger(f[4]));
  s.dCodeTextWidth = LeadingNumber(f[5]);
  s.dCodeTextShiftX = LeadingNumber(f[6]);
  s.nShowStampText = static_cast<int>(LeadingInteger(f[7]));
  s.strStampText = f[8];
  s.dStampTextShiftX = LeadingNumber(f[9]);
  s.dStampTextShiftY = LeadingNumber(f[10]);
  s.dStampTextHeight = LeadingNumber(f[11]);
  s.nBarcodeOn = static_cast<int>(LeadingInteger(f[12]));
}

void ReadPlotSetFile(CPlotSetStore& store, const fs::path& userFolder,
                     const fs::path& moduleFolder) {
  store.arrPlotSets.clear();
  const fs::path file = ChooseSetFile(userFolder / kPlotSetFileName,
                                      moduleFolder / kPlotSetFileName, &store.nPlotSetVer);
  const platform::profile::ReadBatch batch;
  const long count = BoundListedCount(LeadingInteger(ReadValue(file, "PlotSet", "SetCount", "0")),
                                      file, "SetCount");
  // Keys count from 1, the vector from 0.
  for (long n = 1; n <= count; ++n) {
    const std::string text = ReadValue(file, "PlotSet", "Set" + std::to_string(n), "");
    PlotSet set;
    // Empty or unparsable entries are skipped without a gap: with Set2 empty, Set3 becomes
    // arrPlotSets[1], and a later save writes it as Set2.
    if (!text.empty() && set.Parse(text))
      store.arrPlotSets.push_back(std::move(set));
  }
  store.m_defaultSets.PltSetName = ReadValue(file, "DefaultPlotSet", "PLT", "");
  store.m_defaultSets.PdfSetName = ReadValue(file, "DefaultPlotSet", "PDF", "");
  store.m_defaultSets.DwfSetName = ReadValue(file, "DefaultPlotSet", "DWF", "");
  store.nSaveResultMode =
      static_cast<int>(LeadingInteger(ReadValue(file, "Setting", "SaveResultMode", "0")));
  ReadStampSettings(ReadValue(file, "Setting", "BARCODE", ""), store.m_stamp);
  // Set even when no set was found, so an empty result is not read again.
  store.bSetsLoaded = true;
}

}  // namespace

void LoadPlotSetsIni(CPlotSetStore& store, const fs::path& userFolder,
                     const fs::path& moduleFolder) {
  // Once the flag is set the folders are ignored; seeing a changed file takes a fresh store.
  if (!store.bSetsLoaded)
    ReadPlotSetFile(store, userFolder, moduleFolder);
}

const PlotSet* FindPlotSet(const CPlotSetStore& store, std::string_view name) {
  const std::string wanted = platform::text::to_upper(name);
  for (const PlotSet& set : store.arrPlotSets)
    if (platform::text::to_upper(set.strName) == wanted)
      return &set;
  // The pointer returned above goes into arrPlotSets, so it is invalid once that vector
  // reallocates or is cleared.
  return nullptr;
}

CPaperLists GetPaperNames(const platform::cad::plot::PlotSettingsValidator& validator,
                          std::string_view plotter, std::string_view blockName) {
  CPaperLists lists;
  if (plotter.empty())
    return lists;
  // A layout's settings of their own: the active layout keeps its configuration.
  platform::cad::plot::LayoutSettings settings;
  if (!validator.set_plot_cfg_name(settings, plotter).ok())
    return lists;
  for (const std::string& canonical : validator.canonical_media_name_list(settings)) {
    std::string shown = validator.get_locale_media_name(settings, canonical);
    // The match is case-sensitive. An empty blockName is found at position 0, so nothing is
    // filtered out then.
    if (shown.find(blockName) == std::string::npos)
      continue;
    // Both names are added together after the filter, which keeps the lists parallel; the move
    // comes last because `shown` is searched above.
    lists.arrPaperNames.push_back(std::move(shown));
    lists.arrMediaNames.push_back(canonical);
  }
  return lists;
}

void ResolveCanonicalMediaName(CPlotSetStore& store,
                               const platform::cad::plot::PlotSettingsValidator& validator,
                               std::string_view blockName, PlotSet& set) {
  // A media name already present is kept without comparing it to the paper name.
  if (!set.strMediaName.empty())
    return;
  // Kept per plotter: one list for every plotter would resolve the sets of the second
  // plotter against the first one's media.
  const std::string key = platform::text::to_upper(set.strPlotter);
  auto found = store.m_paperLists.find(key);
  // An empty cached list counts as missing, so a plotter that gave no media is asked again next
  // time. Its key is already in the map then, which is why insert_or_assign is used: a plain
  // insert would keep the empty entry.
  if (found == store.m_paperLists.end() || found->second.arrPaperNames.empty())
    found = store.m_paperLists
                .insert_or_assign(key, GetPaperNames(validator, set.strPlotter, blockName))
                .first;
  const CPaperLists& lists = found->second;
  for (size_t i = 0; i < lists.arrPaperNames.size() && i < lists.arrMediaNames.size(); ++i) {
    // The comparison is exact and the first match wins; without one the media name stays empty.
    if (lists.arrPaperNames[i] == set.strPaperName) {
      set.strMediaName = lists.arrMediaNames[i];
      return;
    }
  }
}

std::vector<std::string> GetPlotDeviceNames(platform::cad::plot::PlotSettingsValidator& validator) {
  validator.refresh_lists();
  return validator.plot_device_list();
}
