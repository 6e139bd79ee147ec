#include "control/frame/atelion_view.h"

#include "control/browser/control_engine.h"
#include "control/browser/web_client.h"
#include "control/frame/atelion_doc.h"
#include "control/module/frame_owner.h"
#include "platform/fs/regular_file.h"
#include "platform/text/format.h"
#include "platform/win/windows.h"

namespace control {

namespace win = platform::win;

namespace {

// What the view shows when the engine cannot start: Chromium's reason follows.
constexpr const char* kBrowserStartFailedFormat = "浏览器无法启动：%s";

}  // namespace

bool CAtelionDoc::OnOpenDocument(const std::string& path) {
  // Readable as a regular file; the open never waits on a FIFO named like a document.
  if (!platform::fs::UniqueFd(platform::fs::open_regular_file(path, O_RDONLY)).valid())
    return false;
  return CDFVDocument::OnOpenDocument(path);
}

CAtelionView::~CAtelionView() {
  // The browser's window goes with the view.
  if (m_browser)
    m_browser->close(true);
}

void CAtelionView::Navigate(const std::string& address) {
  m_strAddress = address;
  m_strShown = address;
  ++m_nNavigations;
  // The window's text shows the address, as the page's title would until it loads.
  set_text(address);
  invalidate();
  if (!m_pControl)
    return;
  // Made, or being made: the browser loads the address (once it exists).
  if (m_pClient) {
    m_pClient->LoadOrKeep(address);
    return;
  }
  m_hFrame = win::get_parent(hwnd());
  platform::web::Engine* engine =
      theEngine().Acquire(m_pControl, m_pControl->GetCacheFolder(), address);
  if (!engine) {
    // The page does not appear, and the view says why; a later address tries again.
    m_strShown = platform::text::format(kBrowserStartFailedFormat, theEngine().Failure().c_str());
    set_text(m_strShown);
    return;
  }
  m_pClient = theEngine().MakeClient(m_hFrame);
  platform::web::BrowserSettings settings;
  settings.parent = hwnd();
  settings.rect = client_rect();
  settings.url = address;
  settings.client = m_pClient;
  auto browser = engine->create_browser(settings);
  if (browser.ok())
    m_browser = std::move(browser).value();
}

std::shared_ptr<platform::web::Browser> CAtelionView::GetBrowser() const {
  if (!m_pClient || !m_pClient->GetBrowser())
    return nullptr;
  return m_browser;
}

void CAtelionView::OnSize(int width, int height) {
  // Also while the browser is being made: it was placed at the view's former size.
  if (m_browser)
    m_browser->set_bounds({0, 0, width, height});
}

bool CAtelionView::on_erase_background(platform::ui::Canvas&) {
  return true;  // answered as done: the page covers the view
}

void CAtelionView::on_paint(platform::ui::Canvas& canvas) {
  // Until the view has its browser, it shows the page's address on white.
  const platform::win::Rect bounds = client_rect();
  canvas.fill_rect(bounds, platform::ui::rgb(255, 255, 255));
  canvas.draw_text(m_strShown, {8, 8, bounds.right - 8, bounds.bottom - 8},
                   platform::ui::DT_NOPREFIX | platform::ui::DT_WORDBREAK);
}

bool CAtelionView::paint_covered(platform::ui::Canvas& canvas) {
  // Chromium draws the page in its own process: a picture of the view is the page's.
  std::shared_ptr<platform::web::Browser> browser = GetBrowser();
  if (!browser || browser->closed())
    return false;
  platform::Result<std::string> shot = browser->screenshot();
  if (!shot.ok())
    return false;
  platform::Result<platform::ui::Image> page = platform::ui::Image::from_png(shot.value());
  if (!page.ok())
    return false;
  canvas.draw_image(page.value(), client_rect());
  return true;
}

win::LResult CAtelionView::window_proc(win::Uint message, win::WParam wparam, win::LParam lparam) {
  if (message == win::WM_SIZE) {
    const win::LResult result = Window::window_proc(message, wparam, lparam);
    OnSize(static_cast<int>(lparam & 0xFFFF), static_cast<int>((lparam >> 16) & 0xFFFF));
    return result;
  }
  return Window::window_proc(message, wparam, lparam);
}

}  // namespace control
