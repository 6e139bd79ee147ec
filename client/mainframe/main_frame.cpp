// CMainFrame: the window class, creation, the status bar and the message map.
#include "client/mainframe/main_frame.h"

#include <algorithm>
#include <mutex>

#include "client/app/atelion_app.h"
#include "client/app/monitor/monitored_file_service.h"
#include "client/app/page_request.h"
#include "client/handoff/cad_plugins.h"
#include "client/mainframe/about_dlg.h"
#include "client/mainframe/atelion_doc.h"
#include "client/mainframe/frames/file_frame.h"
#include "client/mainframe/installer_signature.h"
#include "client/mainframe/resources/mainframe_ids.h"
#include "client/mainframe/resources/mainframe_resources.h"
#include "platform/mutex.h"
#include "platform/text/format.h"
#include "platform/ui/dialogs/resources.h"
#include "platform/ui/paint/visual_manager.h"
#include "platform/ui/windows/window_icons.h"
#include "platform/win/messages.h"

namespace ui = platform::ui;
namespace win = platform::win;
using namespace mainframe;

namespace {

// The mutex covers the registration flag alone. The frame pointer below has no lock: OnCreate sets
// it and the destructor clears it, both on the main thread.
platform::Mutex g_classMutex;
bool g_bClassRegistered ATELION_GUARDED_BY(g_classMutex) = false;
CMainFrame* g_pMainFrame = nullptr;

}  // namespace

bool RegisterMainFrameClass() {
  platform::MutexLock lock(g_classMutex);
  if (g_bClassRegistered)
    return true;
  RegisterMainFrameResources();
  // A copy of the frame's default class with the program's icon.
  const ui::Image icon = ui::load_icon(IDR_MAINFRAME);
  // The flag is still false here, so a later call tries the whole registration again instead of
  // reporting a class that has no icon.
  if (icon.empty())
    return false;
  ui::set_class_icon(kMainFrameClassName, icon);
  g_bClassRegistered = true;
  return true;
}

bool IsMainFrameClassRegistered() {
  platform::MutexLock lock(g_classMutex);
  return g_bClassRegistered;
}

CMainFrame* GetMainFrame() {
  return g_pMainFrame;
}

CMainFrame::CMainFrame(CAtelionApp& app, CAtelionDoc& doc, CEarlyEngine* pEarlyEngine)
    : m_app(app), m_doc(doc), m_pEarlyEngine(pEarlyEngine) {
  m_strUpdatePublicKey = UpdatePublicKeyPem();
}

CMainFrame::~CMainFrame() {
  // Only the frame that OnCreate published takes these back; one whose creation failed must not
  // clear another's. The thumbnail source captures `this`, so leaving it set would let the
  // application call into a frame that is gone.
  if (g_pMainFrame == this) {
    g_pMainFrame = nullptr;
    m_app.m_dwgThumbnailSource = nullptr;
  }
  if (ui::look_observer() == this)
    ui::set_look_observer(nullptr);
  m_reminders.clear();
  // The window is destroyed in this body, while virtual calls still reach CMainFrame's own
  // window_proc; in the base destructor the WM_DESTROY steps would no longer run. They use m_view,
  // which is why the view is released last.
  if (hwnd() != win::kNoWindow && win::is_window(hwnd()))
    // A window that is gone already needs no destroying.
    (void)destroy();
  m_view.reset();
}

bool CMainFrame::PreCreateWindow(ui::FrameParams& params) {
  params.class_name = kDefaultFrameClassName;
  // A page instance leaves before the registration, so it keeps the default class and cannot fail
  // here for want of the icon.
  if (m_app.m_bPageInstance != 0)
    return true;
  if (!RegisterMainFrameClass())
    return false;
  params.class_name = kMainFrameClassName;
  return true;
}

platform::Result<void> CMainFrame::LoadFrame() {
  RegisterMainFrameResources();
  ui::FrameParams params;
  params.title = m_app.m_strAppName;
  if (!PreCreateWindow(params))
    return platform::Error{kErrorWindowNotCreated,
                           "the main window's class could not be registered"};
  auto made = create_frame(params);
  if (!made.ok())
    return made;
  // OnCreate's failure is noted by window_proc in this flag, so it is tested even when
  // create_frame reports success.
  if (m_bCreateFailed) {
    // A window that is gone already needs no destroying.
    (void)destroy();
    return platform::Error{kErrorWindowNotCreated, "the main window could not be created"};
  }
  // The callback hears later changes only, so the title the document already has is put on the
  // caption by the call that follows.
  m_doc.SetTitleChanged([this] { UpdateFrameTitle(); });
  UpdateFrameTitle();
  m_view = std::make_unique<CAtelionView>(m_app, m_doc, m_pEarlyEngine);
  m_view->OnEngineEnded([] { CloseBrowserFileFrames(); });
  win::Rect area = client_rect();
  area.bottom -= ui::kStatusBarHeightPx;
  auto view = m_view->Create(hwnd(), area);
  // A view that cannot be made does not fail the frame: the window stays, with m_view null. This
  // is why the methods that use the view test it first.
  if (!view.ok())
    m_view.reset();
  return platform::Success{};
}

// Runs inside WM_CREATE; any result but 0 makes window_proc refuse the window. The status bar is
// tested before the handlers, the application's window handle and g_pMainFrame are set, so a
// failed creation leaves none of them pointing at this frame.
int CMainFrame::OnCreate() {
  // No menu bar; the application's visual theme again.
  set_menu(ui::Menu());
  ui::visual_manager().set_skin(ui::visual_manager().skin());
  set_text(m_app.m_strAppName);
  if (status_bar(kStatusBarId).hwnd() == win::kNoWindow)
    return -1;
  AddStatusPanes();
  // Without the drawing tools, drawings go without thumbnails.
  (void)m_wndMorwick.Create("MorwickCtrl", hwnd(), {1, 1, 2, 2}, kMorwickId, false);
  set_command_handler(ID_LOGOUT, [this] { OnLogout(); });
  set_command_handler(ID_LOGIN_DONE, [this] { OnLoginDone(); });
  set_command_handler(ID_OPTIONS, [this] { OnOptions(); });
  set_command_handler(ID_UPDATE_APP, [this] { OnUpdateApp(); });
  set_command_handler(ID_APP_ABOUT, [this] { OnAppAbout(); });
  // `look` is captured by value, so each handler keeps its own number after the loop has moved on.
  for (int look : {ui::kLookColorful, ui::kLookDarkGray, ui::kLookWhite})
    set_command_handler(look, [look] { ui::select_look(look); });
  ui::set_look_observer(this);
  set_command_handler(ID_ONLINE_COUNT, [this] { OnOnlineCount(); });
  set_command_handler(ID_RESTORE, [this] { OnRestore(); });
  set_command_handler(ID_OPEN_ONLINE, [this] { OnOpenOnline(); });
  set_command_handler(ID_SYNC_PENDING, [this] { OnSyncPending(); });
  m_app.m_hMainWnd = hwnd();
  // Page requests are let in only once the command handlers and m_hMainWnd are in place;
  // BeginClose shuts the same door again.
  AcceptPageRequestsTo(hwnd());
  m_app.m_dwgThumbnailSource = [this](const std::string& strDwgPath, std::string& strBytes) {
    return GetDwgThumbnail(strDwgPath, strBytes);
  };
  g_pMainFrame = this;
  return 0;
}

void CMainFrame::AddStatusPanes() {
  ui::StatusBar& bar = status_bar(kStatusBarId);
  bar.add_picture_pane(kPanePicture, ui::load_bitmap(IDB_STATUS_PICTURE), ui::rgb(255, 0, 255));
  bar.add_animation_pane(kPaneSync, kSyncPaneLabel, kSyncPaneText,
                         ui::load_bitmap(IDB_SYNC_ANIMATION), kSyncFrameSizePx, ui::rgb(229, 20, 0),
                         kSyncAnimationPeriodMs, ID_SYNC_PENDING);
  if (m_app.m_bPageInstance == 0)
    bar.add_text_pane(kPaneUser, "", kNotLoggedInText);
  ui::StatusPane& options =
      bar.add_text_pane(kPaneOptions, kOptionsPaneText, kOptionsPaneText, ID_OPTIONS);
  options.picture = ui::load_icon(IDI_OPTIONS);
}

void CMainFrame::UpdateFrameTitle() {
  // The document may change its title when there is no window to show it. With a window, the title
  // "Parts" and the name "App" give "Parts - App", and an empty title gives "App" without the
  // dash.
  if (hwnd() == win::kNoWindow)
    return;
  const std::string& title = m_doc.GetTitle();
  set_text(title.empty() ? m_app.m_strAppName : title + " - " + m_app.m_strAppName);
}

void CMainFrame::PlaceView() {
  // WM_SIZE can arrive before LoadFrame has made the view, or after the view failed to be made;
  // there is nothing to place then.
  if (!m_view || m_view->hwnd() == win::kNoWindow)
    return;
  win::Rect area = client_rect();
  area.bottom -= ui::kStatusBarHeightPx;
  m_view->move(area);
  // The message carries zeros, not the new size: the view's real extent is the one move() has just
  // given it.
  m_view->send(win::WM_SIZE, 0, 0);
}

void CMainFrame::ApplyThemeColors(COLORREF clrTitle, COLORREF clrStatus, COLORREF clrText) {
  ui::visual_manager().set_custom_colours(
      ui::CustomColours{clrTitle, clrStatus, clrText, ui::darker(clrText, 10)});
  ui::visual_manager().redraw_all();
  invalidate();
}

void CMainFrame::SetUserPaneText(const std::string& strText) {
  if (!has_status_bar())
    return;
  status_bar().set_pane_text(kPaneUser, strText);
  status_bar().invalidate();
}

void CMainFrame::RunPageCallback(const char* script) {
  if (m_view)
    m_view->ExecuteJavaScript(script);
}

// Entered by a user's close, by OnBrowserFailed and again by the IDT_CLOSE_AGAIN timer. The
// document is asked only while m_bClosing is false, so a close that was put off is not asked about
// twice, and a refusal leaves everything as it was.
void CMainFrame::on_close() {
  if (!m_bClosing) {
    if (!m_doc.CanCloseFrame(hwnd(), !m_bCloseWithoutAsking))
      return;
    BeginClose();
  }
  // A modal loop below (a transfer's dialog, a box) runs on this thread: the close goes on
  // once it has ended, as the view's wait could otherwise wait for this very call.
  if (win::modal_loop_depth() > 0) {
    // The window stays alive and the timer brings the close back here. With two nested loops, each
    // tick returns at this point until both have ended and the depth is 0.
    win::set_timer(hwnd(), IDT_CLOSE_AGAIN, kCloseAgainPeriodMs);
    return;
  }
  // Stopped before the shutdown below, so that no further tick starts another close while this one
  // is under way.
  win::kill_timer(hwnd(), IDT_CLOSE_AGAIN);
  // The engine shuts down only after every browser has closed.
  if (m_view)
    m_view->ShutDownBrowser();
  // A window that is gone already needs no destroying.
  (void)destroy();
}

void CMainFrame::BeginClose() {
  // on_close and WM_DESTROY both come here, since a window can be destroyed without on_close, as
  // the destructor does. The second call finds the flag set and does nothing. The flag goes up
  // first, so that window_proc already drops requests while the rest of the close is carried out.
  if (m_bClosing)
    return;
  m_bClosing = true;
  RefusePageRequestsTo(hwnd());
  if (m_view)
    m_view->EndPageCalls();
}

void CMainFrame::OnBrowserFailed() {
  // The reason is copied while the view still exists; it is read through GetBrowserFailure after
  // the window is gone.
  if (m_view)
    m_strBrowserFailure =
        platform::text::format(kBrowserEndedFormat, m_view->GetEngineFailure().c_str());
  m_bCloseWithoutAsking = true;
  on_close();
}

win::LResult CMainFrame::window_proc(win::Uint message, win::WParam wparam, win::LParam lparam) {
  // The one door from the page's thread: whatever the code, a page's request puts the
  // fields of its own call into the application object before the message is handled.
  // A frame that closes takes none: the call that made it is refused.
  if (CarriesPageRequest(message)) {
    // Both conditions must hold: when DropPageRequest returns false, the message is handled in the
    // usual way even by a closing frame.
    if (m_bClosing && DropPageRequest(lparam))
      return 0;
    // The handlers below see the value TakePageRequest returns, not the one that was posted, so
    // this must come before the switch.
    lparam = TakePageRequest(m_app, lparam);
  }
  switch (message) {
    case win::WM_CREATE:
      if (OnCreate() != 0) {
        // Answering -1 makes Windows destroy the window; the flag is what tells LoadFrame why.
        m_bCreateFailed = true;
        return -1;
      }
      return 0;
    case win::WM_QUERYENDSESSION:
      // The close that follows asks nobody.
      m_bCloseWithoutAsking = true;
      // Done here as well as in WM_DESTROY, because Windows may end the process after this answer
      // without destroying the window.
      UnregisterCadPlugins();
      return 1;
    case WM_BROWSER_FAILED:
      OnBrowserFailed();
      return 0;
    case WM_SESSION_CHECKED:
      OnSessionChecked(static_cast<ESessionCheckAnswer>(wparam));
      return 0;
    case win::WM_DESTROY: {
      // The order matters: page calls are refused first, then the session check stops, so that
      // neither brings new work while the windows below are taken down.
      BeginClose();
      m_sessionCheck.Stop();
      // The secondary windows' browsers close before the engine ends.
      CloseFileFrames();
      UnregisterCadPlugins();
      // The reminders close first: windows owned by the frame would otherwise vanish
      // with it, unknown to their objects.
      m_reminders.clear();
      m_wndMorwick.DestroyWindow();
      // on_close has usually done this already; this call covers a window destroyed by another
      // route.
      if (m_view)
        m_view->ShutDownBrowser();
      // Compared before the base class handles the message, so the answer does not depend on what
      // hwnd() gives afterwards. A frame that is not the application's main window ends without
      // stopping the message loop.
      bool bMainWindow = m_app.m_hMainWnd == hwnd();
      win::LResult result = Frame::window_proc(message, wparam, lparam);
      if (bMainWindow) {
        m_app.m_hMainWnd = win::kNoWindow;
        win::post_quit_message(0);
      }
      return result;
    }
    case win::WM_SIZE: {
      win::LResult result = Frame::window_proc(message, wparam, lparam);
      PlaceView();
      return result;
    }
    case win::WM_TIMER:
      // Returns at once, since on_close may have destroyed the window. The other two timers go on
      // to the base class after their work.
      if (wparam == IDT_CLOSE_AGAIN) {
        on_close();
        return 0;
      }
      if (wparam == IDT_SESSION_CHECK && !m_app.Session().m_strLoginName.empty() &&
          !m_app.Session().m_strSessionKey.empty())
        CheckSession();
      // The id is tested first, so the archive is written again only on its own timer's tick, and
      // the first success ends that timer.
      if (wparam == IDT_ARCHIVE_RETRY && m_app.m_MonitoredFiles.RetryMonitoredFileArchive())
        win::kill_timer(hwnd(), IDT_ARCHIVE_RETRY);
      return Frame::window_proc(message, wparam, lparam);
    case win::WM_COPYDATA:
      // The structure belongs to the sender and is valid only during this message, so OnCopyData
      // has to copy what it keeps.
      if (lparam != 0)
        OnCopyData(*reinterpret_cast<const win::CopyDataStruct*>(lparam));
      return 1;
    case WM_CLIENT_COMMAND:
      return OnClientCommand(wparam, lparam);
    case kMainThreadCallMessage:
      // Its request was its work.
      return 0;
    case WM_PLUGIN_NOTIFY:
      return OnPluginNotify(wparam);
    case kMonitorFileChangedMessage:
      return OnMonitorFileChanged();
    case kMonitorArchiveBehindMessage:
      return OnMonitorArchiveBehind();
    case WM_OPEN_POPUP_FRAME:
      return OnOpenPopupFrame();
    case WM_QUERY_LOGGED_IN:
      return m_app.m_bLoggedIn;
    case WM_REGISTER_WINDOW: {
      auto window = static_cast<win::Hwnd>(lparam);
      auto found = std::find(m_registered.begin(), m_registered.end(), window);
      // The list behaves as a set: adding a window twice keeps one entry, and removing an unknown
      // one changes nothing.
      if (wparam == kRegisterWindowAdd && found == m_registered.end())
        m_registered.push_back(window);
      else if (wparam == kRegisterWindowRemove && found != m_registered.end())
        m_registered.erase(found);
      return 0;
    }
    default:
      return Frame::window_proc(message, wparam, lparam);
  }
}
