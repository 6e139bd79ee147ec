// The frame edit of the row menu and the batch settings: both give frames new names, files
// and plot-setting sets by one rule.
#include <memory>
#include <string>
#include <vector>

#include "cadplugin/core/cad_application.h"
#include "cadplugin/core/message_boxes.h"
#include "cadplugin/core/tool_windows.h"
#include "cadplugin/tools/batch_plot/dlg_default_plot_setting.h"
#include "cadplugin/tools/batch_plot/dlg_map_edit.h"
#include "cadplugin/tools/batch_plot/dlg_vantor_mult_plot.h"
#include "cadplugin/tools/batch_plot/output_naming.h"

namespace ui = platform::ui;

// An edited set wins even while its kind is switched off. If the edit lacks a name or a set, the
// choice falls through to the lookup by name. Each node ends up with a copy of its own, so later
// edits of one frame do not reach the store or other frames.
void ApplySetChoice(const DlgPlotSetting& store, bool kindOn, const CSetChoice& choice,
                    std::string& nodeName, std::unique_ptr<PlotSet>& nodeSet) {
  // The source may be the node's own set, because the dialogs are handed a pointer to it; copying
  // is then skipped. An existing set is overwritten in place, so its address stays valid for the
  // dialog fields that point to it.
  auto take = [&nodeSet](const PlotSet& set) {
    if (!nodeSet)
      nodeSet = std::make_unique<PlotSet>(set);
    else if (nodeSet.get() != &set)
      *nodeSet = set;
  };
  if (choice.edited == 1 && !choice.name.empty() && choice.set != nullptr) {
    nodeName = choice.name;
    take(*choice.set);
    return;
  }
  // An empty name means nothing was chosen, and the node keeps both its name and its set.
  if (!kindOn || choice.name.empty())
    return;
  nodeName = choice.name;
  // A name that matches no set leaves the node's set as it was.
  if (const PlotSet* found = FindPlotSet(store, choice.name))
    take(*found);
}

namespace {

// The names keep the store's order, and duplicates are not removed.
std::vector<std::string> SetNamesOf(const DlgPlotSetting& store) {
  std::vector<std::string> names;
  for (const PlotSet& set : store.arrPlotSets)
    names.push_back(set.strName);
  return names;
}

}  // namespace

// A row that is no frame, or has no node, is ignored. The dialog works on copies of the texts,
// which are written back only after OK, but on plain pointers to the node's sets, which the node
// goes on owning.
void CDlgVantorMultPlot::EditFrame(int index) {
  ui::GridRow* row = m_wndGrid.RowAt(index);
  CPlotNode* node = IsFrameRow(row) ? CDwgGridCtrl::NodeOf(row) : nullptr;
  if (node == nullptr)
    return;
  EnsureDocument(m_module.host);
  CModuleResourceBracket resources(m_module.host);
  DlgMapEdit dialog(&m_module, hwnd());
  dialog.DrawName = node->m_strDrawName;
  dialog.DrawCode = node->m_strDrawCode;
  dialog.PltSetName = node->m_strPlotSet1;
  dialog.PdfSetName = node->m_strPlotSet2;
  dialog.DwfSetName = node->m_strPlotSet3;
  dialog.PltFile = node->m_strOutText1;
  dialog.PdfFile = node->m_strOutText2;
  dialog.DwfFile = node->m_strOutText3;
  dialog.ExtentsText = node->m_strExtents;
  dialog.PltSet = node->m_pPlotSet1.get();
  dialog.PdfSet = node->m_pPlotSet2.get();
  dialog.DwfSet = node->m_pPlotSet3.get();
  dialog.SetNames = SetNamesOf(m_plotSettings);
  if (dialog.do_modal() != ui::IDOK)
    return;
  // Name and code must be in the node before the file name is built below, because
  // BuildOutputFileName is given the node itself.
  node->m_strDrawName = dialog.DrawName;
  row->item(m_nColDrawName)->set_text(node->m_strDrawName);
  node->m_strDrawCode = dialog.DrawCode;
  row->item(m_nColDrawCode)->set_text(node->m_strDrawCode);
  // The frame drawing's path stays: only the name shown and handed back changes.
  node->m_strFileName = BuildOutputFileName(Settings().FileNameTemplet, *node);
  row->item(m_nColFileName)->set_text(node->m_strFileName);
  node->m_strOutText1 = dialog.PltFile;
  node->m_strOutText2 = dialog.PdfFile;
  node->m_strOutText3 = dialog.DwfFile;
  const CPlotCheckSettings& s = Settings();
  // The three calls differ only in the kind: 1 is PLT, 2 is PDF and 3 is DWF, each with its own
  // switch, name and set.
  ApplySetChoice(m_plotSettings, s.CreatePlt == "1",
                 {dialog.PltSetName, dialog.PltSetEdited, dialog.PltSet}, node->m_strPlotSet1,
                 node->m_pPlotSet1);
  ApplySetChoice(m_plotSettings, s.CreatePdf == "1",
                 {dialog.PdfSetName, dialog.PdfSetEdited, dialog.PdfSet}, node->m_strPlotSet2,
                 node->m_pPlotSet2);
  ApplySetChoice(m_plotSettings, s.CreateDwf == "1",
                 {dialog.DwfSetName, dialog.DwfSetEdited, dialog.DwfSet}, node->m_strPlotSet3,
                 node->m_pPlotSet3);
  m_wndGrid.invalidate();
}

// Nodes are gathered before the dialog opens, and the one answer is then applied to each of them.
void CDlgVantorMultPlot::OnBatchSettings() {
  if (m_bBusy)
    return;
  std::vector<CPlotNode*> nodes;
  for (ui::GridRow* row : TickedFrameRows())
    if (CPlotNode* node = CDwgGridCtrl::NodeOf(row))
      nodes.push_back(node);
  if (nodes.empty()) {
    ShowInfoMsgRes(39036);
    return;
  }
  EnsureDocument(m_module.host);
  CModuleResourceBracket resources(m_module.host);
  // The first frame's own sets are the ones "编辑设置" edits.
  CPlotNode& first = *nodes.front();
  DlgDefaultPlotSetting dialog(&m_module, hwnd());
  dialog.SetNames = SetNamesOf(m_plotSettings);
  // The names come from the first frame's sets, not from its stored set names. A kind without a
  // set starts with an empty name; if it stays empty, ApplySetChoice changes nothing for that kind
  // in any frame.
  dialog.PltSetName = first.m_pPlotSet1 ? first.m_pPlotSet1->strName : std::string();
  dialog.PdfSetName = first.m_pPlotSet2 ? first.m_pPlotSet2->strName : std::string();
  dialog.DwfSetName = first.m_pPlotSet3 ? first.m_pPlotSet3->strName : std::string();
  dialog.PltSet = first.m_pPlotSet1.get();
  dialog.PdfSet = first.m_pPlotSet2.get();
  dialog.DwfSet = first.m_pPlotSet3.get();
  if (dialog.do_modal() != ui::IDOK)
    return;
  const CPlotCheckSettings& s = Settings();
  // Suppose three frames are ticked and the PLT set was edited in place: for the first frame
  // source and target are the same object, so only the name is written, while the other two
  // receive copies. If a stored set was picked by name instead, all three get their own copy of
  // it, provided that kind is on.
  for (CPlotNode* node : nodes) {
    ApplySetChoice(m_plotSettings, s.CreatePlt == "1",
                   {dialog.PltSetName, dialog.PltSetEdited, dialog.PltSet}, node->m_strPlotSet1,
                   node->m_pPlotSet1);
    ApplySetChoice(m_plotSettings, s.CreatePdf == "1",
                   {dialog.PdfSetName, dialog.PdfSetEdited, dialog.PdfSet}, node->m_strPlotSet2,
                   node->m_pPlotSet2);
    ApplySetChoice(m_plotSettings, s.CreateDwf == "1",
                   {dialog.DwfSetName, dialog.DwfSetEdited, dialog.DwfSet}, node->m_strPlotSet3,
                   node->m_pPlotSet3);
  }
}
