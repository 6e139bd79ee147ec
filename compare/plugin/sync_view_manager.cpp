/*
 * Keeps a group of open drawings showing the same part of the world. SetDocuments records the
 * group and arranges the windows; from then on PropagateView reads the current drawing's visible
 * corners and sends the others a ZOOM command with them. It is reached from mouse input with a
 * view's handle, and from OnZoomEnded after a ZOOM the user typed. m_nSkipZooms counts the ZOOMs
 * sent from here, so that their ends aren't propagated back. Fewer than two recorded names means
 * nothing is synchronised.
 */
#include "compare/plugin/sync_view_manager.h"

#include <optional>

#include "compare/plugin/compare_documents.h"
#include "platform/cad/host/automation.h"
#include "platform/cad/host/documents.h"
#include "platform/cad/host/host_api.h"
#include "platform/text/format.h"
#include "platform/ui/users/message_box.h"
#include "platform/ui/windows/wait_cursor.h"
#include "platform/win/messages.h"
#include "platform/win/windows.h"

namespace cad = platform::cad;
namespace automation = platform::cad::automation;
namespace win = platform::win;

namespace {

void ShowAutomationError(cad::Host& host, const platform::Error& error) {
  platform::ui::app_message_box(error.message, platform::ui::MB_OK, host.main_window());
}

bool SameCorner(const cad::Point2d& a, const cad::Point2d& b) {
  return a.is_equal_to(b, cad::kGlobalTolerance);
}

}  // namespace

// Forgets the group only; the enabled flag, last corners and skip counter keep their values.
void CSyncViewManager::Clear() {
  m_docWindows.clear();
  m_docNames.clear();
}

bool CSyncViewManager::SetDocuments(const std::vector<std::string>& paths, bool enable) {
  Clear();
  m_bEnabled = enable ? 1 : 0;
  if (paths.size() < 2)
    return false;
  platform::ui::WaitCursor wait;
  const std::shared_ptr<automation::Application> app = m_host.application();
  app->set_visible(true);
  const std::shared_ptr<automation::Documents> documents = app->documents();
  // Every document with its full name and window; an automation error stops the walk.
  struct Open {
    std::string name;
    std::uint32_t window = 0;
  };
  std::vector<Open> open;
  std::optional<platform::Error> failure;
  for (std::int32_t i = 0; i < documents->count(); ++i) {
    platform::Result<std::shared_ptr<automation::Document>> document = documents->item(i);
    if (!document.ok()) {
      failure = document.error();
      break;
    }
    platform::Result<std::string> name = document.value()->full_name();
    platform::Result<std::uint32_t> window = document.value()->hwnd();
    if (!name.ok() || !window.ok()) {
      failure = !name.ok() ? name.error() : window.error();
      break;
    }
    open.push_back({name.value(), window.value()});
    for (const std::string& path : paths) {
      if (EqualNoCase(name.value(), path)) {
        // Name and window are added together, so both lists stay parallel. One open file given as
        // both paths is added twice and so meets the minimum of two.
        m_docNames.push_back(path);
        m_docWindows.push_back(window.value());
      }
    }
  }
  if (failure) {
    ShowAutomationError(m_host, *failure);
  } else {
    if (m_docNames.size() < 2) {
      Clear();
      return false;
    }
    for (const Open& document : open) {
      bool listed = false;
      for (const std::string& path : paths)
        listed = listed || EqualNoCase(document.name, path);
      // Minimising the unlisted windows first leaves just the listed ones for the vertical tiling
      // below.
      win::show_window(document.window, listed ? win::SW_SHOWMAXIMIZED : win::SW_SHOWMINIMIZED);
    }
  }
  win::send_message(m_host.main_window(), win::WM_COMMAND, kIdWindowTileVert,
                    static_cast<win::LParam>(m_host.main_window()));
  return true;
}

bool CSyncViewManager::IsSyncedView(std::uint32_t wnd) const {
  if (m_docNames.size() < 2)
    return false;
  // The recorded handles are document windows, while the caller passes the view inside one, hence
  // the parent.
  const std::uint32_t parent = win::get_parent(wnd);
  for (std::uint32_t window : m_docWindows) {
    if (window == parent)
      return true;
  }
  return false;
}

// A wnd of 0 stands for whichever view is current; any other handle must be the current drawing's
// view, or nothing is sent.
void CSyncViewManager::PropagateView(std::uint32_t wnd) {
  cad::Document* current = m_host.documents().current();
  if (!m_bEnabled || current == nullptr || current->view_window() == 0 || m_docNames.size() < 2)
    return;
  if (wnd != 0 && wnd != current->view_window())
    return;
  // Set before the corner test, so an unmoved view also counts as dealt with and OnZoomEnded won't
  // propagate it again.
  m_bPropagated = 1;
  const win::Rect client = current->view_client();
  const cad::Point3d p1 = m_host.pixel_to_world(0, 0);
  const cad::Point3d p2 =
      m_host.pixel_to_world(client.right - client.left, client.bottom - client.top);
  const cad::Point2d corner1{p1.x, p1.y};
  const cad::Point2d corner2{p2.x, p2.y};
  // A plain click moves nothing, so both corners match the last ones sent and no ZOOM goes out.
  if (SameCorner(corner1, m_lastCorner1) && SameCorner(corner2, m_lastCorner2))
    return;
  m_lastCorner1 = corner1;
  m_lastCorner2 = corner2;
  // The leading \x03 cancels a command still running in the target. Corners are rounded to two
  // decimals: 0,297.126 and 420.5,0 become 0.00,297.13 and 420.50,0.00.
  const std::string zoom =
      platform::text::format("\x03ZOOM\nW\n%.2f,%.2f\n%.2f,%.2f\n", p1.x, p1.y, p2.x, p2.y);
  for (const auto& document : m_host.documents().documents()) {
    if (document.get() == current)
      continue;
    for (const std::string& name : m_docNames) {
      if (EqualNoCase(document->file_name().string(), name)) {
        // Raised before sending, once per command, so the count is right even if the ZOOM ends at
        // once. With one other drawing it goes from 0 to 1, and that ZOOM's end brings it back to
        // 0.
        ++m_nSkipZooms;
        m_host.send_string_to_execute(document.get(), zoom, false, true, false);
      }
    }
  }
}

// More than a query: a match also sets m_bZoomPending, which is what OnZoomStarted calls it for.
bool CSyncViewManager::IsActiveDocumentSynced() {
  if (m_docNames.size() < 2)
    return false;
  const std::shared_ptr<automation::Application> app = m_host.application();
  app->set_visible(true);
  platform::Result<std::shared_ptr<automation::Document>> active = app->active_document();
  if (!active.ok()) {
    ShowAutomationError(m_host, active.error());
    return false;
  }
  platform::Result<std::string> name = active.value()->full_name();
  if (!name.ok()) {
    ShowAutomationError(m_host, name.error());
    return false;
  }
  for (const std::string& synced : m_docNames) {
    if (EqualNoCase(name.value(), synced)) {
      m_bZoomPending = 1;
      return true;
    }
  }
  return false;
}

void CSyncViewManager::OnZoomStarted() {
  // Cleared at the start so that OnZoomEnded can tell whether a mouse release propagated the view
  // during this command.
  m_bPropagated = 0;
  if (m_bEnabled && m_nSkipZooms <= 0)
    IsActiveDocumentSynced();
}

void CSyncViewManager::OnZoomEnded() {
  if (!m_bEnabled)
    return;
  if (m_nSkipZooms > 0) {
    --m_nSkipZooms;
    return;
  }
  if (m_bZoomPending && !m_bPropagated) {
    PropagateView(0);
    // PropagateView has just set the flag; clearing it keeps this propagation from being taken for
    // a mouse one later.
    m_bPropagated = 0;
  }
  m_bZoomPending = 0;
}
