/*
 * Turns a plot-setting set into its stored text and back, and holds the small setters that keep
 * related fields in step. Format writes 31 fields by position and Parse reads them by the same
 * positions, counted from 0, so a field that is added or moved has to change in both. The scale
 * text and the property-grid ids stay out of the text.
 */
#include "cadplugin/tools/plot_set.h"

#include <vector>

#include "cadplugin/core/base/text_helpers.h"
#include "platform/text/format.h"

namespace {

// Texts shorter than this are no set; the fields after it came with later versions.
constexpr size_t kPlotSetMinFields = 22;
constexpr const char* kCustomScaleName = "自定义";

int Flag(bool on) {
  return on ? 1 : 0;
}

bool ReadFlag(const std::string& field) {
  return LeadingInteger(field) != 0;
}

}  // namespace

std::string PlotSet::Format() const {
  return platform::text::format(
      "%s|%s|%s|%s|%s|%s|%s|%d|%s|%s|%.3f|%.3f|%d|%d|%.3f|%.3f|%d|%d|%d|%d|%d|%d|%d|%s|%s|%s|%s|%"
      "s|%d|%.3f|%.3f",
      strName.c_str(), strDescription.c_str(), strPlotter.c_str(), strPaperName.c_str(),
      strMediaName.c_str(), strOrientation.c_str(), strStyleSheet.c_str(), Flag(bFitToPaper),
      strUnits.c_str(), strScaleName.c_str(), dScaleNumerator, dScaleDenominator,
      Flag(bScaleLineweights), Flag(bCenterPlot), dLandOffsetX, dLandOffsetY, Flag(bBackgroundPlot),
      Flag(bPlotLineweights), Flag(bPlotStyles), Flag(bPaperSpaceLast), Flag(bHidePaperSpace),
      Flag(bPlotStamp), Flag(bPlotToFile), strSpare[0].c_str(), strSpare[1].c_str(),
      strSpare[2].c_str(), strSpare[3].c_str(), strSpare[4].c_str(), Flag(bSwapOrientation),
      dPortOffsetX, dPortOffsetY);
}

// The length is checked before anything is assigned, so a refused text leaves the set as it was.
// After that the set goes back to its defaults, which is what the fields missing from a shorter
// text keep.
bool PlotSet::Parse(std::string_view text) {
  const std::vector<std::string> f = SplitString(text, "|");
  if (f.size() < kPlotSetMinFields)
    return false;
  *this = PlotSet();
  strName = f[0];
  strDescription = f[1];
  strPlotter = f[2];
  strPaperName = f[3];
  strMediaName = f[4];
  strOrientation = f[5];
  strStyleSheet = f[6];
  bFitToPaper = ReadFlag(f[7]);
  strUnits = f[8];
  strScaleName = f[9];
  dScaleNumerator = LeadingNumber(f[10]);
  dScaleDenominator = LeadingNumber(f[11]);
  bScaleLineweights = ReadFlag(f[12]);
  bCenterPlot = ReadFlag(f[13]);
  dLandOffsetX = LeadingNumber(f[14]);
  dLandOffsetY = LeadingNumber(f[15]);
  bBackgroundPlot = ReadFlag(f[16]);
  bPlotLineweights = ReadFlag(f[17]);
  bPlotStyles = ReadFlag(f[18]);
  bPaperSpaceLast = ReadFlag(f[19]);
  bHidePaperSpace = ReadFlag(f[20]);
  bPlotStamp = ReadFlag(f[21]);
  if (f.size() > 22)
    bPlotToFile = ReadFlag(f[22]);
  // The five spares are taken together or not at all: the loop reads f[23] to f[27], so 28 fields
  // are needed.
  if (f.size() > 27) {
    for (size_t i = 0; i < strSpare.size(); ++i)
      strSpare[i] = f[23 + i];
  }
  if (f.size() > 28)
    bSwapOrientation = ReadFlag(f[28]);
  if (f.size() > 30) {
    dPortOffsetX = LeadingNumber(f[29]);
    dPortOffsetY = LeadingNumber(f[30]);
  }
  return true;
}

void PlotSet::SetCustomScale(int denominator) {
  strScaleText = platform::text::format("1:%d", denominator);
  strScaleName = kCustomScaleName;
  dScaleNumerator = 1;
  dScaleDenominator = denominator;
}

// The old media name belonged to the old paper, so it must not survive the change. Both parts are
// joined into a new string first, so either may be a view of the present paper name.
void PlotSet::SetPaperName(std::string_view first, std::string_view second) {
  strPaperName = std::string(first) + std::string(second);
  strMediaName.clear();
}

void PlotSet::SetOrientation(std::string_view code) {
  if (code == "H")
    strOrientation = "横向";
  else if (code == "V")
    strOrientation = "纵向";
}
