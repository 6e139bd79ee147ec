/*
 * Runs a modal box that chooses the outputs of a plot run. Building the object registers the
 * template and the message text, the init step decides from the members which controls can be
 * used, and the exchange carries values between controls and members in both directions. A click
 * on the LTSCALE box or on OK first pulls the controls into the members; OK then closes the box
 * only if an output is ticked.
 */
#include "cadplugin/tools/batch_plot/dlg_confidel_cmd.h"

#include "cadplugin/core/dialogs/message_boxes.h"
#include "platform/ui/dialogs/controls_basic.h"
#include "platform/ui/dialogs/data_exchange.h"
#include "platform/ui/dialogs/resources.h"

namespace ui = platform::ui;
namespace win = platform::win;

namespace {

ui::DialogTemplate ConfidelCmdTemplate() {
  const ui::Uint child = win::WS_CHILD | win::WS_VISIBLE;
  const ui::Uint check = child | ui::WS_TABSTOP | ui::BS_AUTOCHECKBOX;
  ui::DialogTemplate d;
  d.caption = "生成设置";
  d.style = win::WS_POPUP | win::WS_CAPTION | ui::WS_SYSMENU | ui::DS_MODALFRAME;
  d.font_face = "MS Shell Dlg";
  d.font_points = 8;
  d.rect = ui::DluRect{0, 0, 291, 168};
  // The last group box and its check box lack WS_VISIBLE, so they are created hidden, yet the
  // check box keeps its id and takes part in the exchange. Frames with id -1 are not looked up by
  // the code here.
  d.controls = {
      {"Button", "设置默认线型的打印比例", -1, child | ui::BS_GROUPBOX, ui::DluRect{7, 7, 222, 43}},
      {"Button", "LTSCALE：", IDC_CC_SET_LTSCALE, check, ui::DluRect{20, 27, 82, 10}},
      {"Edit", "", IDC_CC_LTSCALE, child | ui::WS_TABSTOP | ui::WS_BORDER | ui::ES_AUTOHSCROLL,
       ui::DluRect{116, 25, 100, 14}},
      {"Button", "打印生成内容设置", -1, child | ui::BS_GROUPBOX, ui::DluRect{7, 56, 277, 87}},
      {"Button", "图幅拆分为单文件", IDC_CC_SPLIT, check, ui::DluRect{21, 76, 101, 10}},
      {"Button", "生成PDF文件", IDC_CC_PDF, check, ui::DluRect{136, 76, 96, 10}},
      {"Button", "生成PLT打印文件", IDC_CC_PLT, check, ui::DluRect{21, 95, 98, 10}},
      {"Button", "生成DWF文件", IDC_CC_DWF, check, ui::DluRect{136, 95, 95, 10}},
      {"Button", "打印中止后执行继续打印时，仅打印未生成的图幅", IDC_CC_ONLY_MISSING, check,
       ui::DluRect{21, 121, 225, 10}},
      {"Button", "保存上传设置", -1, win::WS_CHILD | ui::BS_GROUPBOX, ui::DluRect{9, 158, 277, 10}},
      {"Button", "打印完成一个图幅后立保存上传", IDC_CC_SAVE_AFTER_EACH,
       win::WS_CHILD | ui::WS_TABSTOP | ui::BS_AUTOCHECKBOX, ui::DluRect{19, 158, 138, 10}},
      {"Button", "确定", ui::IDOK, child | ui::WS_TABSTOP | ui::BS_DEFPUSHBUTTON,
       ui::DluRect{234, 7, 50, 14}},
      {"Button", "取消", ui::IDCANCEL, child | ui::WS_TABSTOP, ui::DluRect{234, 24, 50, 14}},
  };
  return d;
}

}  // namespace

void RegisterConfidelCmdResources() {
  if (!ui::find_dialog(IDD_CONFIDEL_CMD))
    ui::register_dialog(IDD_CONFIDEL_CMD, ConfidelCmdTemplate());
  if (!ui::has_string(IDS_CC_NOTHING_CHOSEN))
    ui::register_string(IDS_CC_NOTHING_CHOSEN, "请至少选择生成一类文件！");
}

// The comma operator runs the registration before the base class receives the id, so the template
// is already known when Dialog is built.
CConfidelCmd::CConfidelCmd(ui::Hwnd parent)
    : Dialog((RegisterConfidelCmdResources(), IDD_CONFIDEL_CMD), parent) {}

void CConfidelCmd::EnableItem(int id, bool enabled) {
  if (ui::Control* control = item(id))
    control->enable(enabled);
}

bool CConfidelCmd::on_init_dialog() {
  Dialog::on_init_dialog();
  // The edit follows the tick the caller passed in; the other items follow their own Enabled
  // members, which do not alter the ticks.
  EnableItem(IDC_CC_LTSCALE, m_bSetLtScale == 1);
  EnableItem(IDC_CC_SPLIT, m_bSplitEnabled != 0);
  EnableItem(IDC_CC_PDF, m_bPdfEnabled != 0);
  EnableItem(IDC_CC_DWF, m_bDwfEnabled != 0);
  EnableItem(IDC_CC_PLT, m_bPltEnabled != 0);
  EnableItem(IDC_CC_SAVE_AFTER_EACH, m_bSaveAfterEachEnabled != 0);
  return true;
}

void CConfidelCmd::do_data_exchange(ui::DataExchange& dx) {
  ui::ddx_check(dx, IDC_CC_SET_LTSCALE, m_bSetLtScale);
  ui::ddx_text(dx, IDC_CC_LTSCALE, m_dLtScale);
  ui::ddx_check(dx, IDC_CC_SPLIT, m_bSplit);
  ui::ddx_check(dx, IDC_CC_PDF, m_bPdf);
  ui::ddx_check(dx, IDC_CC_PLT, m_bPlt);
  ui::ddx_check(dx, IDC_CC_DWF, m_bDwf);
  ui::ddx_check(dx, IDC_CC_ONLY_MISSING, m_bOnlyMissing);
  ui::ddx_check(dx, IDC_CC_SAVE_AFTER_EACH, m_bSaveAfterEach);
}

void CConfidelCmd::OnLtScaleClicked() {
  (void)update_data(true);  // a LTSCALE that is no number is told by the exchange itself
  // Reads the box itself, not m_bSetLtScale, so the edit follows the tick even when the exchange
  // above failed. A missing box disables the edit.
  auto* box = item_as<ui::Button>(IDC_CC_SET_LTSCALE);
  EnableItem(IDC_CC_LTSCALE, box && box->check() == ui::BST_CHECKED);
}

void CConfidelCmd::on_ok() {
  // A LTSCALE that is no number has been told by the exchange.
  if (!update_data(true))
    return;
  // The LTSCALE and only-missing ticks do not count as outputs: with just those two set, the
  // message appears and the dialog stays open. The members already hold the new values by then, so
  // they count as the user's choice only after IDOK.
  if (m_bSplit == 1 || m_bPdf == 1 || m_bDwf == 1 || m_bPlt == 1) {
    end_dialog(ui::IDOK);
    return;
  }
  (void)ShowAppMsgBox(ui::load_string(IDS_CC_NOTHING_CHOSEN), ui::MB_OK);  // OK is its answer
}

bool CConfidelCmd::on_command(int id, int notice) {
  if (id == IDC_CC_SET_LTSCALE && notice == ui::BN_CLICKED) {
    OnLtScaleClicked();
    return true;
  }
  return false;
}
