/*
 * One static table ties each shown item to a section, a label, an editor kind and a pointer to a
 * member of PlotSet, and the other functions work from its rows. FindPlotSetItemRow looks a row
 * up, AddPlotSetItem turns a row and a set into a grid item, and ReadPlotSetItem carries the
 * item's value back through the same member pointer. On the way in the kind picks the editor, on
 * the way out the pointer's type picks the getter, so these two columns of a row must agree.
 */
#include "cadplugin/tools/batch_plot/plot_sets/plot_set_items.h"

#include <algorithm>
#include <type_traits>

#include "cadplugin/tools/property_grid/property_grid.h"

namespace {

// The position of `text` in `list` (exact), 0 when it is not there.
int IndexIn(const std::vector<std::string>& list, const std::string& text) {
  // An empty list and a hit on the first entry give 0 as well, so a caller can't tell them from a
  // miss. In the scale list "1:100" gives 12, while an unlisted "1:3" gives 0, the custom entry.
  const auto at = std::find(list.begin(), list.end(), text);
  return at == list.end() ? 0 : static_cast<int>(at - list.begin());
}

}  // namespace

const std::vector<PlotSetItemRow>& PlotSetItemRows() {
  // Built on the first call and kept until the program ends, so references and row pointers handed
  // out stay valid. The compiler accepts a kind that doesn't fit its field, but std::get in
  // AddPlotSetItem would then throw std::bad_variant_access. The optional flags at the end of a
  // row are firstEntryWhenNew and offWhenNew, in that order.
  static const std::vector<PlotSetItemRow> rows = {
      {kItemName, 0, "名称", PlotSetItemKind::kLine, &PlotSet::strName},
      {kItemDescription, 0, "描述", PlotSetItemKind::kText, &PlotSet::strDescription},
      {kItemPlotter, 1, "打印机", PlotSetItemKind::kChoice, &PlotSet::strPlotter, true},
      {kItemPaper, 1, "纸张大小", PlotSetItemKind::kChoice, &PlotSet::strPaperName},
      {kItemOrientation, 1, "纸张方向", PlotSetItemKind::kChoice, &PlotSet::strOrientation},
      {kItemSwap, 1, "横纵打印相反", PlotSetItemKind::kFlag, &PlotSet::bSwapOrientation},
      {kItemStyleSheet, 1, "打印样式表", PlotSetItemKind::kTable, &PlotSet::strStyleSheet, true},
      {kItemFit, 2, "布满图纸", PlotSetItemKind::kFlag, &PlotSet::bFitToPaper, false, true},
      {kItemUnits, 2, "单位", PlotSetItemKind::kChoice, &PlotSet::strUnits},
      {kItemScale, 2, "比例", PlotSetItemKind::kChoice, &PlotSet::strScaleName},
      {kItemNumerator, 2, "比例分子", PlotSetItemKind::kNumber, &PlotSet::dScaleNumerator},
      {kItemDenominator, 2, "比例分母", PlotSetItemKind::kNumber, &PlotSet::dScaleDenominator},
      {kItemScaleLineweights, 2, "缩放线宽", PlotSetItemKind::kFlag, &PlotSet::bScaleLineweights},
      {kItemCenter, 3, "居中打印", PlotSetItemKind::kFlag, &PlotSet::bCenterPlot},
      {kItemLandX, 3, "横向图框X向偏移", PlotSetItemKind::kNumber, &PlotSet::dLandOffsetX},
      {kItemLandY, 3, "横向图框Y向偏移", PlotSetItemKind::kNumber, &PlotSet::dLandOffsetY},
      {kItemPortX, 3, "竖向图框X向偏移", PlotSetItemKind::kNumber, &PlotSet::dPortOffsetX},
      {kItemPortY, 3, "竖向图框Y向偏移", PlotSetItemKind::kNumber, &PlotSet::dPortOffsetY},
      {kItemPlotLineweights, 4, "打印对象线宽", PlotSetItemKind::kFlag, &PlotSet::bPlotLineweights},
      {kItemPlotStyles, 4, "按样式打印", PlotSetItemKind::kFlag, &PlotSet::bPlotStyles},
      {kItemPaperSpaceLast, 4, "最后打印图纸空间", PlotSetItemKind::kFlag,
       &PlotSet::bPaperSpaceLast},
      {kItemHidePaperSpace, 4, "隐藏图纸空间对象", PlotSetItemKind::kFlag,
       &PlotSet::bHidePaperSpace},
      {kItemPlotStamp, 4, "打印戳记", PlotSetItemKind::kFlag, &PlotSet::bPlotStamp},
      {kItemPlotToFile, 4, "打印到文件", PlotSetItemKind::kFlag, &PlotSet::bPlotToFile},
  };
  return rows;
}

const PlotSetItemRow* FindPlotSetItemRow(PlotSetItem item) {
  const std::vector<PlotSetItemRow>& rows = PlotSetItemRows();
  // Searched, not indexed by the enum value: the table leaves out kItemBackground, so
  // kItemPlotLineweights has the value 19 but stands at index 18.
  const auto at = std::find_if(rows.begin(), rows.end(),
                               [item](const PlotSetItemRow& row) { return row.item == item; });
  return at == rows.end() ? nullptr : &*at;
}

std::vector<std::string> FixedChoicesOf(PlotSetItem item) {
  switch (item) {
    case kItemUnits:
      return {"毫米", "英寸"};
    case kItemOrientation:
      return {"纵向", "横向"};
    case kItemScale:
      // The custom entry has to stay first: IndexIn falls back to 0, so a scale name missing from
      // this list shows as custom.
      return {kCustomScale, "1:1",       "1:2",       "1:4",       "1:5",       "1:8",
              "1:10",       "1:16",      "1:20",      "1:30",      "1:40",      "1:50",
              "1:100",      "2:1",       "4:1",       "8:1",       "10:1",      "100:1",
              "1/128\"=1'", "1/64\"=1'", "1/32\"=1'", "1/16\"=1'", "3/32\"=1'", "1/8\"=1'",
              "3/16\"=1'",  "1/4\"=1'",  "3/8\"=1'",  "1/2\"=1'",  "3/4\"=1'",  "1\"=1'",
              "3\"=1'",     "6\"=1'",    "1'=1'"};
    // The plotter, paper and style sheet lists end up here too, so their entries must come from
    // elsewhere.
    default:
      return {};
  }
}

// The item goes under the `section` argument; row.section is not read here, so the caller has to
// match the two.
int AddPlotSetItem(CPropertyGrid& grid, int section, const PlotSetItemRow& row, const PlotSet& set,
                   const std::vector<std::string>& choices, bool fresh) {
  // Both conditions are needed: the "fit to paper" row is switched off for a new set and stays
  // enabled for an existing one.
  const bool enabled = !(fresh && row.offWhenNew);
  switch (row.kind) {
    case PlotSetItemKind::kLine:
      return grid.AddStringItem(section, row.label,
                                set.*std::get<std::string PlotSet::*>(row.field), enabled);
    case PlotSetItemKind::kText:
      return grid.AddTextItem(section, row.label, set.*std::get<std::string PlotSet::*>(row.field),
                              enabled);
    case PlotSetItemKind::kChoice:
    case PlotSetItemKind::kTable: {
      const std::string& value = set.*std::get<std::string PlotSet::*>(row.field);
      // For a new set the plotter and style sheet rows skip the lookup and select entry 0, even if
      // the set's own value is in the list. Other rows, and existing sets, look the value up.
      const int index = fresh && row.firstEntryWhenNew ? 0 : IndexIn(choices, value);
      return row.kind == PlotSetItemKind::kChoice
                 ? grid.AddComboItem(section, row.label, choices, index, enabled)
                 : grid.AddListItem(section, row.label, choices, index, enabled);
    }
    case PlotSetItemKind::kFlag:
      return grid.AddBoolItem(section, row.label, set.*std::get<bool PlotSet::*>(row.field),
                              enabled);
    case PlotSetItemKind::kNumber:
      return grid.AddDoubleItem(section, row.label, set.*std::get<double PlotSet::*>(row.field), "",
                                enabled);
  }
  // Every enumerator returns above, so this is reached just for a value outside PlotSetItemKind.
  return -1;
}

void ReadPlotSetItem(const CPropertyGrid& grid, int id, const PlotSetItemRow& row, PlotSet& set) {
  // Each item is read as the kind it was added as, so the grid refuses only a list without
  // entries, and the field keeps its value then.
  std::visit(
      [&](auto field) {
        auto& into = set.*field;
        using Value = std::decay_t<decltype(into)>;
        // The lambda is instantiated once per field type, and `if constexpr` drops the getters
        // that don't take that type; a plain `if` would have to compile all three calls for each.
        // The four text and list kinds share the string branch.
        if constexpr (std::is_same_v<Value, std::string>)
          (void)grid.GetItemText(id, into);  // refused: a list without entries, `into` kept
        else if constexpr (std::is_same_v<Value, bool>)
          (void)grid.GetItemBool(id, into);  // a flag item of the set's own: always read
        else
          (void)grid.GetItemDouble(id, into);  // a number item of the set's own: always read
      },
      row.field);
}
