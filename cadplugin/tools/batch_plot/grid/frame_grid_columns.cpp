/*
 * Lays out the frame grid from the settings and records where each column landed, so that the rest
 * of the batch code finds cells by member and not by fixed number. Positions shift with the
 * settings: with the optional columns off, layout is 4 and path 5; with only PDF on, PDF is 4,
 * layout 5 and path 6.
 */
#include "cadplugin/tools/batch_plot/grid/frame_grid_columns.h"

#include <utility>

namespace ui = platform::ui;

int ColumnOfKind(const CFrameGridColumns& columns, OutputKind kind) {
  switch (kind) {
    case OutputKind::kDwg:
      return columns.dwg;
    case OutputKind::kPlt:
      return columns.plt;
    case OutputKind::kPdf:
      return columns.pdf;
    case OutputKind::kDwf:
      break;
  }
  return columns.dwf;
}

CFrameGridColumns BuildFrameGridColumns(ui::Grid& grid, const CPlotCheckSettings& s) {
  CFrameGridColumns columns;
  auto isOne = [](const std::string& setting) { return setting == "1"; };
  int next = 0;
  // `next` is the insert position, so the order of the calls below is the order on screen.
  auto add = [&](const char* title, int width, int* member, ui::GridAlign align) {
    *member = grid.insert_column(next, title, width, align);
    ++next;
  };
  const ui::GridAlign left = ui::GridAlign::kLeft;
  add("文件名称", 250, &columns.fileName, left);
  add("选择", 40, &columns.select, ui::GridAlign::kCenter);
  add("图纸名称", 150, &columns.drawName, left);
  add("图纸编号", 100, &columns.drawCode, left);
  if (isOne(s.CreateDwg))
    add("DWG", 50, &columns.dwg, left);
  if (isOne(s.CreatePlt))
    add("PLT", 50, &columns.plt, left);
  if (isOne(s.CreatePdf))
    add("PDF", 50, &columns.pdf, left);
  if (isOne(s.CreateDwf))
    add("DWF", 50, &columns.dwf, left);
  if (isOne(s.CreatePageNum))
    add("页号", 50, &columns.pageNum, left);
  if (isOne(s.CreatePageSize))
    add("图幅", 80, &columns.pageSize, left);
  // The A1 column appears only with PLT on and page size off, so it never stands beside the page
  // size column.
  if (isOne(s.CreatePlt) && !isOne(s.CreatePageSize))
    add("折A1幅面", 100, &columns.foldA1, left);
  add("所在布局", 100, &columns.layout, left);
  add("文件路径", 500, &columns.filePath, left);
  // Hidden, not left out: ZoomToFrame reads the path from this cell either way.
  grid.set_column_hidden(columns.filePath, !isOne(s.ShowSplitFile));
  add("图纸范围", 300, &columns.extents, left);
  for (auto [title, member] :
       {std::pair{"NodeType", &columns.nodeType}, std::pair{"FileID", &columns.fileId},
        std::pair{"FileVer", &columns.fileVer}, std::pair{"Warnning", &columns.warning}}) {
    add(title, 0, member, left);
    grid.set_column_hidden(*member, true);
  }
  return columns;
}
