/*
 * Runs the box that collects up to three project texts, each with a check box that says whether it
 * is to be written. Members and controls are kept in step by do_data_exchange; a click on a check
 * box transfers them and then resets the read-only state of the edits. OK transfers once more,
 * checks the members and closes the box only if nothing is missing.
 */
#include "cadplugin/commands/dlg_tq_info_edit.h"

#include "cadplugin/core/dialogs/message_boxes.h"
#include "platform/ui/dialogs/controls_basic.h"
#include "platform/ui/dialogs/data_exchange.h"
#include "platform/ui/dialogs/resources.h"
#include "platform/ui/paint/control_codes.h"

namespace ui = platform::ui;
namespace win = platform::win;

namespace {

ui::DialogTemplate TqInfoTemplate() {
  const ui::Uint child = win::WS_CHILD | win::WS_VISIBLE;
  const ui::Uint check = child | ui::WS_TABSTOP | ui::BS_AUTOCHECKBOX;
  // ES_WANTRETURN makes Enter start a new line in these edits; without it Enter would press the
  // default button, and the captions ask for line breaks in long names.
  const ui::Uint lines = child | ui::WS_TABSTOP | ui::WS_BORDER | ui::ES_MULTILINE |
                         ui::ES_WANTRETURN | ui::ES_AUTOVSCROLL | ui::WS_VSCROLL;
  ui::DialogTemplate dialog;
  dialog.caption = "图签统一更新";
  dialog.style = win::WS_POPUP | win::WS_CAPTION | ui::WS_SYSMENU | ui::DS_MODALFRAME;
  dialog.rect = ui::DluRect{0, 0, 280, 214};
  dialog.controls = {
      {"Button", "请选择更新项", 0, child | ui::BS_GROUPBOX, ui::DluRect{7, 7, 266, 178}},
      {"Button", "项目名称（说明：如果名称太长，请回车换行）", IDC_TQ_UPDATE_NAME, check,
       ui::DluRect{16, 20, 240, 10}},
      {"Edit", "", IDC_TQ_NAME, lines, ui::DluRect{16, 32, 248, 34}},
      {"Button", "工程号/设计号", IDC_TQ_UPDATE_CODE, check, ui::DluRect{16, 74, 240, 10}},
      {"Edit", "", IDC_TQ_CODE, child | ui::WS_TABSTOP | ui::WS_BORDER | ui::ES_AUTOHSCROLL,
       ui::DluRect{16, 86, 248, 14}},
      {"Button", "甲方/业主/建设单位（说明：如果名称太长，请回车换行）", IDC_TQ_UPDATE_UNIT, check,
       ui::DluRect{16, 108, 240, 10}},
      {"Edit", "", IDC_TQ_UNIT, lines, ui::DluRect{16, 120, 248, 34}},
      {"Button", "确定", ui::IDOK, child | ui::WS_TABSTOP | ui::BS_DEFPUSHBUTTON,
       ui::DluRect{150, 192, 56, 14}},
      {"Button", "取消", ui::IDCANCEL, child | ui::WS_TABSTOP, ui::DluRect{214, 192, 56, 14}},
  };
  return dialog;
}

int RegisteredTqInfoTemplate() {
  if (!ui::find_dialog(IDD_TQ_INFO_EDIT))
    ui::register_dialog(IDD_TQ_INFO_EDIT, TqInfoTemplate());
  return IDD_TQ_INFO_EDIT;
}

}  // namespace

CDlgTQInfoEdit::CDlgTQInfoEdit(ui::Hwnd parent) : Dialog(RegisteredTqInfoTemplate(), parent) {}

bool CDlgTQInfoEdit::on_init_dialog() {
  Dialog::on_init_dialog();
  UpdateReadOnly();
  return true;
}

void CDlgTQInfoEdit::do_data_exchange(ui::DataExchange& dx) {
  ui::ddx_check(dx, IDC_TQ_UPDATE_NAME, m_bUpdateName);
  ui::ddx_text(dx, IDC_TQ_NAME, m_strName);
  ui::ddx_check(dx, IDC_TQ_UPDATE_CODE, m_bUpdateCode);
  ui::ddx_text(dx, IDC_TQ_CODE, m_strCode);
  ui::ddx_check(dx, IDC_TQ_UPDATE_UNIT, m_bUpdateUnit);
  ui::ddx_text(dx, IDC_TQ_UNIT, m_strUnit);
}

// Works from the members, so they must hold the boxes' current state. Read-only, unlike disabled,
// still lets the text be selected and copied.
void CDlgTQInfoEdit::UpdateReadOnly() {
  const std::pair<int, int> pairs[] = {
      {IDC_TQ_NAME, m_bUpdateName}, {IDC_TQ_CODE, m_bUpdateCode}, {IDC_TQ_UNIT, m_bUpdateUnit}};
  for (const auto& [edit, checked] : pairs) {
    if (auto* control = item_as<ui::Edit>(edit))
      control->set_read_only(checked == 0);
  }
}

bool CDlgTQInfoEdit::on_command(int id, int notice) {
  if ((id != IDC_TQ_UPDATE_NAME && id != IDC_TQ_UPDATE_CODE && id != IDC_TQ_UPDATE_UNIT) ||
      notice != ui::BN_CLICKED)
    return false;
  // Without this transfer UpdateReadOnly would still see the state from before the click.
  update_data(true);
  UpdateReadOnly();
  return true;
}

void CDlgTQInfoEdit::on_ok() {
  update_data(true);
  const char* refusal = nullptr;
  // The first condition that holds decides, so one message appears per attempt: with name and code
  // both ticked and empty, only the name is asked for. The text of a cleared box is not looked at.
  if (m_bUpdateName == 0 && m_bUpdateCode == 0 && m_bUpdateUnit == 0)
    refusal = "请至少选中一个更新项！";
  else if (m_bUpdateName != 0 && m_strName.empty())
    refusal = "请输入项目名称！";
  else if (m_bUpdateCode != 0 && m_strCode.empty())
    refusal = "请输入工程号/设计号！";
  else if (m_bUpdateUnit != 0 && m_strUnit.empty())
    refusal = "请输入甲方/业主/建设单位！";
  if (refusal != nullptr) {
    ShowAppMsgBox(refusal, ui::MB_OK);
    // Leaving before end_dialog keeps the box open with what was typed.
    return;
  }
  end_dialog(ui::IDOK);
}
