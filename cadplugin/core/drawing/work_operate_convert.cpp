// The conversion question for a drawing of a newer release, and its dialog. The answer
// is kept while the plug-in is loaded: after "for all" the question is not asked again.
#include "cadplugin/core/base/module_state.h"
#include "cadplugin/core/dialogs/tool_windows.h"
#include "cadplugin/core/drawing/cad_application.h"
#include "cadplugin/core/drawing/cad_work_operate.h"
#include "cadplugin/core/drawing/drawing_versions.h"
#include "cadplugin/core/drawing/file_conv_dlg.h"
#include "platform/ui/dialogs/resources.h"

namespace ui = platform::ui;
namespace win = platform::win;

namespace {

constexpr int kConvertYes = 1;
constexpr int kConvertNo = -1;
constexpr int kConvertAllYes = 2;
constexpr int kConvertAllNo = -2;

// The last answer, while the plug-in is loaded.
int g_conversionAnswer = kConvertYes;

ui::DialogTemplate FileConvTemplate() {
  const ui::Uint child = win::WS_CHILD | win::WS_VISIBLE;
  ui::DialogTemplate dialog;
  dialog.caption = "Dialog";
  dialog.style = win::WS_POPUP | win::WS_CAPTION | ui::WS_SYSMENU | ui::DS_MODALFRAME;
  dialog.rect = ui::DluRect{0, 0, 300, 96};
  dialog.controls = {
      {"Static",
       "当前文件为高版本AutoCAD生成的DWG文件，打开之前需要进行版本转换，是否马上进行转换？\n\n"
       "提醒：执行版本转换可能导致某些专业软件自定义实体显示不正常。",
       0, child, ui::DluRect{10, 10, 280, 44}},
      {"Static", "", 0, child | ui::SS_ETCHEDHORZ, ui::DluRect{10, 60, 280, 1}},
      {"Button", "是(&Y)", ui::IDOK, child | ui::WS_TABSTOP | ui::BS_DEFPUSHBUTTON,
       ui::DluRect{10, 70, 64, 14}},
      {"Button", "否(&N)", ui::IDCANCEL, child | ui::WS_TABSTOP, ui::DluRect{80, 70, 64, 14}},
      {"Button", "以后全是(&A)", IDC_CONV_ALL_YES, child | ui::WS_TABSTOP,
       ui::DluRect{150, 70, 66, 14}},
      {"Button", "以后全不(&M)", IDC_CONV_ALL_NO, child | ui::WS_TABSTOP,
       ui::DluRect{222, 70, 68, 14}},
  };
  return dialog;
}

int RegisteredFileConvTemplate() {
  if (!ui::find_dialog(IDD_FILE_CONV))
    ui::register_dialog(IDD_FILE_CONV, FileConvTemplate());
  return IDD_FILE_CONV;
}

}  // namespace

CFileConvDlg::CFileConvDlg() : Dialog(RegisteredFileConvTemplate()) {}

void CFileConvDlg::on_ok() {
  m_nAnswer = kConvertYes;
  end_dialog(ui::IDOK);
}

void CFileConvDlg::on_cancel() {
  m_nAnswer = kConvertNo;
  end_dialog(ui::IDCANCEL);
}

bool CFileConvDlg::on_command(int id, int notice) {
  if (notice != ui::BN_CLICKED || (id != IDC_CONV_ALL_YES && id != IDC_CONV_ALL_NO))
    return false;
  m_nAnswer = id == IDC_CONV_ALL_YES ? kConvertAllYes : kConvertAllNo;
  end_dialog(ui::IDOK);
  return true;
}

int CCADWorkOperate::ConvertFiles(const std::string& path) {
  platform::cad::Host& host = module_.host;
  if (IsDwgVersionOpenable(path, GetAcadReleaseYear(host)))
    return 1;
  const CModuleResourceBracket resources(host);
  if (g_conversionAnswer == kConvertYes || g_conversionAnswer == kConvertNo) {
    CFileConvDlg dialog;
    (void)dialog.do_modal();  // the answer is m_nAnswer, set also by Esc and the close box
    g_conversionAnswer = dialog.m_nAnswer;
  }
  // No conversion is made here, so none is announced: the answer says what was chosen.
  return g_conversionAnswer;
}
