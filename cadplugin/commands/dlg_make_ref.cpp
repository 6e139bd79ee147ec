/*
 * Runs a modal dialog that gathers drawing objects, a scale, an origin and a drawing file's name.
 * The layout is built in code and registered the first time a dialog is constructed. Values pass
 * between controls and members through one exchange function: update_data(true) reads the
 * controls, update_data(false) fills them. The button handlers work on the members and use these
 * calls to keep the two sides in step.
 */
#include "cadplugin/commands/dlg_make_ref.h"

#include "cadplugin/core/base/module_state.h"
#include "cadplugin/core/dialogs/tool_windows.h"
#include "cadplugin/core/drawing/cad_application.h"
#include "platform/cad/host/editor.h"
#include "platform/ui/dialogs/data_exchange.h"
#include "platform/ui/dialogs/resources.h"
#include "platform/ui/users/message_box.h"
#include "platform/win/windows.h"

namespace cad = platform::cad;
namespace ui = platform::ui;
namespace win = platform::win;

namespace {

// Rectangles are left, top, width and height in dialog units, which scale with the dialog's font.
// Labels and group boxes share the id 0 because no code looks them up.
ui::DialogTemplate MakeRefTemplate() {
  const ui::Uint child = win::WS_CHILD | win::WS_VISIBLE;
  const ui::Uint edit = child | ui::WS_TABSTOP | ui::WS_BORDER | ui::ES_AUTOHSCROLL;
  const ui::Uint group = child | ui::BS_GROUPBOX;
  const ui::Uint button = child | ui::WS_TABSTOP;
  ui::DialogTemplate dialog;
  dialog.caption = "制作零件图";
  dialog.style = win::WS_POPUP | win::WS_CAPTION | ui::WS_SYSMENU | ui::DS_MODALFRAME;
  dialog.rect = ui::DluRect{0, 0, 240, 206};
  dialog.controls = {
      {"Button", "对象信息", 0, group, ui::DluRect{7, 7, 226, 34}},
      {"Static", "共选择", 0, child, ui::DluRect{16, 22, 26, 10}},
      {"Edit", "", IDC_MAKE_COUNT, edit | ui::ES_READONLY, ui::DluRect{44, 20, 40, 12}},
      {"Static", "个对象", 0, child, ui::DluRect{88, 22, 30, 10}},
      {"Button", "实体选择", IDC_MAKE_SELECT, button, ui::DluRect{160, 19, 64, 14}},
      {"Button", "基点比例", 0, group, ui::DluRect{7, 46, 226, 30}},
      {"Edit", "", IDC_MAKE_SCALE, edit, ui::DluRect{16, 58, 80, 12}},
      {"Button", "原点", 0, group, ui::DluRect{7, 80, 226, 56}},
      {"Button", "在屏幕上指定", IDC_MAKE_ON_SCREEN, button | ui::BS_AUTOCHECKBOX,
       ui::DluRect{16, 92, 80, 10}},
      {"Edit", "", IDC_MAKE_X, edit, ui::DluRect{16, 110, 64, 12}},
      {"Edit", "", IDC_MAKE_Y, edit, ui::DluRect{88, 110, 64, 12}},
      {"Edit", "", IDC_MAKE_Z, edit, ui::DluRect{160, 110, 64, 12}},
      {"Button", "文件存放位置", 0, group, ui::DluRect{7, 140, 226, 34}},
      {"Edit", "", IDC_MAKE_FILE, edit | ui::ES_READONLY, ui::DluRect{16, 154, 180, 12}},
      {"Button", "...", IDC_MAKE_BROWSE, button, ui::DluRect{200, 153, 24, 14}},
      {"Button", "应用", IDC_MAKE_APPLY, button | ui::BS_DEFPUSHBUTTON,
       ui::DluRect{120, 182, 54, 14}},
      {"Button", "关闭", ui::IDCANCEL, button, ui::DluRect{179, 182, 54, 14}},
  };
  return dialog;
}

// Registers the template once and hands back its id, so that the constructor can call this inside
// the base class's argument, before the base needs the template.
int RegisteredMakeRefTemplate() {
  if (!ui::find_dialog(IDD_MAKE_REF))
    ui::register_dialog(IDD_MAKE_REF, MakeRefTemplate());
  return IDD_MAKE_REF;
}

}  // namespace

CDlgMakeRef::CDlgMakeRef(cad::Host& host) : Dialog(RegisteredMakeRefTemplate()), host_(host) {}

// The edits are set after the base class's start-up, so that they match the check box from the
// moment the dialog appears.
bool CDlgMakeRef::on_init_dialog() {
  Dialog::on_init_dialog();
  EnablePointEdits();
  return true;
}

void CDlgMakeRef::do_data_exchange(ui::DataExchange& dx) {
  ui::ddx_text(dx, IDC_MAKE_COUNT, m_nCount);
  ui::ddx_text(dx, IDC_MAKE_SCALE, m_nScale);
  ui::ddx_text(dx, IDC_MAKE_X, m_dX);
  ui::ddx_text(dx, IDC_MAKE_Y, m_dY);
  ui::ddx_text(dx, IDC_MAKE_Z, m_dZ);
  ui::ddx_check(dx, IDC_MAKE_ON_SCREEN, m_bOnScreen);
  ui::ddx_text(dx, IDC_MAKE_FILE, m_strFile);
}

// The coordinates can be typed only while the on-screen box is clear. This reads the member, not
// the control, so the member must be current.
void CDlgMakeRef::EnablePointEdits() {
  for (int id : {IDC_MAKE_X, IDC_MAKE_Y, IDC_MAKE_Z}) {
    if (ui::Control* control = item(id))
      win::enable_window(control->hwnd(), m_bOnScreen == 0);
  }
}

void CDlgMakeRef::SelectEntities() {
  // Hidden while the user selects in the drawing, then shown again; the drawing's view
  // takes the keys meanwhile.
  win::show_window(hwnd(), win::SW_HIDE);
  FocusDrawingView(host_);
  std::vector<cad::ObjectId> selected;
  // A cancelled or empty selection keeps the previous objects and their count.
  if (host_.editor().select("", "", {}, {}, &selected) == cad::kRtNorm && !selected.empty()) {
    m_ids = std::move(selected);
    // Counted from m_ids, because the local vector has just been moved from.
    m_nCount = static_cast<int>(m_ids.size());
    update_data(false);
  }
  win::show_window(hwnd(), win::SW_SHOW);
}

void CDlgMakeRef::ChooseFile() {
  ui::FileDialogRequest request;
  request.owner = hwnd();
  // Pairs of label and pattern separated by bars, with a double bar ending the list.
  request.filter_text = "参照文件(*.dwg)|*.dwg||";
  request.flags = ui::OFN_FILEMUSTEXIST | ui::OFN_HIDEREADONLY;
  request.initial_name = m_strFile;  // the dialog starts at the current file
  const std::optional<std::vector<std::string>> chosen = ui::file_dialog(std::move(request));
  // Cancelling leaves the earlier file in place.
  if (!chosen || chosen->empty())
    return;
  m_strFile = chosen->front();
  update_data(false);
}

bool CDlgMakeRef::on_command(int id, int notice) {
  if (notice != ui::BN_CLICKED)
    return false;
  switch (id) {
    case IDC_MAKE_ON_SCREEN:
      // Brings the box's new state into m_bOnScreen first; without it the edits would follow the
      // state before the click.
      update_data(true);
      EnablePointEdits();
      return true;
    case IDC_MAKE_SELECT:
      SelectEntities();
      return true;
    case IDC_MAKE_BROWSE:
      ChooseFile();
      return true;
    case IDC_MAKE_APPLY:
      update_data(true);
      return true;
    default:
      // Unhandled ids, the close button's IDCANCEL among them, are reported as not dealt with
      // here.
      return false;
  }
}

void ShowMakeRef(cad::Host& host) {
  if (!EnsureDocumentOrSay(host))
    return;
  // Declared before the dialog and so destroyed after it: the bracket spans the dialog's whole
  // life.
  const CModuleResourceBracket resources(host);
  CDlgMakeRef dialog(host);
  (void)dialog.do_modal();  // the dialog does its work before it closes, whichever way
}

void CmdCADMakeEntity() {
  // Without a module object the command does nothing.
  if (CAcorelModule* module = Acorel())
    ShowMakeRef(module->host);
}
