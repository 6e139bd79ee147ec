// CPlotNode: the record of one title frame of a drawing, as the drawing-standard check
// and the batch plot manager fill it: its texts, extents and scale, its signature fields,
// its check marks and, once the plot manager has it, copies of its plot-setting sets and
// its output states. A node is made on the heap and owned by the grid row that shows it.
// Thread: the host's UI thread.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "cadplugin/tools/plot_set.h"

// The node's three plot-setting sets, one per plotted output: the first is PLT's, the
// second PDF's, the third DWF's.
enum class PlotSetSlot { kPlt, kPdf, kDwf };

class CPlotNode {
 public:
  CPlotNode() = default;
  CPlotNode(const CPlotNode&) = delete;
  CPlotNode& operator=(const CPlotNode&) = delete;

  // What of the node belongs to one set: the copy of the set, its name, the output's text
  // (its path) and the output's state.
  template <class String, class Set>
  struct SetFields {
    Set& set;
    String& name;
    String& outText;
    String& state;
  };
  using Slot = SetFields<std::string, std::unique_ptr<PlotSet>>;
  using ConstSlot = SetFields<const std::string, const std::unique_ptr<PlotSet>>;
  // The one place that ties the slots to the numbered members.
  Slot Fields(PlotSetSlot slot) {
    switch (slot) {
      case PlotSetSlot::kPlt:
        return {m_pPlotSet1, m_strPlotSet1, m_strOutText1, m_strPltState};
      case PlotSetSlot::kPdf:
        return {m_pPlotSet2, m_strPlotSet2, m_strOutText2, m_strPdfState};
      case PlotSetSlot::kDwf:
        break;
    }
    return {m_pPlotSet3, m_strPlotSet3, m_strOutText3, m_strDwfState};
  }
  ConstSlot Fields(PlotSetSlot slot) const {
    Slot fields = const_cast<CPlotNode*>(this)->Fields(slot);
    return {fields.set, fields.name, fields.outText, fields.state};
  }

  // Replaces the slot's copy with a new copy of `set`; the old copy is freed.
  void SetPlotSet(PlotSetSlot slot, const PlotSet& set) {
    Fields(slot).set = std::make_unique<PlotSet>(set);
  }
  void SetFirstPlotSet(const PlotSet& set) { SetPlotSet(PlotSetSlot::kPlt, set); }
  void SetSecondPlotSet(const PlotSet& set) { SetPlotSet(PlotSetSlot::kPdf, set); }
  void SetThirdPlotSet(const PlotSet& set) { SetPlotSet(PlotSetSlot::kDwf, set); }

  std::string m_strFileName;  // the frame's output file base name
  std::string m_strDrawName;  // 图名, trimmed
  std::string m_strDrawCode;  // 图号, trimmed
  std::string m_strPageNum;
  std::string m_strPageMax;
  std::string m_strPageSize;  // "A1" with its extension, from the frame's block name
  std::string m_strCompleted;
  std::string m_strBarcode;      // the text of the frame's barcode stamp
  std::string m_strLayout;       // the layout that holds the frame
  std::string m_strScaleText;    // from the frame's scale attribute
  std::string m_strOutDwgPath;   // the DWG output; PLT and DWF differ in the extension only
  std::string m_strExtentsCopy;  // a copy of m_strExtents
  // The check: "%.4f,%.4f,%.4f,%.4f" (min x, min y, max x, max y); the plot manager: six
  // numbers, width and height first.
  std::string m_strExtents;
  std::string m_strEdition;
  double m_dScale = 0;  // the frame's scale factor
  // The sets and their outputs, numbered by slot (Fields).
  std::unique_ptr<PlotSet> m_pPlotSet1;
  std::string m_strPlotSet1;  // the name of the first set
  std::unique_ptr<PlotSet> m_pPlotSet2;
  std::string m_strPlotSet2;
  std::unique_ptr<PlotSet> m_pPlotSet3;
  std::string m_strPlotSet3;
  std::string m_strOutText1;
  std::string m_strOutText2;  // the base path of the PDF output
  std::string m_strOutText3;
  // Output states: "未生成" (not produced) or "已生成" (produced).
  std::string m_strDwgState;
  std::string m_strPltState;
  std::string m_strPdfState;
  std::string m_strDwfState;
  std::string m_strTexts;        // every text inside the frame, joined
  std::string m_strUploadState;  // "未上传" or "已上传"
  std::string m_strDwgKey;       // the platform file id of the frame's drawing
  long m_nFileVer = 0;           // the platform file version of the frame's drawing
  int m_nFileId = 0;
  int m_nResultIndex = 0;   // the frame's number within its drawing's results
  int m_nFrameCount = 0;    // frames listed for the frame's drawing
  int m_nError = 0;         // 1 for a severe error
  std::string m_strRepeat;  // "重复" for a frame that duplicates another
  // Signature fields: attribute tag -> "dx,dy,rotation,text".
  std::map<std::string, std::string> m_mapSign;
};
