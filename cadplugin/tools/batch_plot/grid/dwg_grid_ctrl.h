// CDwgGridCtrl: the batch manager's frame grid, a two-level tree of drawing rows (NodeType
// "0") and, under each, the frame rows (NodeType "1") that carry their CPlotNode as row
// data. Rows are counted in grid order, drawing and frame rows alike. A double click goes
// to the owner, not to the kit's in-place edit.
// Thread: the host's UI thread.
#pragma once

#include <vector>

#include "cadplugin/tools/plot_node.h"
#include "platform/ui/dialogs/grid.h"

inline constexpr int IDC_DWG_GRID = 191;
// Extra pixels every row gets over the kit's height.
inline constexpr int kDwgGridRowExtraPx = 5;

// What the grid tells the window it sits in; the owner outlives the grid's window.
class IFrameGridOwner {
 public:
  // A double click with a row selected; `index` counts in grid order.
  virtual void OnRowDoubleClick(int index) = 0;

 protected:
  virtual ~IFrameGridOwner() = default;
};

class CDwgGridCtrl : public platform::ui::Grid {
 public:
  platform::Result<void> Create(platform::ui::Uint style, const platform::ui::Rect& rect,
                                platform::ui::Hwnd parent, int id);
  int row_height() const override { return Grid::row_height() + kDwgGridRowExtraPx; }

  // Every row in grid order: each row followed by its sub-rows.
  std::vector<platform::ui::GridRow*> AllRows() const;
  platform::ui::GridRow* RowAt(int index) const;
  int IndexOf(const platform::ui::GridRow* row) const;
  static CPlotNode* NodeOf(const platform::ui::GridRow* row) {
    return reinterpret_cast<CPlotNode*>(row->data());
  }

  IFrameGridOwner* m_pOwner = nullptr;

 protected:
  platform::ui::LResult window_proc(platform::ui::Uint message, platform::ui::WParam wparam,
                                    platform::ui::LParam lparam) override;
};
