// The items of the plot-setting editor's grid, as one table: each shown item of a set with
// its section, its label, the kind of editor and the set's field it shows. The editor adds
// the grid from the table and reads the grid back through it; only what an item does beyond
// taking its value (a name's checks, a plotter's media, the items it switches) is the
// editor's own.
// Thread: the host's UI thread.
#pragma once

#include <array>
#include <string>
#include <variant>
#include <vector>

#include "cadplugin/tools/plot_set.h"

class CPropertyGrid;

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
  kItemBackground,  // kept in the set, not shown
  kItemPlotLineweights,
  kItemPlotStyles,
  kItemPaperSpaceLast,
  kItemHidePaperSpace,
  kItemPlotStamp,
  kItemPlotToFile,
  kPlotSetItemCount
};

// The scale list's entry of a scale of the set's own numbers.
inline constexpr const char* kCustomScale = "自定义";

enum class PlotSetItemKind {
  kLine,    // one line of text
  kText,    // text of several lines
  kChoice,  // a list to choose from
  kTable,   // a list to choose from, with a button that opens the chosen entry
  kFlag,
  kNumber,
};

using PlotSetField = std::variant<std::string PlotSet::*, bool PlotSet::*, double PlotSet::*>;

struct PlotSetItemRow {
  PlotSetItem item;
  int section;  // its index in kPlotSetSections
  const char* label;
  PlotSetItemKind kind;
  PlotSetField field;
  // A new set starts at the list's first entry, whatever the set holds.
  bool firstEntryWhenNew = false;
  // A new set shows the item switched off.
  bool offWhenNew = false;
};

inline constexpr std::array<const char*, 5> kPlotSetSections = {"打印设置信息", "常用设置",
                                                                "打印比例", "打印偏移", "打印选项"};

// The shown items in the grid's order, section by section.
const std::vector<PlotSetItemRow>& PlotSetItemRows();
// The row of a shown item; null for one that is not shown.
const PlotSetItemRow* FindPlotSetItemRow(PlotSetItem item);

// The entries of the lists that do not depend on the host: units, orientations, scales;
// empty for any other item.
std::vector<std::string> FixedChoicesOf(PlotSetItem item);

// Adds the row's item to the section with the set's value (`choices`: a list's entries) and
// returns its id; `fresh`: the set is new.
int AddPlotSetItem(CPropertyGrid& grid, int section, const PlotSetItemRow& row, const PlotSet& set,
                   const std::vector<std::string>& choices, bool fresh);
// The item's value into the set's field; a list without entries leaves the field as it is.
void ReadPlotSetItem(const CPropertyGrid& grid, int id, const PlotSetItemRow& row, PlotSet& set);
