/*
 * Keeps three things in step: the lists of drawings, the grid rows made from them, and the plot
 * nodes that the frame rows point to. Loading fills the lists from the hand-over file, rebuilds
 * the drawing rows and hangs a frame row under each for every frame in the check results. A row
 * holds its node as a bare pointer while the batch owns it, so a node has to be freed through the
 * batch, which clears the row's pointer first. The output, page and duplicate cells follow the
 * client settings and the node's own texts.
 */
#include "cadplugin/tools/batch_plot/grid/frame_batch.h"

#include <cstdlib>

#include "cadplugin/core/base/plugin_folders.h"
#include "cadplugin/core/base/text_helpers.h"
#include "cadplugin/core/dialogs/row_images.h"
#include "cadplugin/tools/batch_plot/batch/batch_input.h"

namespace ui = platform::ui;
namespace fs = std::filesystem;

namespace {

constexpr ui::Colour kDrawingNameColour = ui::rgb(0, 0, 255);
constexpr ui::Colour kDuplicateRed = ui::rgb(255, 0, 0);

}  // namespace

CFrameBatch::CFrameBatch(CDwgGridCtrl& grid, const CFrameGridColumns& columns,
                         const CPlotCheckSettings& settings, const CPlotSetStore& store)
    : m_wndGrid(grid), m_columns(columns), m_settings(settings), m_plotSettings(store) {}

bool CFrameBatch::IsFrameRow(const ui::GridRow* row) const {
  const ui::GridItem* type = row ? row->item(m_columns.nodeType) : nullptr;
  return type && type->text() == kFrameRow;
}

void CFrameBatch::RefreshGrid() {
  // Nodes go before rows, because DeleteAllNodes walks the rows to clear their pointers.
  DeleteAllNodes();
  m_wndGrid.remove_all();
  // One index reads all four lists, so they must have the same length.
  for (size_t i = 0; i < m_arrFileNames.size(); ++i) {
    auto row = m_wndGrid.create_row(m_wndGrid.column_count());
    ui::GridItem* name = row->item(m_columns.fileName);
    name->set_text(m_arrFileNames[i]);
    name->set_image(kDrawingRowImage);
    name->set_colours(ui::kDefaultColour, kDrawingNameColour);
    row->replace_item(m_columns.select, ui::GridItem::make_check(true));
    row->item(m_columns.filePath)->set_text(m_arrLocalFiles[i]);
    row->item(m_columns.nodeType)->set_text(kDrawingRow);
    row->item(m_columns.fileId)->set_text(m_arrFileIds[i]);
    row->item(m_columns.fileVer)->set_text(m_arrFileVers[i]);
    // Only the tick can be edited. This runs after replace_item, so it also reaches the new check
    // item.
    for (int c = 0; c < row->item_count(); ++c)
      row->item(c)->set_allow_edit(c == m_columns.select);
    m_wndGrid.add_row(std::move(row));
  }
  m_wndGrid.invalidate();
}

void CFrameBatch::FillFrameCells(ui::GridRow& row, const CPlotNode& node) {
  const CPlotCheckSettings& s = Settings();
  ui::GridItem* name = row.item(m_columns.fileName);
  name->set_text(node.m_strFileName);
  name->set_image(kFrameRowImage);
  row.replace_item(m_columns.select, ui::GridItem::make_check(true));
  row.item(m_columns.drawName)->set_text(node.m_strDrawName);
  row.item(m_columns.drawCode)->set_text(node.m_strDrawCode);
  // The IsOutputOn test is needed besides the range test: a column that was not inserted keeps its
  // default index, which belongs to another column. With DWG off, `dwg` stays 3, where the drawing
  // code is, and the state text would overwrite it.
  auto state = [&](OutputKind kind, const std::string& text) {
    const int column = ColumnOfKind(m_columns, kind);
    if (column >= 0 && column < row.item_count() && IsOutputOn(kind))
      row.item(column)->set_text(text);
  };
  state(OutputKind::kDwg, node.m_strDwgState);
  for (const PlottedKind& plotted : kPlottedKinds)
    state(plotted.kind, node.Fields(plotted.slot).state);
  auto isOne = [](const std::string& setting) { return setting == "1"; };
  // Page "3" of "12" shows as "3/12"; without a page number the cell stays blank.
  if (isOne(s.CreatePageNum) && !node.m_strPageNum.empty())
    row.item(m_columns.pageNum)->set_text(node.m_strPageNum + "/" + node.m_strPageMax);
  if (isOne(s.CreatePageSize))
    row.item(m_columns.pageSize)->set_text(node.m_strPageSize);
  row.item(m_columns.layout)->set_text(node.m_strLayout);
  row.item(m_columns.filePath)->set_text(node.m_strOutDwgPath);
  row.item(m_columns.extents)->set_text(node.m_strExtents);
  row.item(m_columns.nodeType)->set_text(kFrameRow);
  for (int c = 0; c < row.item_count(); ++c)
    row.item(c)->set_allow_edit(c == m_columns.select);
}

// Both the drawing row and the node must be non-null. The row keeps the address taken before the
// move; it stays valid when m_nodes grows, since the vector moves the owning pointers and not the
// nodes.
ui::GridRow* CFrameBatch::AddFrameRow(ui::GridRow* drawingRow, std::unique_ptr<CPlotNode> node) {
  auto row = m_wndGrid.create_row(m_wndGrid.column_count());
  FillFrameCells(*row, *node);
  row->set_data(reinterpret_cast<std::uintptr_t>(node.get()));
  m_nodes.push_back(std::move(node));
  ui::GridRow* added = drawingRow->add_sub_row(std::move(row));
  m_wndGrid.invalidate();
  return added;
}

std::unique_ptr<CPlotNode> CFrameBatch::CreateNode(const CFoundFrame& frame) const {
  // The callback answers whether an output path is already taken, ignoring case. It sees only
  // nodes that AddFrameRow has stored, so a node still held by the caller does not count.
  const CNodeContext context{m_plotSettings, m_strResultFolder, Settings().T0_BlockName,
                             Settings().FileNameTemplet, [this](const fs::path& path) {
                               for (const std::unique_ptr<CPlotNode>& node : m_nodes)
                                 if (EqualNoCase(node->m_strOutDwgPath, path.string()))
                                   return true;
                               return false;
                             }};
  return CreatePlotNode(context, frame);
}

void CFrameBatch::LoadBatchWithCheckResults() {
  const fs::path folder = GetAppDataFolder();
  // Entries are appended to the lists, so drawings already in the batch stay and RefreshGrid shows
  // them again with the new ones.
  for (CBatchEntry& entry : ReadCompleteBatchEntries(folder / kCmdDataFileName)) {
    m_arrFileNames.push_back(std::move(entry.name));
    m_arrLocalFiles.push_back(std::move(entry.localFile));
    m_arrFileIds.push_back(std::move(entry.fileId));
    m_arrFileVers.push_back(std::move(entry.fileVer));
  }
  if (m_arrFileNames.empty())
    return;
  RefreshGrid();
  const fs::path results = folder / kResultDataFileName;
  std::vector<ui::GridRow*> drawings;
  for (int i = 0; i < m_wndGrid.row_count(); ++i)
    drawings.push_back(m_wndGrid.row(i));
  for (ui::GridRow* drawing : drawings) {
    const std::string fileId = drawing->item(m_columns.fileId)->text();
    // strtol gives 0 for a version cell that does not start with a number.
    const long fileVer = std::strtol(drawing->item(m_columns.fileVer)->text().c_str(), nullptr, 10);
    const std::vector<CCheckFrame> frames = ReadCheckFrames(results, fileId);
    for (size_t k = 0; k < frames.size(); ++k) {
      const CCheckFrame& f = frames[k];
      // The values are matched by position, so this list must follow the field order of
      // CFoundFrame.
      CFoundFrame found{
          f.drawCode, f.drawName, f.layout,           f.x1, f.y1, f.x2, f.y2, 0, f.pageNum, "",
          f.sheet,    "",         f.scaleDenominator, "",   ""};
      std::unique_ptr<CPlotNode> node = CreateNode(found);
      // The index counts within this drawing's frames and starts again at 0 for the next drawing.
      node->m_nResultIndex = static_cast<int>(k);
      node->m_nFileVer = fileVer;
      node->m_strDwgKey = fileId;
      // Noted before the move below, after which `node` is empty.
      m_checkNodes.insert(node.get());
      AddFrameRow(drawing, std::move(node));
    }
    m_wndGrid.expand(drawing, true);
  }
}

// The order matters: the row lets go of the pointer, the listener sees the node while it is still
// alive, the check set forgets it, and only then is it destroyed. The row itself stays for the
// caller to remove. A row without a node is left alone, so DeleteRow can pass drawing rows too.
void CFrameBatch::FreeNode(ui::GridRow* row) {
  CPlotNode* node = CDwgGridCtrl::NodeOf(row);
  if (node == nullptr)
    return;
  row->set_data(0);
  if (m_onNodeFreed)
    m_onNodeFreed(node);
  m_checkNodes.erase(node);
  std::erase_if(m_nodes, [node](const std::unique_ptr<CPlotNode>& n) { return n.get() == node; });
}

void CFrameBatch::RemoveFrameRows(ui::GridRow* drawingRow) {
  if (drawingRow == nullptr)
    return;
  // Works on a copy, because remove_row changes the list being walked.
  std::vector<ui::GridRow*> subs;
  for (const auto& sub : drawingRow->sub_rows())
    subs.push_back(sub.get());
  for (ui::GridRow* sub : subs) {
    FreeNode(sub);
    m_wndGrid.remove_row(sub);
  }
}

void CFrameBatch::DeleteRow(int index) {
  ui::GridRow* row = m_wndGrid.RowAt(index);
  if (row == nullptr)
    return;
  // The nodes of the sub-rows are freed first, since removing the drawing row takes those rows
  // away with it.
  for (ui::GridRow* inner : [&] {
         std::vector<ui::GridRow*> all;
         for (const auto& sub : row->sub_rows())
           all.push_back(sub.get());
         return all;
       }())
    FreeNode(inner);
  FreeNode(row);
  m_wndGrid.remove_row(row);
}

// The rows must be distinct and still in the grid, as each pointer is used after the earlier ones
// are removed.
void CFrameBatch::DeleteFrameRows(const std::vector<ui::GridRow*>& rows) {
  for (ui::GridRow* row : rows) {
    FreeNode(row);
    m_wndGrid.remove_row(row);
  }
}

void CFrameBatch::DeleteAllNodes() {
  // Clears the pointers first, so that no row is left pointing to a destroyed node.
  for (ui::GridRow* row : m_wndGrid.AllRows())
    row->set_data(0);
  m_checkNodes.clear();
  m_nodes.clear();
}

std::vector<ui::GridRow*> CFrameBatch::TickedFrameRows() const {
  std::vector<ui::GridRow*> rows;
  for (ui::GridRow* row : m_wndGrid.AllRows()) {
    const ui::GridItem* select = row->item(m_columns.select);
    if (IsFrameRow(row) && select && select->checked() && CDwgGridCtrl::NodeOf(row))
      rows.push_back(row);
  }
  return rows;
}

// The row at `index` is skipped and not marked itself; the result says whether another row was.
// Names must match exactly, paths match regardless of case. An index outside the rows gives no own
// node, so no row is skipped and only names are compared.
bool CFrameBatch::CheckDuplicateFrame(const std::string& outputName, int index) {
  bool marked = false;
  const std::vector<ui::GridRow*> rows = m_wndGrid.AllRows();
  const ui::GridRow* self = m_wndGrid.RowAt(index);
  const CPlotNode* selfNode = self ? CDwgGridCtrl::NodeOf(self) : nullptr;
  for (ui::GridRow* row : rows) {
    CPlotNode* node = CDwgGridCtrl::NodeOf(row);
    if (row == self || !IsFrameRow(row) || node == nullptr)
      continue;
    // The frame drawing path counts too: an edit renames a frame but keeps its path, and
    // two frames would then write one file.
    const bool samePath = selfNode && !node->m_strOutDwgPath.empty() &&
                          EqualNoCase(node->m_strOutDwgPath, selfNode->m_strOutDwgPath);
    if (node->m_strFileName != outputName && !samePath)
      continue;
    node->m_strRepeat = "图幅重复";
    row->item(m_columns.fileName)->set_colours(kDuplicateRed, ui::kDefaultColour);
    marked = true;
  }
  return marked;
}
