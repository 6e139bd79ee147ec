// CFrameBatch: the drawings the client handed over and the frames found in them, kept as
// the rows of the frame grid: a drawing row per drawing, under it a frame row per frame
// that carries its CPlotNode as row data. The batch owns the nodes; the grid, which needs
// no window for this, holds the rows. The batch manager owns one; a run works on its
// ticked frame rows.
// Thread: the host's UI thread.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cadplugin/core/base/client_settings.h"
#include "cadplugin/tools/batch_plot/batch/output_kinds.h"
#include "cadplugin/tools/batch_plot/batch/plot_nodes.h"
#include "cadplugin/tools/batch_plot/grid/dwg_grid_ctrl.h"
#include "cadplugin/tools/batch_plot/grid/frame_grid_columns.h"
#include "cadplugin/tools/batch_plot/plot_sets/plot_set_store.h"

class CFrameBatch {
 public:
  // The grid, the columns, the settings and the store outlive the batch; the columns are
  // read at each use, so they may be built after the batch.
  CFrameBatch(CDwgGridCtrl& grid, const CFrameGridColumns& columns,
              const CPlotCheckSettings& settings, const CPlotSetStore& store);
  CFrameBatch(const CFrameBatch&) = delete;
  CFrameBatch& operator=(const CFrameBatch&) = delete;

  // The grid's rows made again from the drawings below, without frames.
  void RefreshGrid();
  // The complete drawings of the hand-over file and, under each, the frames the drawing
  // check found in it.
  void LoadBatchWithCheckResults();
  // A node for a found frame, named and placed in the result folder.
  std::unique_ptr<CPlotNode> CreateNode(const CFoundFrame& frame) const;
  // A frame row for the node under the drawing row; the batch keeps the node.
  platform::ui::GridRow* AddFrameRow(platform::ui::GridRow* drawingRow,
                                     std::unique_ptr<CPlotNode> node);
  void RemoveFrameRows(platform::ui::GridRow* drawingRow);
  // The row at `index` in grid order with its frames; nothing beyond the rows.
  void DeleteRow(int index);
  // The given frame rows, their nodes freed.
  void DeleteFrameRows(const std::vector<platform::ui::GridRow*>& rows);
  void DeleteAllNodes();
  // The ticked frame rows with a node, in grid order.
  std::vector<platform::ui::GridRow*> TickedFrameRows() const;
  bool IsFrameRow(const platform::ui::GridRow* row) const;
  // Marks the other frame rows of the same output name or frame drawing path.
  bool CheckDuplicateFrame(const std::string& outputName, int index);
  // Only the frames the drawing check listed have their index in the check's results.
  bool IsCheckFrame(const CPlotNode& node) const { return m_checkNodes.count(&node) != 0; }
  const std::vector<std::unique_ptr<CPlotNode>>& Nodes() const { return m_nodes; }
  CDwgGridCtrl& Grid() const { return m_wndGrid; }
  const CFrameGridColumns& Columns() const { return m_columns; }

  // The drawings of the batch, parallel lists, as the client handed them over.
  std::vector<std::string> m_arrFileNames, m_arrLocalFiles, m_arrFileIds, m_arrFileVers;
  // Where the frames' outputs go.
  std::filesystem::path m_strResultFolder;
  // Told of each node before it is freed with its row.
  std::function<void(const CPlotNode*)> m_onNodeFreed;

 private:
  void FillFrameCells(platform::ui::GridRow& row, const CPlotNode& node);
  void FreeNode(platform::ui::GridRow* row);
  bool IsOutputOn(OutputKind kind) const { return ::IsOutputOn(m_settings, kind); }
  const CPlotCheckSettings& Settings() const { return m_settings; }

  CDwgGridCtrl& m_wndGrid;
  const CFrameGridColumns& m_columns;
  const CPlotCheckSettings& m_settings;
  const CPlotSetStore& m_plotSettings;
  // The frame records shown by the grid's frame rows (their row data).
  std::vector<std::unique_ptr<CPlotNode>> m_nodes;
  // The nodes of frames the drawing check listed.
  std::set<const CPlotNode*> m_checkNodes;
};
