// The frame row's pop-up menu and the frame shown in its drawing.
#include <string>
#include <vector>

#include "cadplugin/core/cad_work_operate.h"
#include "cadplugin/core/text_helpers.h"
#include "cadplugin/core/view_text.h"
#include "cadplugin/tools/batch_plot/dlg_vantor_mult_plot.h"
#include "cadplugin/tools/batch_plot/tool_pictures.h"
#include "platform/cad/host/documents.h"
#include "platform/cad/host/editor.h"
#include "platform/cad/host/layouts.h"
#include "platform/ui/frames/menu.h"

namespace ui = platform::ui;
namespace cad = platform::cad;

namespace {

// The item pictures: the menu's bitmaps in the order the items take them.
constexpr std::pair<int, int> kFrameMenuBitmaps[] = {
    {ID_FRAME_DELETE, IDB_MENU_DELETE}, {ID_FRAME_EDIT, IDB_MENU_EDIT},
    {ID_FRAME_LOCATE, IDB_MENU_LOCATE}, {ID_RESULT_FOLDER, IDB_MENU_LOCATE},
    {ID_VIEW_PDF, IDB_MENU_VIEW_PDF},   {ID_VIEW_DWF, IDB_MENU_VIEW_DWF},
    {ID_VIEW_PLT, IDB_MENU_VIEW_PLT},
};

}  // namespace

// Every item is put in here whatever the settings say; OnContextMenu takes out the viewing items
// that do not apply. The pictures go on last because they are set by item id, so the items must
// already be there.
ui::Menu FrameRowMenu() {
  RegisterToolPictures();
  ui::Menu menu;
  menu.append(ID_FRAME_EDIT, "修改图幅(&E)")
      .append(ID_FRAME_DELETE, "删除图幅(&D)")
      .append(ID_FRAME_LOCATE, "图幅定位(&L)")
      .append_separator()
      .append(ID_VIEW_DWF, "浏览[DWF]文件")
      .append(ID_VIEW_PDF, "浏览[PDF]文件")
      .append(ID_VIEW_PLT, "浏览[PLT]文件")
      .append_separator()
      .append(ID_RESULT_FOLDER, "定位到生成文件夹(&L)...");
  for (const auto& [id, bitmap] : kFrameMenuBitmaps)
    (void)menu.set_item_bitmap(id, bitmap);
  return menu;
}

void CDlgVantorMultPlot::OnContextMenu(ui::Point screen) {
  // The drawing view takes the keyboard back, menu or not.
  if (cad::Document* current = m_module.host.documents().current())
    (void)platform::win::set_foreground_window(current->frame_window());
  if (m_bBusy || !m_wndGrid.hwnd())
    return;
  // The menu is for the selected row, not for the row under `screen`, which only places the
  // pop-up.
  ui::GridRow* row = m_wndGrid.selected_row();
  if (row == nullptr)
    return;
  // Shown only when the point just below the row's lower left lies in the rows' area.
  const ui::Rect cell = m_wndGrid.cell_rect(row, 0);
  const ui::Rect area = m_wndGrid.client_rect();
  const int belowY = cell.bottom + 1;
  // With a header 20 high and an area bottom of 300, a row whose bottom is 298 passes (belowY 299)
  // and one at 299 does not (belowY 300).
  if (cell.height() <= 0 || belowY < m_wndGrid.header_height() || belowY >= area.bottom)
    return;
  if (!IsFrameRow(row))
    return;
  ui::Menu menu = FrameRowMenu();
  const CPlotCheckSettings& s = m_module.plotCheck;
  if (s.CreatePdf != "1")
    (void)menu.remove(ID_VIEW_PDF);
  if (s.CreateDwf != "1")
    (void)menu.remove(ID_VIEW_DWF);
  // Only "0" hides this item while PLT output is on; an empty setting keeps it.
  if (s.CreatePlt != "1" || s.ShowViewPltMenu == "0")
    (void)menu.remove(ID_VIEW_PLT);
  const int index = m_wndGrid.IndexOf(row);
  // TPM_RETURNCMD makes the call return the chosen id instead of posting a command; a dismissed
  // menu gives 0 and ends in the default case.
  switch (ui::track_popup_menu(menu, ui::TPM_LEFTALIGN | ui::TPM_RIGHTBUTTON | ui::TPM_RETURNCMD,
                               screen, hwnd())) {
    case ID_FRAME_DELETE:
      DeleteRow(index);
      break;
    case ID_FRAME_LOCATE:
      ZoomToFrame(index);
      break;
    case ID_VIEW_DWF:
      OpenDwfResult(index);
      break;
    case ID_VIEW_PDF:
      OpenPdfResult(index);
      break;
    case ID_VIEW_PLT:
      OpenPltResult(index);
      break;
    case ID_RESULT_FOLDER:
      OpenResultFolder();
      break;
    case ID_FRAME_EDIT:
      EditFrame(index);
      break;
    default:
      break;
  }
}

void CDlgVantorMultPlot::ZoomToFrame(int index) {
  ui::GridRow* row = m_wndGrid.RowAt(index);
  CPlotNode* node = row ? CDwgGridCtrl::NodeOf(row) : nullptr;
  if (node == nullptr || node->m_strExtents.empty())
    return;
  cad::Host& host = m_module.host;
  // The path has to come from the drawing row: the same cell of a frame row holds that frame's own
  // output path, not the drawing it was found in.
  ui::GridRow* drawing = row->parent() ? row->parent() : row;
  const std::string path = drawing->item(m_nColFilePath)->text();
  if (ActivateOrOpenDwg(m_module, path, 0)) {
    if (cad::Document* document = DocumentOfPath(path)) {
      host.documents().activate(document);
      // The lock spans the layout switch and the UCS command and is released on the one path out
      // of this block.
      document->lock_for_write();
      (void)host.layouts().set_current_layout(*document, node->m_strLayout);
      host.send_string_to_execute(document, "UCS W\n", false);
      document->unlock();
    }
  }
  const std::vector<std::string> fields = SplitString(node->m_strExtents, ",");
  if (fields.size() > 5) {
    // The window is the last four fields, so eight fields give indexes 4 to 7. With five or fewer
    // the view stays as it is, but the prompt below still comes.
    const size_t n = fields.size();
    ZoomToWindow(host, LeadingNumber(fields[n - 4]), LeadingNumber(fields[n - 3]),
                 LeadingNumber(fields[n - 2]), LeadingNumber(fields[n - 1]));
  }
  // The dialog hides so that the drawing can be seen while get_point waits. The picked point and
  // the result are dropped: a click and ESC both just bring the dialog back.
  show(false);
  cad::Point3d picked;
  (void)host.editor().get_point(nullptr, "\n按ESC或者点鼠标结束浏览", &picked);
  show(true);
}
