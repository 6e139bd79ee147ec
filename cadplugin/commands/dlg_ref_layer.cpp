/*
 * Shows a modal box in which the layers of a drawing are ticked and the placement of that drawing
 * is entered. Opening it creates an empty grid and starts a one-shot timer; the timer reads the
 * drawing at m_strRefPath and adds a row per listed layer. Each transfer out of the controls also
 * checks the scale against what the drawing contains. Apply needs a transfer that succeeds, then a
 * filled grid, and only then turns the rows into m_mapChosen. m_strRefPath, m_mapLayers and
 * m_strKeyPrefix are read while the box runs, so they must be set beforehand.
 */
#include "cadplugin/commands/dlg_ref_layer.h"

#include <cstdlib>

#include "cadplugin/core/drawing/cad_application.h"
#include "platform/cad/db/database.h"
#include "platform/cad/db/symbol_tables.h"
#include "platform/cad/plot/paint/aci_palette.h"
#include "platform/ui/dialogs/data_exchange.h"
#include "platform/ui/dialogs/resources.h"
#include "platform/win/messages.h"
#include "platform/win/windows.h"

namespace cad = platform::cad;
namespace ui = platform::ui;
namespace win = platform::win;

namespace {

ui::DialogTemplate RefLayerTemplate() {
  const ui::Uint child = win::WS_CHILD | win::WS_VISIBLE;
  const ui::Uint edit = child | ui::WS_TABSTOP | ui::WS_BORDER | ui::ES_AUTOHSCROLL;
  const ui::Uint group = child | ui::BS_GROUPBOX;
  ui::DialogTemplate dialog;
  dialog.caption = "引用图纸控制";
  dialog.style = win::WS_POPUP | win::WS_CAPTION | ui::WS_SYSMENU | ui::DS_MODALFRAME;
  dialog.rect = ui::DluRect{0, 0, 420, 250};
  // IDC_REF_GRID_PLACE lacks WS_VISIBLE: it only lends its rectangle to the grid made at run time.
  // WS_GROUP on the first radio button opens the group that both share, so the second must follow
  // it; m_nRefType is the index within that group.
  dialog.controls = {
      {"Static", "", IDC_REF_LABEL, child, ui::DluRect{7, 7, 300, 10}},
      {"Static", "", IDC_REF_GRID_PLACE, win::WS_CHILD, ui::DluRect{7, 20, 300, 222}},
      {"Button", "参照类型", 0, group, ui::DluRect{314, 16, 100, 40}},
      {"Button", "附着型", IDC_REF_ATTACH,
       child | ui::WS_TABSTOP | ui::WS_GROUP | ui::BS_AUTORADIOBUTTON,
       ui::DluRect{322, 28, 80, 10}},
      {"Button", "覆盖型", IDC_REF_OVERLAY, child | ui::BS_AUTORADIOBUTTON,
       ui::DluRect{322, 40, 80, 10}},
      {"Button", "比例", 0, group, ui::DluRect{314, 60, 100, 30}},
      {"Edit", "", IDC_REF_SCALE, edit, ui::DluRect{322, 72, 84, 12}},
      {"Button", "旋转角度", 0, group, ui::DluRect{314, 94, 100, 30}},
      {"Edit", "", IDC_REF_ROTATION, edit, ui::DluRect{322, 106, 84, 12}},
      {"Button", "插入点", 0, group, ui::DluRect{314, 128, 100, 84}},
      {"Button", "在屏幕上指定", IDC_REF_ON_SCREEN, child | ui::WS_TABSTOP | ui::BS_AUTOCHECKBOX,
       ui::DluRect{322, 140, 84, 10}},
      {"Static", "X:", 0, child, ui::DluRect{322, 156, 12, 10}},
      {"Edit", "", IDC_REF_X, edit, ui::DluRect{336, 154, 70, 12}},
      {"Static", "Y:", 0, child, ui::DluRect{322, 172, 12, 10}},
      {"Edit", "", IDC_REF_Y, edit, ui::DluRect{336, 170, 70, 12}},
      {"Static", "Z:", 0, child, ui::DluRect{322, 188, 12, 10}},
      {"Edit", "", IDC_REF_Z, edit, ui::DluRect{336, 186, 70, 12}},
      {"Button", "应用", IDC_REF_APPLY, child | ui::WS_TABSTOP | ui::BS_DEFPUSHBUTTON,
       ui::DluRect{314, 228, 48, 14}},
      {"Button", "关闭", ui::IDCANCEL, child | ui::WS_TABSTOP, ui::DluRect{366, 228, 48, 14}},
  };
  return dialog;
}

// Runs while the constructor's base arguments are evaluated, so the template is registered before
// Dialog receives its id. A later dialog finds it and registers nothing.
int RegisteredRefLayerTemplate() {
  if (!ui::find_dialog(IDD_REF_LAYER))
    ui::register_dialog(IDD_REF_LAYER, RefLayerTemplate());
  return IDD_REF_LAYER;
}

// "colour|state" split in exactly two fields.
bool SplitPair(const std::string& value, std::string* first, std::string* second) {
  // "3|1" gives "3" and "1"; "3" and "3|1|0" are refused and leave both outputs untouched.
  const size_t bar = value.find('|');
  if (bar == std::string::npos || value.find('|', bar + 1) != std::string::npos)
    return false;
  *first = value.substr(0, bar);
  *second = value.substr(bar + 1);
  return true;
}

// The palette value is packed as 0xRRGGBB, so 0xFF8000 becomes 255, 128, 0. An index that maps to
// 0 gets a white cell instead of a black one.
ui::Colour CellColour(int index) {
  const std::uint32_t rgb = cad::plot::aci_to_rgb(index);
  if (rgb == 0)
    return ui::rgb(255, 255, 255);
  return ui::rgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

}  // namespace

CDlgRefLayer::CDlgRefLayer(cad::Host& host) : Dialog(RegisteredRefLayerTemplate()), host_(host) {}

bool CDlgRefLayer::on_init_dialog() {
  Dialog::on_init_dialog();
  ui::Control* place = item(IDC_REF_GRID_PLACE);
  // Without the placeholder the grid takes the whole client area.
  const ui::Rect at = place != nullptr ? place->rect() : client_rect();
  if (grid_
          .create_control("GridCtrl", "", win::WS_CHILD | win::WS_VISIBLE | ui::WS_BORDER, at,
                          hwnd(), IDC_REF_GRID)
          .ok()) {
    grid_.set_font(font());
    grid_.insert_column(0, "选择", 40, ui::GridAlign::kCenter);
    grid_.insert_column(1, "图层名称", 350, ui::GridAlign::kLeft);
    grid_.insert_column(2, "图层颜色", 80, ui::GridAlign::kCenter);
  }
  EnablePointEdits();
  // Reading the drawing blocks the UI thread, so it waits for the timer and the box can come up
  // first.
  win::set_timer(hwnd(), kRefGridTimer, kRefGridDelayMs);
  return true;
}

void CDlgRefLayer::do_data_exchange(ui::DataExchange& dx) {
  ui::ddx_radio(dx, IDC_REF_ATTACH, m_nRefType);
  ui::ddx_text(dx, IDC_REF_SCALE, m_dScale);
  ui::ddx_text(dx, IDC_REF_ROTATION, m_dRotation);
  ui::ddx_text(dx, IDC_REF_X, m_dX);
  ui::ddx_text(dx, IDC_REF_Y, m_dY);
  ui::ddx_text(dx, IDC_REF_Z, m_dZ);
  ui::ddx_check(dx, IDC_REF_ON_SCREEN, m_bOnScreen);
  // Refused here, so that the person types another: a point picked later is checked again
  // by the attach.
  if (dx.saving() && !dx.failed()) {
    // Ticking the on-screen box transfers the fields too, so this runs more than once per dialog.
    // The cached reach spares reading the drawing again, and it holds only while m_strRefPath
    // stays the same.
    if (!reach_)
      reach_ = acorel_blocks::DrawingReach(m_strRefPath);
    // A point still to be picked is unknown here, so the origin stands in for it and the typed
    // coordinates are left out of the check.
    const cad::Point3d at = m_bOnScreen != 0 ? cad::Point3d{} : cad::Point3d{m_dX, m_dY, m_dZ};
    if (const char* refused = acorel_blocks::ScaleRefusal(*reach_, at, m_dScale))
      dx.fail(IDC_REF_SCALE, refused);
  }
}

// The coordinates can be typed only while m_bOnScreen is 0, so the member must be current before
// this is called. It starts at 1, which opens the box with the three edits disabled.
void CDlgRefLayer::EnablePointEdits() {
  for (int id : {IDC_REF_X, IDC_REF_Y, IDC_REF_Z}) {
    if (ui::Control* edit = item(id))
      win::enable_window(edit->hwnd(), m_bOnScreen == 0);
  }
}

void CDlgRefLayer::on_timer(ui::Uint id) {
  (void)win::kill_timer(hwnd(), id);  // each timer fires once; one already gone needs no kill
  if (id == kRefGridTimer)
    FillGrid();
}

void CDlgRefLayer::FillGrid() {
  if (grid_filled_)
    return;
  // Set before the file is read, so a failed read counts as done too: Apply then neither tries
  // again nor prints the error twice, and the grid stays empty.
  grid_filled_ = true;
  set_item_text(IDC_REF_LABEL,
                "参照名称：" + std::filesystem::path(m_strRefPath).filename().string());
  if (m_strRefPath.empty())
    return;
  cad::Database side;
  // The share mode lets others keep the file open for reading and writing meanwhile.
  if (!side.read_dxf_file(m_strRefPath, cad::ShareMode::kDenyNo).ok()) {
    host_.print("\n读取参照文件[" + m_strRefPath + "]错误，请检查文件是否已经被打开.\n");
    return;
  }
  for (cad::ObjectId id : side.layer_table()->records()) {
    auto* layer = side.object_as<cad::LayerTableRecord>(id);
    if (layer == nullptr || layer->is_erased() || layer->name() == "0" ||
        layer->name() == "Defpoints")
      continue;
    std::string colour, state;
    // With no prescribed states at all, each layer starts ticked in its own colour. Once the map
    // has entries, a layer it lacks, or one whose value does not split, starts unticked. "3|1"
    // gives colour 3 and a tick; "|0" keeps the layer's own colour, unticked; "3|" falls through
    // to the default state "1".
    if (!m_mapLayers.empty()) {
      state = "0";
      if (auto found = m_mapLayers.find(layer->name()); found != m_mapLayers.end()) {
        std::string first, second;
        if (SplitPair(found->second, &first, &second)) {
          colour = first;
          state = second;
        }
      }
    }
    if (colour.empty())
      colour = std::to_string(layer->color().color_index());
    if (state.empty())
      state = "1";
    std::unique_ptr<ui::GridRow> row = grid_.create_row(3);
    row->replace_item(0, ui::GridItem::make_check(std::atoi(state.c_str()) != 0));
    row->item(1)->set_text(layer->name());
    row->item(2)->set_text(colour);
    row->item(2)->set_colours(CellColour(std::atoi(colour.c_str())), ui::kDefaultColour);
    grid_.add_row(std::move(row));
  }
}

bool CDlgRefLayer::on_command(int id, int notice) {
  if (id == IDC_REF_ON_SCREEN && notice == ui::BN_CLICKED) {
    // The transfer has to come first, because EnablePointEdits looks at m_bOnScreen and not at the
    // control.
    update_data(true);
    EnablePointEdits();
    return true;
  }
  if (id == IDC_REF_APPLY && notice == ui::BN_CLICKED) {
    // A refused field leaves the box open with m_mapChosen untouched; true says that the click was
    // handled.
    if (!update_data(true))
      return true;
    // Applied before the list came up (Enter at once): the layers are listed first, so
    // that their prescribed states are not lost. A timer that already fired needs no kill.
    (void)win::kill_timer(hwnd(), kRefGridTimer);
    FillGrid();
    // Cleared so that only rows of this grid are in the result.
    m_mapChosen.clear();
    for (int r = 0; r < grid_.row_count(); ++r) {
      ui::GridRow* row = grid_.row(r);
      // The prefix goes into the result's keys only: with prefix "A-", layer "WALL" is stored as
      // "A-WALL", while m_mapLayers is looked up by the bare "WALL".
      m_mapChosen[m_strKeyPrefix + row->item(1)->text()] = row->item(0)->checked() ? "1" : "0";
    }
    end_dialog(ui::IDOK);
    return true;
  }
  return false;
}
