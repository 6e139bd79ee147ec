// The generation of the directory sheets from the window's rows: the head-page template is
// opened, its title frame filled, a following-page template inserted for every further
// page, the drawing saved where the person chose, the rows drawn at the templates' row
// cell and column anchors, the drawing saved again with its rows, the window closed and
// "SaveFileToRemoteEx a|b" queued with the command's two argument parts.
// Thread: the host's UI thread, from the window's button.
#pragma once

#include <string>
#include <vector>

#include "cadplugin/tools/dwg_dir/page_layout.h"
#include "platform/cad/db/database.h"
#include "platform/cad/host/host_api.h"

class CAcorelModule;
class CDlgDwgDir;

void GenerateSheets(CAcorelModule& module, CDlgDwgDir& dialog);

// The texts of a page's title frame.
struct FrameTexts {
  std::string prjName, prjCode, sheetName, bookName, pageNumber, pageCount;
};

// Fills the first title frame ("SYN_TK_" in its block name) of the drawing and gives the
// corners and size of its outline; false when the drawing has none. Project name and code
// are written only when given (the following pages get neither).
bool FillHeadFrame(platform::cad::Database& db, const FrameTexts& texts, PageRect* frame,
                   double* width, double* height);

// The row cell of a page ("DR_XM" on layer "TLTUQIAN"): its lower-left corner, width and
// the row height; the cell block is erased. False when the page has none.
bool FindRowCell(platform::cad::Database& db, const PageRect& page, platform::cad::Point3d* cell,
                 double* width, double* row_height);

// The text format of the rows: that of the last anchor text found.
struct RowTextFormat {
  double height = 2.0;
  double rotation = 0.0;
  double widthFactor = 1.0;
  std::string style;  // empty: none
};

// The column anchors of a page: texts "{DR_XH}" ... "{DR_BZ}" on layer "TLTUQIAN", each
// erased once read. Empty when the page has none.
std::vector<ColumnAnchor> FindColumnAnchors(platform::cad::Database& db, const PageRect& page,
                                            RowTextFormat* format);

// Draws rows first..end-1 into the page of the working drawing; nothing without anchors.
void DrawPageRows(platform::cad::Host& host, const DirectoryTable& table, const PageRect& page,
                  const platform::cad::Point3d& cell, double cell_width, double row_height,
                  int first, int end);
