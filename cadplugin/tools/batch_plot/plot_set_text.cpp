/*
 * Turns a plot-setting set into one line of text and back, and changes the scale, paper and
 * orientation of a set. Writer and reader share nothing but the field order: the position of a
 * value in the format string is its index in the parser, so a new field belongs at the end of
 * both. Older, shorter lines stay readable because the parser checks the field count before it
 * touches the later fields.
 */
#include "cadplugin/tools/batch_plot/plot_set_text.h"

#include <vector>

#include "cadplugin/core/text_helpers.h"
#include "platform/text/format.h"

namespace {

bool FlagField(const std::string& field) {
  return LeadingInteger(field) != 0;
}

}  // namespace

// Numbers keep three decimals, so 0.12345 comes back as 0.123. The texts go in as they are: a bar
// inside one would shift every field after it, which is why the editor refuses bars in names and
// descriptions.
std::string FormatPlotSet(const PlotSet& s) {
  return platform::text::format(
      "%s|%s|%s|%s|%s|%s|%s|%d|%s|%s|%.3f|%.3f|%d|%d|%.3f|%.3f|%d|%d|%d|%d|%d|%d|%d|%s|%s|%s|%s|"
      "%s|%d|%.3f|%.3f",
      s.strName.c_str(), s.strDescription.c_str(), s.strPlotter.c_str(), s.strPaperName.c_str(),
      s.strMediaName.c_str(), s.strOrientation.c_str(), s.strStyleSheet.c_str(), int{s.bFitToPaper},
      s.strUnits.c_str(), s.strScaleName.c_str(), s.dScaleNumerator, s.dScaleDenominator,
      int{s.bScaleLineweights}, int{s.bCenterPlot}, s.dLandOffsetX, s.dLandOffsetY,
      int{s.bBackgroundPlot}, int{s.bPlotLineweights}, int{s.bPlotStyles}, int{s.bPaperSpaceLast},
      int{s.bHidePaperSpace}, int{s.bPlotStamp}, int{s.bPlotToFile}, s.strSpare[0].c_str(),
      s.strSpare[1].c_str(), s.strSpare[2].c_str(), s.strSpare[3].c_str(), s.strSpare[4].c_str(),
      int{s.bSwapOrientation}, s.dPortOffsetX, s.dPortOffsetY);
}

bool ParsePlotSet(std::string_view text, PlotSet* out) {
  const std::vector<std::string> f = SplitString(text, "|");
  if (f.size() < kPlotSetMinFields)
    return false;
  // The fields are gathered in a local set, so a field that is missing below keeps that set's
  // default and not a value left in the caller's.
  PlotSet s;
  s.strName = f[0];
  s.strDescription = f[1];
  s.strPlotter = f[2];
  s.strPaperName = f[3];
  s.strMediaName = f[4];
  s.strOrientation = f[5];
  s.strStyleSheet = f[6];
  s.bFitToPaper = FlagField(f[7]);
  s.strUnits = f[8];
  s.strScaleName = f[9];
  s.dScaleNumerator = LeadingNumber(f[10]);
  s.dScaleDenominator = LeadingNumber(f[11]);
  s.bScaleLineweights = FlagField(f[12]);
  s.bCenterPlot = FlagField(f[13]);
  s.dLandOffsetX = LeadingNumber(f[14]);
  s.dLandOffsetY = LeadingNumber(f[15]);
  s.bBackgroundPlot = FlagField(f[16]);
  s.bPlotLineweights = FlagField(f[17]);
  s.bPlotStyles = FlagField(f[18]);
  s.bPaperSpaceLast = FlagField(f[19]);
  s.bHidePaperSpace = FlagField(f[20]);
  s.bPlotStamp = FlagField(f[21]);
  // The shortest accepted text ends at index 21. Each later group is read only when its last index
  // exists: the spares need 28 fields, the swap flag 29 and the two portrait offsets 31.
  if (f.size() > 22)
    s.bPlotToFile = FlagField(f[22]);
  if (f.size() > 27)
    for (size_t i = 0; i < s.strSpare.size(); ++i)
      s.strSpare[i] = f[23 + i];
  if (f.size() > 28)
    s.bSwapOrientation = FlagField(f[28]);
  if (f.size() > 30) {
    s.dPortOffsetX = LeadingNumber(f[29]);
    s.dPortOffsetY = LeadingNumber(f[30]);
  }
  *out = std::move(s);
  return true;
}

// A denominator of 100 gives the text "1:100" and the numbers 1 and 100. FormatPlotSet does not
// write the scale text, only the scale name and the two numbers.
void SetCustomScale(PlotSet& set, int denominator) {
  set.strScaleText = platform::text::format("1:%d", denominator);
  set.strScaleName = "自定义";
  set.dScaleNumerator = 1;
  set.dScaleDenominator = denominator;
}

void SetPaperName(PlotSet& set, std::string_view first, std::string_view second) {
  set.strPaperName = std::string(first) + std::string(second);
  // The old media name belonged to the former paper; left in place, it would keep
  // ResolveCanonicalMediaName from looking up the new one.
  set.strMediaName.clear();
}

void SetOrientation(PlotSet& set, std::string_view code) {
  if (code == "H")
    set.strOrientation = "横向";
  else if (code == "V")
    set.strOrientation = "纵向";
}
