/*
 * Runs the dialog that takes the two drawing paths, and the About box. Paths live both in the edit
 * boxes and in the two members: update_data(true) reads the boxes before OK checks them, and
 * update_data(false) writes the members back after browsing. OK ends the dialog only when no check
 * refuses.
 */
#include <vector>

#include "compare/plugin/diff_dialogs.h"
#include "compare/plugin/diff_toolbar.h"
#include "platform/ui/dialogs/data_exchange.h"
#include "platform/ui/users/message_box.h"
#include "platform/win/windows.h"

namespace ui = platform::ui;

namespace {

constexpr int kEditFile1 = 200;
constexpr int kEditFile2 = 201;
constexpr int kBrowseFile1 = 202;
constexpr int kBrowseFile2 = 203;
constexpr const char* kDwgFilter = "DWG文件 (*.dwg)|*.dwg||";
// The file-name buffer of the open dialog, in characters.
constexpr size_t kFileNameBufferChars = 2562;

}  // namespace

// The comma operator registers the templates before the base class receives the id that names one.
CCompareDlg::CCompareDlg() : ui::Dialog((RegisterDiffResources(), IDD_COMPARE_DIALOG)) {}

void CCompareDlg::do_data_exchange(ui::DataExchange& dx) {
  ui::ddx_text(dx, kEditFile1, m_strFile1);
  ui::ddx_text(dx, kEditFile2, m_strFile2);
}

bool CCompareDlg::on_command(int id, int notice) {
  (void)notice;
  if (id == kBrowseFile1)
    Browse(m_strFile1);
  else if (id == kBrowseFile2)
    Browse(m_strFile2);
  else
    return false;
  return true;
}

void CCompareDlg::Browse(std::string& path) {
  ui::FileDialogRequest request;
  request.open = true;
  request.filter_text = kDwgFilter;
  request.filters = ui::parse_filter_text(kDwgFilter);
  request.flags = ui::OFN_HIDEREADONLY;
  std::optional<std::vector<std::string>> chosen = ui::file_dialog(request);
  // With no choice, or a path of 2562 or more in size, the stored path stays as it was.
  if (chosen && !chosen->empty() && chosen->front().size() < kFileNameBufferChars)
    path = chosen->front();
  // Both stored paths go back into the boxes (text typed there and not taken is replaced).
  update_data(false);
}

void CCompareDlg::on_ok() {
  if (!update_data(true))
    return;
  auto refuse = [this](const char* text) { ui::app_message_box(text, ui::MB_OK, hwnd()); };
  // The first failing check decides the one message shown. Existence is tested for both files
  // before either extension, so an existing a.txt paired with a missing drawing 2 reports the
  // missing file.
  if (m_strFile1.empty() || m_strFile2.empty())
    return refuse("比较文件不能为空！");
  if (!FileExists(m_strFile1))
    return refuse("比较文件1不存在，请重新选择！");
  if (!FileExists(m_strFile2))
    return refuse("比较文件2不存在，请重新选择！");
  if (GetFileExtension(m_strFile1) != "dwg")
    return refuse("比较文件1不是DWG文件！");
  if (GetFileExtension(m_strFile2) != "dwg")
    return refuse("比较文件2不是DWG文件！");
  end_dialog(ui::IDOK);
}

CDlgAbout::CDlgAbout() : ui::Dialog((RegisterDiffResources(), IDD_ABOUT_DIALOG)) {}

bool CDlgAbout::on_init_dialog() {
  ui::Dialog::on_init_dialog();
  for (platform::win::Hwnd child : platform::win::get_children(hwnd())) {
    // The cast gives null for children of other kinds, which are skipped.
    auto* picture = dynamic_cast<ui::Static*>(ui::Window::from_handle(child));
    if (picture != nullptr && picture->id() == IDI_DIFF_ICON)
      picture->set_bitmap(ui::load_icon(IDI_DIFF_ICON));
  }
  return true;
}
