/*
 * Lets the user edit the comparison's colours, property checks and coordinate precision in one
 * dialog. Opening it replaces three template buttons with controls painted in the current colours.
 * A click on one opens the colour picker and stores the choice in the member at once, before OK.
 * The checks and the precision travel through do_data_exchange instead, and OK closes the dialog
 * only if that exchange succeeds.
 */
#include <cmath>

#include "compare/plugin/diff_dialogs.h"
#include "platform/ui/dialogs/data_exchange.h"
#include "platform/ui/paint/canvas.h"
#include "platform/ui/users/message_box.h"

namespace ui = platform::ui;

namespace {

constexpr int kEditPrecision = 213;
constexpr int kCheckSameSource = 214;
constexpr int kCheckLayer = 203;
constexpr int kCheckLinetype = 204;
constexpr int kCheckColor = 205;
constexpr int kCheckLineweight = 206;
constexpr int kCheckTextStyle = 207;
constexpr int kSwatchUnique = 209;
constexpr int kSwatchChanged = 210;
constexpr int kSwatchSame = 211;

}  // namespace

void CColorButton::SetColor(ui::Colour color) {
  m_color = color;
  invalidate();
}

// Fills from 0,0 because the canvas starts at the control's own corner; only the size of rect()
// matters here.
bool CColorButton::on_erase_background(ui::Canvas& canvas) {
  const ui::Rect r = rect();
  canvas.fill_rect({0, 0, r.width(), r.height()}, m_color);
  return true;
}

void CColorButton::on_paint(ui::Canvas& canvas) {
  // Nothing but the colour: the background is all of it.
  on_erase_background(canvas);
}

// The comma expression registers the resources before the base constructor receives the template's
// id.
CBTCSSZDlg::CBTCSSZDlg() : ui::Dialog((RegisterDiffResources(), IDD_SETTINGS_DIALOG)) {}

CColorButton* CBTCSSZDlg::Swatch(int id) const {
  for (const auto& swatch : m_swatches) {
    if (swatch->id() == id)
      return swatch.get();
  }
  return nullptr;
}

bool CBTCSSZDlg::on_init_dialog() {
  // The swatches take the place of the template's buttons, with their ids and rectangles.
  m_swatches.clear();
  for (int id : {kSwatchUnique, kSwatchChanged, kSwatchSame}) {
    ui::Control* templated = item(id);
    if (templated == nullptr)
      continue;
    // Rectangle and style must be read before destroy(), as the new control takes them over along
    // with the id.
    const ui::Rect rect = templated->rect();
    const ui::Uint style = templated->style();
    // The template's button is this dialog's own, alive here.
    (void)templated->destroy();
    auto swatch = std::make_unique<CColorButton>();
    swatch->set_font(font());
    // A swatch that can't be created is left out, so Swatch() returns null for its id and callers
    // must check.
    if (swatch->create_control("Button", "", style, rect, hwnd(), id).ok())
      m_swatches.push_back(std::move(swatch));
  }
  if (CColorButton* unique = Swatch(kSwatchUnique))
    unique->SetColor(m_clrUnique);
  if (CColorButton* changed = Swatch(kSwatchChanged))
    changed->SetColor(m_clrChanged);
  if (CColorButton* same = Swatch(kSwatchSame))
    same->SetColor(m_clrSame);
  return ui::Dialog::on_init_dialog();
}

void CBTCSSZDlg::do_data_exchange(ui::DataExchange& dx) {
  ui::ddx_check(dx, kCheckSameSource, m_bSameSource);
  ui::ddx_check(dx, kCheckLayer, m_bLayer);
  ui::ddx_check(dx, kCheckColor, m_bColor);
  ui::ddx_check(dx, kCheckLinetype, m_bLinetype);
  ui::ddx_check(dx, kCheckLineweight, m_bLineweight);
  ui::ddx_check(dx, kCheckTextStyle, m_bTextStyle);
  // The precision goes through a local so that a refused entry, such as 0 or -1, leaves
  // m_dPrecision as it was. Text that already failed to parse isn't tested again.
  double precision = m_dPrecision;
  ui::ddx_text(dx, kEditPrecision, precision);
  if (dx.saving() && !dx.failed()) {
    // A precision of 0 or less would make every drawing differ from itself.
    if (!std::isfinite(precision) || precision <= 0.0)
      dx.fail(kEditPrecision, "坐标精度必须大于0！");
    else
      m_dPrecision = precision;
  }
}

void CBTCSSZDlg::on_ok() {
  if (update_data(true))
    end_dialog(ui::IDOK);
}

bool CBTCSSZDlg::on_command(int id, int notice) {
  (void)notice;
  ui::Colour* field = id == kSwatchUnique    ? &m_clrUnique
                      : id == kSwatchChanged ? &m_clrChanged
                      : id == kSwatchSame    ? &m_clrSame
                                             : nullptr;
  if (field == nullptr)
    return false;
  // Picking starts from the present colour; without a choice both member and swatch stay
  // unchanged, and the command still counts as handled.
  std::optional<ui::Colour> chosen = ui::colour_dialog(hwnd(), *field);
  if (chosen) {
    *field = *chosen;
    if (CColorButton* swatch = Swatch(id))
      swatch->SetColor(*chosen);
  }
  return true;
}
