// PlotSet: one named plot-setting set of the batch tools, a reusable bundle of plot
// settings (plotter, paper, orientation, style table, scale, offsets, plot options). The
// plot jobs apply a copy of a set to the active layout; a frame record owns up to three
// copies (plot_node.h). The comments give each field's number in the set's stored text
// form, which the set file's reader and writer use.
// Thread: the host's UI thread.
#pragma once

#include <array>
#include <string>
#include <string_view>

struct PlotSet {
  std::string strName;             // 1: the key every caller finds the set by
  std::string strDescription;      // 2
  std::string strPlotter;          // 3: plot configuration (device) name
  std::string strPaperName;        // 4: the localised media name shown to the user
  std::string strMediaName;        // 5: the canonical media name of strPaperName
  std::string strOrientation;      // 6: "纵向" (portrait) or "横向" (landscape)
  std::string strStyleSheet;       // 7: plot style table file name
  std::string strScaleText;        // not stored: "1:%d" of the custom denominator
  bool bSwapOrientation = false;   // 29: plot a landscape set portrait and the reverse
  bool bFitToPaper = false;        // 8
  std::string strUnits;            // 9: "毫米" or "英寸"
  std::string strScaleName;        // 10: a scale list entry; "自定义" is the custom scale
  double dScaleNumerator = 0;      // 11: paper units
  double dScaleDenominator = 0;    // 12: drawing units
  bool bScaleLineweights = false;  // 13
  bool bCenterPlot = false;        // 14
  double dLandOffsetX = 0;         // 15: the offsets the plot jobs read
  double dLandOffsetY = 0;         // 16
  double dPortOffsetX = 0;         // 30: copied into the landscape pair for portrait frames
  double dPortOffsetY = 0;         // 31
  bool bBackgroundPlot = false;    // 17: off, the jobs plot with BACKGROUNDPLOT 0
  bool bPlotLineweights = true;    // 18
  bool bPlotStyles = true;         // 19
  bool bPaperSpaceLast = false;    // 20
  bool bHidePaperSpace = false;    // 21
  bool bPlotStamp = false;         // 22
  bool bPlotToFile = true;         // 23
  // Not stored: the property-grid sections and items showing the set, -1 while it is not
  // shown; copied with the set.
  std::array<int, 6> nSectionIds{-1, -1, -1, -1, -1, -1};
  std::array<int, 25> nItemIds = [] {
    std::array<int, 25> ids{};
    ids.fill(-1);
    return ids;
  }();
  std::array<std::string, 5> strSpare;  // 24 to 28: kept and written back unchanged
  std::array<int, 5> nSpareItemIds{-1, -1, -1, -1, -1};

  // The stored text: the 31 fields joined by "|" (no escaping), flags 0 or 1, numbers
  // with three decimals.
  std::string Format() const;
  // Reads a stored text over the defaults: false (nothing changed) for fewer than 22
  // fields. Field 23 is taken only from 23 fields on, 24 to 28 from 28, 29 from 29, 30
  // and 31 from 31; a flag is its leading integer not 0, a number its leading number.
  bool Parse(std::string_view text);
  // "1:n", the custom scale 1 over n ("自定义").
  void SetCustomScale(int denominator);
  // The shown paper name `first` + `second`; the media name is emptied, to be found again.
  void SetPaperName(std::string_view first, std::string_view second);
  // "H" landscape, "V" portrait; other codes change nothing.
  void SetOrientation(std::string_view code);
};
