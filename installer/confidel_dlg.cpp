#include "installer/confidel_dlg.h"

#include "platform/ui/dialogs/resources.h"
#include "platform/ui/paint/canvas.h"
#include "platform/ui/windows/window_icons.h"
#include "platform/win/messages.h"
#include "platform/win/windows.h"

namespace ui = platform::ui;
namespace win = platform::win;

namespace {

constexpr int kIconPx = 32;

// The program's icon: a blue tile with a white bar, drawn once.
ui::Image MakeProgramIcon() {
  ui::Image icon(kIconPx, kIconPx, ui::rgb(32, 96, 176));
  ui::Canvas canvas(icon);
  canvas.fill_rect({8, 14, 24, 18}, ui::rgb(255, 255, 255));
  return icon;
}

}  // namespace

void RegisterConfidelDialog() {
  if (ui::load_icon(IDR_CONFIDEL_ICON).empty())
    ui::register_icon(IDR_CONFIDEL_ICON, MakeProgramIcon());
  if (ui::find_dialog(IDD_CONFIDEL_DIALOG))
    return;
  constexpr ui::Uint kChild = win::WS_CHILD | win::WS_VISIBLE | ui::WS_TABSTOP;
  ui::DialogTemplate t;
  t.caption = "软件设置";
  t.style = win::WS_POPUP | win::WS_CAPTION | ui::WS_SYSMENU | ui::WS_THICKFRAME | ui::DS_SETFONT;
  t.rect = {0, 0, 320, 200};
  t.controls = {
      {"Button", "确定", ui::IDOK, kChild | ui::BS_DEFPUSHBUTTON, {209, 179, 50, 14}},
      {"Button", "取消", ui::IDCANCEL, kChild, {263, 179, 50, 14}},
  };
  ui::register_dialog(IDD_CONFIDEL_DIALOG, t);
}

CConfidelDlg::CConfidelDlg(win::Hwnd owner)
    : ui::Dialog((RegisterConfidelDialog(), IDD_CONFIDEL_DIALOG), owner) {
  // With nobody to close it (no terminal, no script), the dialog takes its default
  // button "确定", as every box does, so that a setup program that started it goes on.
  set_unattended_answer(ui::IDOK);
}

bool CConfidelDlg::on_init_dialog() {
  ui::Dialog::on_init_dialog();
  m_hIcon = ui::load_icon(IDR_CONFIDEL_ICON);
  set_icon(m_hIcon, true);
  set_icon(m_hIcon, false);
  return true;
}

void CConfidelDlg::on_paint(ui::Canvas& canvas) {
  ui::Dialog::on_paint(canvas);
  if (!win::is_iconic(hwnd()) || m_hIcon.empty())
    return;
  const ui::Rect client = client_rect();
  const int x = (client.width() - m_hIcon.width() + 1) / 2;
  const int y = client_top() + (client.height() - m_hIcon.height() + 1) / 2;
  canvas.draw_image(m_hIcon, {x, y, x + m_hIcon.width(), y + m_hIcon.height()});
}

win::LResult CConfidelDlg::window_proc(win::Uint message, win::WParam wparam, win::LParam lparam) {
  // The icon shown while the window is dragged minimised; in this process only.
  if (message == ui::WM_QUERYDRAGICON)
    return reinterpret_cast<win::LResult>(&m_hIcon);
  return ui::Dialog::window_proc(message, wparam, lparam);
}
