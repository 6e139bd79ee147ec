/*
 * Two dialogs let the user pick a drawing file from folders on disk and leave its path in
 * m_strPath. Each constructor registers the dialog's template before the base class receives its
 * id, on_init_dialog fills the drop-down lists from the folder, and on_ok reads the shown texts
 * back and joins them to that folder. In the frame dialog the second list depends on the first, so
 * it is filled again when the type changes. OK with nothing chosen shows a message and keeps the
 * dialog open.
 */
#include "cadplugin/commands/frame_dialogs.h"

#include "cadplugin/commands/template_files.h"
#include "cadplugin/core/dialogs/message_boxes.h"
#include "platform/ui/dialogs/controls_list.h"
#include "platform/ui/dialogs/resources.h"

namespace ui = platform::ui;
namespace win = platform::win;

namespace {

constexpr ui::Uint kChild = win::WS_CHILD | win::WS_VISIBLE;

ui::DialogTemplate ExtTkTemplate() {
  ui::DialogTemplate dialog;
  dialog.caption = "插入图框设置";
  dialog.style = win::WS_POPUP | win::WS_CAPTION | ui::WS_SYSMENU | ui::DS_MODALFRAME;
  dialog.rect = ui::DluRect{0, 0, 250, 130};
  // A drop-down list takes no typed text, so what on_ok reads back is a name that Fill added.
  const ui::Uint list = kChild | ui::WS_TABSTOP | ui::CBS_DROPDOWNLIST | ui::WS_VSCROLL;
  dialog.controls = {
      {"Button", "图框信息", 0, kChild | ui::BS_GROUPBOX, ui::DluRect{7, 7, 236, 66}},
      {"Static", "选择图框类型：", 0, kChild, ui::DluRect{16, 24, 60, 10}},
      {"ComboBox", "", IDC_TK_TYPE, list, ui::DluRect{80, 22, 154, 12}},
      {"Static", "选择图框模板：", 0, kChild, ui::DluRect{16, 46, 60, 10}},
      {"ComboBox", "", IDC_TK_TEMPLATE, list, ui::DluRect{80, 44, 154, 12}},
      {"Static", "提示：请先到平台“标准文档\\标准图框”文件夹中同步下载最新的标准图框。", 0, kChild,
       ui::DluRect{7, 80, 236, 20}},
      // The lengthening group: made hidden, never shown.
      {"Button", "横向加长", 19368, win::WS_CHILD | ui::BS_AUTORADIOBUTTON,
       ui::DluRect{7, 104, 50, 10}},
      {"Button", "纵向加长", 19369, win::WS_CHILD | ui::BS_AUTORADIOBUTTON,
       ui::DluRect{60, 104, 50, 10}},
      {"ComboBox", "", 19373, win::WS_CHILD | ui::CBS_DROPDOWNLIST, ui::DluRect{7, 104, 40, 60}},
      {"Edit", "", 19370, win::WS_CHILD, ui::DluRect{50, 104, 40, 12}},
      {"Static", "", 19371, win::WS_CHILD, ui::DluRect{95, 104, 40, 10}},
      {"Button", "", 40048, win::WS_CHILD, ui::DluRect{140, 104, 20, 12}},
      {"Button", "确定", ui::IDOK, kChild | ui::WS_TABSTOP | ui::BS_DEFPUSHBUTTON,
       ui::DluRect{126, 108, 56, 14}},
      {"Button", "取消", ui::IDCANCEL, kChild | ui::WS_TABSTOP, ui::DluRect{187, 108, 56, 14}},
  };
  return dialog;
}

ui::DialogTemplate InitLayTemplate() {
  ui::DialogTemplate dialog;
  dialog.caption = "图层标准初始化";
  dialog.style = win::WS_POPUP | win::WS_CAPTION | ui::WS_SYSMENU | ui::DS_MODALFRAME;
  dialog.rect = ui::DluRect{0, 0, 250, 76};
  dialog.controls = {
      {"Button", "标准图层文件", 0, kChild | ui::BS_GROUPBOX, ui::DluRect{7, 7, 236, 40}},
      {"Static", "模板文件：", 0, kChild, ui::DluRect{16, 24, 50, 10}},
      {"ComboBox", "", IDC_LAY_TEMPLATE,
       kChild | ui::WS_TABSTOP | ui::CBS_DROPDOWNLIST | ui::WS_VSCROLL,
       ui::DluRect{70, 22, 164, 12}},
      {"Button", "确定", ui::IDOK, kChild | ui::WS_TABSTOP | ui::BS_DEFPUSHBUTTON,
       ui::DluRect{126, 54, 56, 14}},
      {"Button", "取消", ui::IDCANCEL, kChild | ui::WS_TABSTOP, ui::DluRect{187, 54, 56, 14}},
  };
  return dialog;
}

// Runs inside the base-class initializer, so the template is known before Dialog is constructed.
// The template is built only when the id is not registered yet; later dialogs of the same id reuse
// it.
int Registered(int id, ui::DialogTemplate (*make)()) {
  if (!ui::find_dialog(id))
    ui::register_dialog(id, make());
  return id;
}

// A missing control and a box without a selection both give an empty string, which callers take as
// nothing chosen.
std::string Shown(const ui::ComboBox* box) {
  return box == nullptr || box->cur_sel() < 0 ? std::string() : box->item_text(box->cur_sel());
}

void Fill(ui::ComboBox* box, const std::vector<std::string>& names) {
  if (box == nullptr)
    return;
  // Cleared first, or the names of the type chosen before would stay in the list.
  box->reset_content();
  for (const std::string& name : names)
    box->add_string(name);
  if (!names.empty())
    box->set_cur_sel(0);
}

}  // namespace

CDlgExtTK::CDlgExtTK(std::filesystem::path frameFolder)
    : Dialog(Registered(IDD_EXT_TK, &ExtTkTemplate)), folder_(std::move(frameFolder)) {}

bool CDlgExtTK::on_init_dialog() {
  Dialog::on_init_dialog();
  const std::vector<std::string> types = ListSubfolders(folder_);
  if (types.empty()) {
    // The dialog still opens with both boxes unfilled; OK then stops at the check for a type.
    ShowAppMsgBox("文件夹[" + folder_.string() + "]没有发现图框模板，请先到标准文件中同步下载！");
    return true;
  }
  Fill(item_as<ui::ComboBox>(IDC_TK_TYPE), types);
  // Must follow the filling of the type box, since it reads the type selected there.
  FillTemplates();
  return true;
}

void CDlgExtTK::FillTemplates() {
  const std::string type = Shown(item_as<ui::ComboBox>(IDC_TK_TYPE));
  // An empty type would make the path below the frame folder itself and list files that belong to
  // no type.
  if (type.empty())
    return;
  Fill(item_as<ui::ComboBox>(IDC_TK_TEMPLATE), ListDrawingFiles(folder_ / type, true));
}

bool CDlgExtTK::on_command(int id, int notice) {
  // Only a changed selection in the type box is handled here; false leaves other notices
  // unhandled.
  if (id != IDC_TK_TYPE || notice != ui::CBN_SELCHANGE)
    return false;
  FillTemplates();
  return true;
}

void CDlgExtTK::on_ok() {
  const std::string type = Shown(item_as<ui::ComboBox>(IDC_TK_TYPE));
  const std::string frame = Shown(item_as<ui::ComboBox>(IDC_TK_TEMPLATE));
  if (type.empty()) {
    ShowAppMsgBox("请首选选择图框类型！");
    return;
  }
  if (frame.empty()) {
    ShowAppMsgBox("请首选选择图框模板！");
    return;
  }
  // Set before the dialog ends, so the caller finds it on IDOK. Type "A" and frame "b.dwg" give
  // folder_/A/b.dwg.
  m_strPath = (folder_ / type / frame).string();
  end_dialog(ui::IDOK);
}

CDlgInitLay::CDlgInitLay(std::filesystem::path templateFolder, std::string subfolder)
    : Dialog(Registered(IDD_INIT_LAY, &InitLayTemplate)),
      folder_(std::move(templateFolder)),
      subfolder_(std::move(subfolder)) {}

// Both the listing and on_ok go through here, so the path built on OK points into the folder that
// was listed.
std::filesystem::path CDlgInitLay::Folder() const {
  return subfolder_.empty() ? folder_ : folder_ / subfolder_;
}

bool CDlgInitLay::on_init_dialog() {
  Dialog::on_init_dialog();
  // An empty folder gives no message at this point; the user learns of it on OK, when no file is
  // selected.
  Fill(item_as<ui::ComboBox>(IDC_LAY_TEMPLATE), ListDrawingFiles(Folder(), false));
  return true;
}

void CDlgInitLay::on_ok() {
  const std::string file = Shown(item_as<ui::ComboBox>(IDC_LAY_TEMPLATE));
  if (file.empty()) {
    ShowAppMsgBox("请首选选择标准模板文件！");
    return;
  }
  m_strPath = (Folder() / file).string();
  end_dialog(ui::IDOK);
}
