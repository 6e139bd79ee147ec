// CMainFrame: the requests for secondary windows (page windows, pop-ups, the design window
// and the drawing viewers), the About box, the drawing tools' thumbnails and the hook
// before a change of the kit's look.
#include <filesystem>
#include <system_error>

#include "client/app/atelion_app.h"
#include "client/mainframe/about_dlg.h"
#include "client/mainframe/main_frame.h"
#include "client/mainframe/resources/mainframe_ids.h"
#include "platform/fs/folders.h"
#include "platform/fs/temp_name.h"
#include "platform/fs/whole_file.h"
#include "platform/ui/paint/look_colours.h"

namespace win = platform::win;

namespace {

// The kit's accent scheme the main frame takes at every change of look: the grey of its
// own default colours.
constexpr int kMainFrameAccentScheme = 8;

}  // namespace
using namespace mainframe;

bool CMainFrame::RunFrameCommand(win::WParam code, win::LParam lparam) {
  switch (code) {
    case CLCMD_OPEN_DESIGN:
      m_app.OpenDesignWindow(lparam == kDesignTitleFromRequest ? m_app.m_strRequestTitle
                                                               : std::string(kDesignFrameTitle));
      return true;
    case CLCMD_OPEN_IE:
      m_app.OpenIEWindow();
      return true;
    case CLCMD_OPEN_DWG_VIEWER:
      m_app.OpenDwgViewerWindow();
      return true;
    case CLCMD_MARK_DWG_VIEWER:
      m_app.OpenMarkupViewerWindow();
      return true;
    default:
      return false;
  }
}

win::LResult CMainFrame::OnOpenPopupFrame() {
  // The view's address, for the sender on this thread (a page window's pop-up).
  return reinterpret_cast<win::LResult>(
      m_app.OpenPageFrame(m_app.m_strRequestUrl, m_app.m_strRequestTitle));
}

void CMainFrame::OnAppAbout() {
  CAboutDlg dlg(m_app, hwnd());
  (void)dlg.do_modal();  // the box only shows: its answer changes nothing
}

int CMainFrame::GetDwgThumbnail(const std::string& strDwgPath, std::string& strBytes) {
  auto picture = platform::fs::make_temp_file(platform::fs::temp_folder(), "DCM");
  if (!picture.ok())
    return 0;
  const std::string path = picture.value().string();
  platform::Result<int> answer = m_wndMorwick.Call(
      2, {platform::com::Variant::bstr(strDwgPath), platform::com::Variant::bstr(path)});
  int result = answer.ok() ? answer.value() : 0;
  if (result == 1) {
    auto bytes = platform::fs::read_whole_file(picture.value());
    if (bytes.ok())
      strBytes = std::move(bytes).value();
    else
      result = 0;
  }
  std::error_code ignored;
  std::filesystem::remove(picture.value(), ignored);
  return result;
}

void CMainFrame::on_before_look_change(int) {
  m_app.OnBeforeThemeChange(hwnd());
}

void CAtelionApp::OnBeforeThemeChange(win::Hwnd hWindow) {
  CMainFrame* frame = GetMainFrame();
  if (!frame || frame->hwnd() != hWindow || hWindow == win::kNoWindow)
    return;
  platform::ui::set_look_tint(std::nullopt);
  (void)platform::ui::set_accent_scheme(kMainFrameAccentScheme);  // in range: never false
  if (m_bThemeColorsSet)
    frame->ApplyThemeColors(m_clrTitle, m_clrStatus, m_clrText);
}
