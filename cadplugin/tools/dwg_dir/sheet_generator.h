// The generation of the directory sheets from the window's rows: the head-page template is
// taken as a new drawing, its title frame filled, a following-page template inserted for
// every further page, the rows drawn at the templates' row cell and column anchors, and
// then the drawing saved once where the person chose (so that no crash leaves a saved
// directory without rows), the window closed and "SaveFileToRemoteEx a|b" queued with the
// command's two argument parts. The templates are only read: a save that fails is shown
// with its reason, hands nothing on and leaves no drawing that a later save would write
// over a template. The host's progress meter and a window with a cancel button follow the
// pages; cancelled, the new drawing is closed unsaved and the directory window shows again.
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

// What lies on layer "TLTUQIAN" of each page, as a crossing selection of the page finds
// it, in drawing order: its block references and its single-line texts. Found in one pass
// over the drawing, so that the time grows with the pages, not with their square.
struct PageMarks {
  std::vector<platform::cad::ObjectId> references, texts;
};
std::vector<PageMarks> FindPageMarks(const platform::cad::Database& db,
                                     const std::vector<PageRect>& pages);

// The row cell among a page's references (the first whose block name holds "DR_XM"): its
// lower-left corner, width and the row height; the cell block is erased. False when the
// page has none.
bool FindRowCell(platform::cad::Database& db, const PageMarks& marks, platform::cad::Point3d* cell,
                 double* width, double* row_height);

// The text format of the rows: that of the last anchor text found.
struct RowTextFormat {
  double height = 2.0;
  double rotation = 0.0;
  double widthFactor = 1.0;
  std::string style;  // empty: none
};

// The column anchors among a page's texts: "{DR_XH}" ... "{DR_BZ}", each erased once read.
// Empty when the page has none.
std::vector<ColumnAnchor> FindColumnAnchors(platform::cad::Database& db, const PageMarks& marks,
                                            RowTextFormat* format);

// Draws rows first..end-1 into the page of the directory drawing `document`, current or
// not; nothing without anchors.
void DrawPageRows(platform::cad::Host& host, platform::cad::Document& document,
                  const DirectoryTable& table, const PageMarks& marks,
                  const platform::cad::Point3d& cell, double cell_width, double row_height,
                  int first, int end);
