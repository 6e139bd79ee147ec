#include "cadplugin/tools/batch_plot/aux_dialogs.h"

#include "cadplugin/core/base/module_state.h"
#include "cadplugin/core/base/text_helpers.h"
#include "cadplugin/core/drawing/cad_picks.h"
#include "platform/ui/dialogs/controls_basic.h"
#include "platform/ui/dialogs/controls_list.h"
#include "platform/ui/dialogs/data_exchange.h"
#include "platform/ui/users/message_box.h"

namespace ui = platform::ui;
namespace win = platform::win;

namespace {

constexpr ui::Uint kChild = win::WS_CHILD | win::WS_VISIBLE;
constexpr const char* kSheetSizes[] = {"A4", "A3", "A2", "A1", "A0"};

ui::DialogTemplate AuthorAskTemplate() {
  ui::DialogTemplate d;
  d.caption = "图框识别选项";
  d.style = win::WS_POPUP | win::WS_CAPTION | ui::WS_SYSMENU | ui::DS_MODALFRAME;
  d.font_face = "MS Shell Dlg";
  d.rect = ui::DluRect{0, 0, 260, 118};
  d.controls = {
      {"Button", "识别选项", -1, kChild | ui::BS_GROUPBOX, ui::DluRect{7, 7, 246, 50}},
      {"Button", "自动识别所有图纸中所有的标准图框", IDC_MODE_ALL,
       kChild | ui::WS_TABSTOP | ui::WS_GROUP | ui::BS_AUTORADIOBUTTON,
       ui::DluRect{16, 20, 228, 12}},
      {"Button", "仅识别当前选中图纸中拉框范围内的的标准图框", IDC_MODE_WINDOW,
       kChild | ui::BS_AUTORADIOBUTTON, ui::DluRect{16, 37, 228, 12}},
      {"Static",
       "提醒：为了保证图纸识别的稳定性和可靠性，请确保图纸不是教育版；同时图纸无损坏提醒，否则"
       "可能会引发软件的不稳定甚至崩溃！",
       IDC_AUTHOR_WARNING, kChild, ui::DluRect{7, 62, 246, 28}},
      {"Button", "确定(&O)", ui::IDOK, kChild | ui::WS_TABSTOP | ui::BS_DEFPUSHBUTTON,
       ui::DluRect{142, 97, 50, 14}},
      {"Button", "取消(&C)", ui::IDCANCEL, kChild | ui::WS_TABSTOP, ui::DluRect{203, 97, 50, 14}},
  };
  return d;
}

ui::DialogTemplate GetNameCodeTemplate() {
  ui::DialogTemplate d;
  d.caption = "输入图幅信息";
  d.style = win::WS_POPUP | win::WS_CAPTION | ui::WS_SYSMENU | ui::DS_MODALFRAME;
  d.font_face = "MS Shell Dlg";
  d.rect = ui::DluRect{0, 0, 250, 150};
  const ui::Uint edit = kChild | ui::WS_TABSTOP | ui::WS_BORDER;
  d.controls = {
      {"Button", "输入", -1, kChild | ui::BS_GROUPBOX, ui::DluRect{7, 7, 236, 114}},
      {"Static", "图纸名称：", -1, kChild, ui::DluRect{14, 22, 44, 10}},
      {"Edit", "", IDC_NC_NAME, edit, ui::DluRect{60, 20, 126, 13}},
      {"Button", "名称拾取", IDC_NC_PICK_NAME, kChild | ui::WS_TABSTOP,
       ui::DluRect{190, 19, 46, 14}},
      {"Static", "图纸编号：", -1, kChild, ui::DluRect{14, 40, 44, 10}},
      {"Edit", "", IDC_NC_CODE, edit, ui::DluRect{60, 38, 126, 13}},
      {"Button", "图号拾取", IDC_NC_PICK_CODE, kChild | ui::WS_TABSTOP,
       ui::DluRect{190, 37, 46, 14}},
      {"Static", "页码：", -1, kChild, ui::DluRect{14, 58, 44, 10}},
      {"Edit", "", IDC_NC_PAGE, edit | ui::ES_NUMBER, ui::DluRect{60, 56, 50, 13}},
      {"Static", "页总数：", -1, kChild, ui::DluRect{120, 58, 40, 10}},
      {"Edit", "", IDC_NC_PAGE_COUNT, edit | ui::ES_NUMBER, ui::DluRect{160, 56, 50, 13}},
      {"Static", "图幅尺寸：", -1, kChild, ui::DluRect{14, 76, 44, 10}},
      {"ComboBox", "", IDC_NC_SHEET, kChild | ui::WS_TABSTOP | ui::CBS_DROPDOWNLIST | ui::CBS_SORT,
       ui::DluRect{60, 74, 50, 13}},
      {"Static", "图幅方向：", -1, kChild, ui::DluRect{14, 96, 44, 10}},
      {"Button", "横向", IDC_NC_LANDSCAPE,
       kChild | ui::WS_TABSTOP | ui::WS_GROUP | ui::BS_AUTORADIOBUTTON,
       ui::DluRect{60, 95, 40, 12}},
      {"Button", "纵向", IDC_NC_PORTRAIT, kChild | ui::BS_AUTORADIOBUTTON,
       ui::DluRect{110, 95, 40, 12}},
      {"Button", "确定", ui::IDOK, kChild | ui::WS_TABSTOP | ui::BS_DEFPUSHBUTTON,
       ui::DluRect{132, 129, 50, 14}},
      {"Button", "取消", ui::IDCANCEL, kChild | ui::WS_TABSTOP, ui::DluRect{193, 129, 50, 14}},
  };
  return d;
}

}  // namespace

void RegisterAuxDialogTemplates() {
  if (!ui::find_dialog(IDD_AUTHOR_ASK))
    ui::register_dialog(IDD_AUTHOR_ASK, AuthorAskTemplate());
  if (!ui::find_dialog(IDD_GET_NAME_CODE))
    ui::register_dialog(IDD_GET_NAME_CODE, GetNameCodeTemplate());
}

CDlgAuthorAsk::CDlgAuthorAsk(ui::Hwnd parent)
    : Dialog((RegisterAuxDialogTemplates(), IDD_AUTHOR_ASK), parent) {}

bool CDlgAuthorAsk::on_init_dialog() {
  Dialog::on_init_dialog();
  if (auto* warning = item_as<ui::Static>(IDC_AUTHOR_WARNING))
    warning->set_text_colour(ui::rgb(0, 0, 255));
  return true;
}

void CDlgAuthorAsk::do_data_exchange(ui::DataExchange& dx) {
  ui::ddx_radio(dx, IDC_MODE_ALL, RecognitionMode);
}

CDlgGetNameCode::CDlgGetNameCode(CAcorelModule& module, ui::Hwnd parent)
    : Dialog((RegisterAuxDialogTemplates(), IDD_GET_NAME_CODE), parent), m_module(module) {}

void CDlgGetNameCode::do_data_exchange(ui::DataExchange& dx) {
  ui::ddx_text(dx, IDC_NC_NAME, DrawName);
  ui::ddx_text(dx, IDC_NC_CODE, DrawCode);
  ui::ddx_text(dx, IDC_NC_PAGE, PageNum);
  ui::ddx_text(dx, IDC_NC_PAGE_COUNT, PageCount);
  ui::ddx_radio(dx, IDC_NC_LANDSCAPE, Orientation);
  auto* sheet = item_as<ui::ComboBox>(IDC_NC_SHEET);
  if (sheet == nullptr)
    return;
  if (sheet->count() == 0)
    for (const char* size : kSheetSizes)
      sheet->add_string(size);
  if (dx.saving()) {
    SheetSize = sheet->cur_sel() >= 0 ? sheet->item_text(sheet->cur_sel()) : std::string();
    return;
  }
  // The first entry that begins with the given text.
  int chosen = -1;
  for (int i = 0; i < sheet->count() && chosen < 0; ++i)
    if (!SheetSize.empty() && sheet->item_text(i).starts_with(SheetSize))
      chosen = i;
  sheet->set_cur_sel(chosen);
}

void CDlgGetNameCode::on_ok() {
  if (!update_data(true))
    return;
  if (DrawName.empty()) {
    ui::message_box(hwnd(), "请输入图纸名称！", "图纸批量处理工具", ui::MB_OK);
    return;
  }
  end_dialog(ui::IDOK);
}

void CDlgGetNameCode::Pick(std::string* member) {
  show(false);
  std::string picked;
  if (PickTextString(m_module.host, &picked)) {
    *member = RemoveSpaces(picked);
    update_data(false);
  }
  show(true);
}

bool CDlgGetNameCode::on_command(int id, int notice) {
  if (notice != ui::BN_CLICKED)
    return false;
  if (id == IDC_NC_PICK_NAME) {
    Pick(&DrawName);
    return true;
  }
  if (id == IDC_NC_PICK_CODE) {
    Pick(&DrawCode);
    return true;
  }
  return false;
}
