// Writing the sets back: the editor's "保存".
#include <string>

#include "cadplugin/tools/batch_plot/plot_sets/plot_set_store.h"
#include "platform/fs/attributes.h"
#include "platform/fs/win_error.h"
#include "platform/profile/profile.h"

namespace fs = std::filesystem;
namespace profile = platform::profile;

platform::Result<void> SavePlotSetsIni(const CPlotSetStore& store, const fs::path& userFolder,
                                       const fs::path& moduleFolder) {
  const fs::path file = userFolder / kPlotSetFileName;
  std::error_code ec;
  // The first save starts from the module copy the sets came from, so that what the editor
  // does not write (the stamp settings of [Setting]) stays the user's too.
  if (!fs::exists(file, ec) && fs::exists(moduleFolder / kPlotSetFileName, ec)) {
    fs::create_directories(userFolder, ec);
    if (!fs::copy_file(moduleFolder / kPlotSetFileName, file, ec))
      return platform::fs::error_from_errno(ec.value(), file);
  }
  // A read-only copy is made writable; a missing one is created by the first write.
  if (fs::exists(file, ec))
    // One that stays read-only fails the first write below, which is passed up.
    (void)platform::fs::set_file_attributes(file, platform::fs::FILE_ATTRIBUTE_NORMAL);
  auto write = [&file](const char* section, const std::string& key, const std::string& value) {
    return profile::write_string(file, section, key, value);
  };
  if (auto r = write("PlotSet", "PlotSetVer", std::to_string(store.nPlotSetVer)); !r.ok())
    return r;
  if (auto r = write("PlotSet", "SetCount", std::to_string(store.arrPlotSets.size())); !r.ok())
    return r;
  // Keys numbered above the count stay: SetCount keeps them from being read.
  for (size_t i = 0; i < store.arrPlotSets.size(); ++i)
    if (auto r = write("PlotSet", "Set" + std::to_string(i + 1), store.arrPlotSets[i].Format());
        !r.ok())
      return r;
  const CDefaultSetNames& defaults = store.m_defaultSets;
  if (auto r = write("DefaultPlotSet", "PLT", defaults.PltSetName); !r.ok())
    return r;
  if (auto r = write("DefaultPlotSet", "PDF", defaults.PdfSetName); !r.ok())
    return r;
  return write("DefaultPlotSet", "DWF", defaults.DwfSetName);
}
