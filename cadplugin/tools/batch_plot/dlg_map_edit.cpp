/*
 * Builds and runs the modal window in which one frame's name, code, setting sets and output files
 * are edited. The control layout is made in code and registered under its id before the base
 * dialog is constructed. The public members hold the data: do_data_exchange moves them to and from
 * the controls, and on_ok checks them before closing. The set lists and their edit buttons belong
 * to m_choice, which works on the members through pointers and sees each command before this class
 * does.
 */
#include "cadplugin/tools/batch_plot/dlg_map_edit.h"

#include "cadplugin/core/base/module_state.h"
#include "cadplugin/core/dialogs/message_boxes.h"
#include "cadplugin/tools/batch_plot/pictures/tool_pictures.h"
#include "platform/ui/dialogs/data_exchange.h"
#include "platform/ui/users/message_box.h"

namespace ui = platform::ui;
namespace win = platform::win;

namespace {

constexpr ui::Uint kMapEditChild = win::WS_CHILD | win::WS_VISIBLE;

// Coordinates are dialog units. The two pick buttons and the locate button lack WS_VISIBLE, so
// they exist but start hidden; on_command still accepts their ids.
ui::DialogTemplate MapEditTemplate() {
  ui::DialogTemplate d;
  d.caption = "图幅修改";
  d.style = win::WS_POPUP | win::WS_CAPTION | ui::WS_SYSMENU | ui::DS_MODALFRAME;
  d.font_face = "MS Shell Dlg";
  d.rect = ui::DluRect{0, 0, 262, 172};
  const ui::Uint edit = kMapEditChild | ui::WS_TABSTOP | ui::WS_BORDER | ui::ES_AUTOHSCROLL;
  const ui::Uint button = kMapEditChild | ui::WS_TABSTOP;
  d.controls = {
      {"Static", "图幅名称：", -1, kMapEditChild, ui::DluRect{7, 9, 60, 10}},
      {"Edit", "", IDC_ME_NAME, edit, ui::DluRect{70, 7, 120, 13}},
      {"Button", "名称拾取", IDC_ME_PICK_NAME, win::WS_CHILD | ui::WS_TABSTOP,
       ui::DluRect{196, 6, 54, 14}},
      {"Static", "图幅编号:", -1, kMapEditChild, ui::DluRect{7, 26, 60, 10}},
      {"Edit", "", IDC_ME_CODE, edit, ui::DluRect{70, 24, 120, 13}},
      {"Button", "图号拾取", IDC_ME_PICK_CODE, win::WS_CHILD | ui::WS_TABSTOP,
       ui::DluRect{196, 23, 54, 14}},
  };
  // The texts, control ids and top edge of one output kind, so that the three kinds share one
  // layout loop.
  struct Row {
    const char* setLabel;
    const char* fileLabel;
    int label, list, edit, fileLabelId, file, browse, top;
  };
  // The tops lie 34 units apart (44, 78, 112), which leaves room for a set line and a file line
  // per kind.
  const Row rows[] = {
      {"PLT打印设置:", "PLT生成文件：", IDC_ME_PLT_LABEL, IDC_ME_PLT_LIST, IDC_EDIT_PLT_SET,
       IDC_ME_PLT_FILE_LABEL, IDC_ME_PLT_FILE, IDC_ME_PLT_BROWSE, 44},
      {"PDF打印设置:", "PDF生成文件：", IDC_ME_PDF_LABEL, IDC_ME_PDF_LIST, IDC_EDIT_PDF_SET,
       IDC_ME_PDF_FILE_LABEL, IDC_ME_PDF_FILE, IDC_ME_PDF_BROWSE, 78},
      {"DWF打印设置:", "DWF生成文件：", IDC_ME_DWF_LABEL, IDC_ME_DWF_LIST, IDC_EDIT_DWF_SET,
       IDC_ME_DWF_FILE_LABEL, IDC_ME_DWF_FILE, IDC_ME_DWF_BROWSE, 112},
  };
  // Every control is placed relative to `top`. For PLT, top 44 gives the set label at 46, the list
  // at 44, the edit button at 43, the file label at 62, and the file box and browse button at 60.
  for (const Row& r : rows) {
    d.controls.push_back(
        {"Static", r.setLabel, r.label, kMapEditChild, ui::DluRect{7, r.top + 2, 60, 10}});
    d.controls.push_back({"ComboBox", "", r.list,
                          kMapEditChild | ui::WS_TABSTOP | ui::CBS_DROPDOWNLIST | ui::WS_VSCROLL,
                          ui::DluRect{70, r.top, 120, 13}});
    d.controls.push_back(
        {"Button", "编辑设置", r.edit, button, ui::DluRect{196, r.top - 1, 54, 14}});
    d.controls.push_back(
        {"Static", r.fileLabel, r.fileLabelId, kMapEditChild, ui::DluRect{7, r.top + 18, 60, 10}});
    // The file box is read-only, so the user changes a path through the browse button and
    // ChooseFile.
    d.controls.push_back(
        {"Edit", "", r.file, edit | ui::ES_READONLY, ui::DluRect{70, r.top + 16, 160, 13}});
    d.controls.push_back({"Button", "...", r.browse, button, ui::DluRect{234, r.top + 16, 16, 13}});
  }
  d.controls.push_back({"Button", "图幅定位", IDC_ME_LOCATE, win::WS_CHILD | ui::WS_TABSTOP,
                        ui::DluRect{7, 151, 54, 14}});
  d.controls.push_back(
      {"Button", "确定", ui::IDOK, button | ui::BS_DEFPUSHBUTTON, ui::DluRect{144, 151, 50, 14}});
  d.controls.push_back({"Button", "取消", ui::IDCANCEL, button, ui::DluRect{200, 151, 50, 14}});
  return d;
}

// Called from the constructor's initializer list, so the template is known before Dialog is given
// its id. The lookup keeps later windows from registering it again.
int RegisterMapEditTemplate() {
  if (!ui::find_dialog(IDD_MAP_EDIT))
    ui::register_dialog(IDD_MAP_EDIT, MapEditTemplate());
  return IDD_MAP_EDIT;
}

}  // namespace

// Each row names its list, its edit button, the six controls that belong to the kind, and the
// addresses of this object's own name, set pointer and edited mark. Those addresses tie m_choice
// to this very object, and m_choice is declared after the members it points to.
DlgMapEdit::DlgMapEdit(CAcorelModule* module, ui::Hwnd parent)
    : Dialog(RegisterMapEditTemplate(), parent),
      m_pModule(module),
      m_choice(*this, module,
               {SetChoiceRow{IDC_ME_PLT_LIST,
                             IDC_EDIT_PLT_SET,
                             {IDC_ME_PLT_LABEL, IDC_ME_PLT_LIST, IDC_ME_PLT_FILE_LABEL,
                              IDC_ME_PLT_FILE, IDC_ME_PLT_BROWSE, IDC_EDIT_PLT_SET},
                             &PltSetName,
                             &PltSet,
                             &PltSetEdited},
                SetChoiceRow{IDC_ME_PDF_LIST,
                             IDC_EDIT_PDF_SET,
                             {IDC_ME_PDF_LABEL, IDC_ME_PDF_LIST, IDC_ME_PDF_FILE_LABEL,
                              IDC_ME_PDF_FILE, IDC_ME_PDF_BROWSE, IDC_EDIT_PDF_SET},
                             &PdfSetName,
                             &PdfSet,
                             &PdfSetEdited},
                SetChoiceRow{IDC_ME_DWF_LIST,
                             IDC_EDIT_DWF_SET,
                             {IDC_ME_DWF_LABEL, IDC_ME_DWF_LIST, IDC_ME_DWF_FILE_LABEL,
                              IDC_ME_DWF_FILE, IDC_ME_DWF_BROWSE, IDC_EDIT_DWF_SET},
                             &DwfSetName,
                             &DwfSet,
                             &DwfSetEdited}}) {}

// Can still be null when no module was passed and none is loaded, so callers test the result.
CAcorelModule* DlgMapEdit::Module() const {
  return m_pModule ? m_pModule : Acorel();
}

bool DlgMapEdit::on_init_dialog() {
  Dialog::on_init_dialog();
  SetOkCancelPictures(*this);
  SetButtonPicture(*this, IDC_ME_LOCATE, IDI_LOCATE_FRAME);
  // Stands in for the module's switches when there is no module; being static, it outlives the
  // call that receives it.
  static const CPlotCheckSettings kNone;
  // A kind's rows are its set and its file: three rows' height moves the kinds below up.
  m_choice.Show(Module() ? Module()->plotCheck : kNone, SetNames, 3);
  return true;
}

// Runs in both directions: members to controls on update_data(false), controls to members on
// update_data(true).
void DlgMapEdit::do_data_exchange(ui::DataExchange& dx) {
  ui::ddx_text(dx, IDC_ME_NAME, DrawName);
  ui::ddx_text(dx, IDC_ME_CODE, DrawCode);
  ui::ddx_text(dx, IDC_ME_PLT_FILE, PltFile);
  ui::ddx_text(dx, IDC_ME_PDF_FILE, PdfFile);
  ui::ddx_text(dx, IDC_ME_DWF_FILE, DwfFile);
  // A hidden kind's list is empty and keeps its name.
  m_choice.Exchange(dx.saving());
}

// The controls are read first, so the checks see what was just typed. A failed check returns
// without end_dialog, which leaves the window open for correction.
void DlgMapEdit::on_ok() {
  if (!update_data(true))
    return;
  if (DrawName.empty()) {
    ShowInfoMsg("请输入图纸名称！");
    return;
  }
  // The code is compulsory only when the module's plot check says so; without a module an empty
  // code is accepted.
  if (Module() && Module()->plotCheck.IsDrawCodeMust != 0 && DrawCode.empty()) {
    ShowInfoMsg("请输入图纸编号！");
    return;
  }
  end_dialog(ui::IDOK);
}

// `filter` holds description and pattern pairs parted by bars and closed by a double bar. `file`
// is one of this dialog's path members and also supplies the name the file window starts with.
void DlgMapEdit::ChooseFile(std::string* file, const char* filter) {
  ui::FileDialogRequest request;
  request.owner = hwnd();
  request.open = true;
  request.filter_text = filter;
  request.initial_name = *file;
  request.flags = ui::OFN_FILEMUSTEXIST | ui::OFN_HIDEREADONLY;
  const std::optional<std::vector<std::string>> chosen = ui::file_dialog(request);
  // Cancelling, or an empty result, leaves the member and the box as they were.
  if (!chosen || chosen->empty())
    return;
  *file = chosen->front();
  update_data(false);
}

// m_choice goes first because list changes and edit buttons are its business, and list notices are
// not BN_CLICKED, so the test below would turn them away. True means the command is used up.
bool DlgMapEdit::on_command(int id, int notice) {
  if (m_choice.OnCommand(id, notice))
    return true;
  if (notice != ui::BN_CLICKED)
    return false;
  switch (id) {
    case IDC_ME_PLT_BROWSE:
      ChooseFile(&PltFile, "PLT文件(*.plt)|*.plt||");
      return true;
    case IDC_ME_PDF_BROWSE:
      ChooseFile(&PdfFile, "PDF文件(*.pdf)|*.pdf||");
      return true;
    case IDC_ME_DWF_BROWSE:
      ChooseFile(&DwfFile, "DWF文件(*.dwf)|*.dwf||");
      return true;
    case IDC_ME_PICK_NAME:
    case IDC_ME_PICK_CODE:
    case IDC_ME_LOCATE:
      return true;  // hidden, no action
    default:
      return false;
  }
}
