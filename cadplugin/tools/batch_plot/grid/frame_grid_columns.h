// The columns of the batch manager's frame grid, in one place: each member is its
// column's index. The file name, selection, names, layout, path, extents and the hidden
// NodeType, FileID, FileVer and Warnning columns are always there; the output, page and
// sheet columns only while their setting is "1", else the member keeps its default.
// Thread: the host's UI thread.
#pragma once

#include "cadplugin/core/base/client_settings.h"
#include "cadplugin/tools/batch_plot/batch/output_kinds.h"
#include "platform/ui/dialogs/grid.h"

// The NodeType cell of a drawing row and of a frame row.
inline constexpr const char* kDrawingRow = "0";
inline constexpr const char* kFrameRow = "1";

struct CFrameGridColumns {
  int fileName = 0, select = 0, drawName = 1, pageNum = -1, pageSize = -1, foldA1 = -1,
      drawCode = 2, dwg = 3, plt = 4, pdf = 5, dwf = 6, filePath = 7, extents = 8, nodeType = -1,
      fileId = -1, fileVer = -1, layout = -1, warning = -1;
};

// The state column of an output kind.
int ColumnOfKind(const CFrameGridColumns& columns, OutputKind kind);

// Inserts the columns the settings ask for into the empty grid; their indexes.
CFrameGridColumns BuildFrameGridColumns(platform::ui::Grid& grid, const CPlotCheckSettings& s);
