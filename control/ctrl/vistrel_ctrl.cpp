/*
 * Joins the host to the viewer's windows: the host calls in through the dispatch table, window
 * messages build, resize and tear down the frame held by m_wndDFV, and events go back through
 * m_events. WM_CREATE runs CreateFrame and then ApplyStartState, using whatever address and stored
 * texts have arrived by then. Calls that need the frame look it up through m_wndDFV each time and
 * answer with a code when there is none. Closing destroys the windows first and only then releases
 * the shared engine.
 */
#include "control/ctrl/vistrel_ctrl.h"

#include <cstdlib>

#include "control/browser/control_engine.h"
#include "control/ctrl/dlg_about.h"
#include "control/frame/atelion_view.h"
#include "control/frame/dfv_doc_template.h"
#include "control/frame/main_frame.h"
#include "control/module/vistrel_app.h"
#include "control/module/vistrel_ids.h"
#include "control/module/vistrel_module_usage.h"
#include "control/module/vistrel_type_library.h"
#include "platform/ui/dialogs/resources.h"
#include "platform/ui/frames/kit_managers.h"
#include "platform/ui/windows/window.h"

namespace control {
namespace {

namespace com = platform::com;
namespace ui = platform::ui;
namespace win = platform::win;

// The host's own in-place activation may still run when the window is made.
bool g_activating = false;

// Decimal with leading digits, as the framework's text-to-number conversion reads.
long LeadingNumber(const std::string& text) {
  // Text without leading digits gives 0 and trailing text is ignored: "2abc" reads as 2, "abc" as
  // 0. Callers check the range themselves.
  return std::strtol(text.c_str(), nullptr, 10);
}

com::DispatchMember Method(const char* name, int id, std::vector<com::VarType> params,
                           com::DispatchMember::Method method) {
  return com::DispatchMember::make_method(name, id, std::move(params), std::move(method));
}

}  // namespace

CVistrelCtrl::CVistrelCtrl()
    : com::ControlBase(ModuleUsage()),
      m_strCacheFolder(theApp().cache_folder()),
      m_events(DIID_VistrelX64Events),
      m_table(MakeDispatchTable()) {
  SetupUiKit();
}

CVistrelCtrl::~CVistrelCtrl() {
  // Another control may have become the current one since; its registration must stay.
  if (theApp().current_control() == this)
    theApp().set_current_control(nullptr);
}

// Each entry's lambda captures this object, so the table must not outlive the control. The
// declared parameter types describe what the lambda reads by index: change the list and the a[0],
// a[1] reads together.
com::DispatchTable CVistrelCtrl::MakeDispatchTable() {
  using com::VarType;
  using Args = std::span<const com::Variant>;
  using Answer = platform::Result<com::Variant>;
  return com::DispatchTable({
      com::stock_text_member(*this),
      Method("AboutBox", com::kDispIdAboutBox, {},
             [this](Args) -> Answer {
               AboutBox();
               return com::Variant();
             }),
      Method("InitViewer", dispidInitViewer, {VarType::kBstr, VarType::kI4},
             [this](Args a) -> Answer {
               return com::Variant::i4(InitViewer(a[0].as_bstr(), a[1].as_i4()));
             }),
      Method("SetToolBar", dispidSetToolBar, {VarType::kI4},
             [this](Args a) -> Answer { return com::Variant::i4(SetToolBar(a[0].as_i4())); }),
      Method("SetSkin", dispidSetSkin, {VarType::kI4},
             [this](Args a) -> Answer { return com::Variant::i4(SetSkin(a[0].as_i4())); }),
      Method("OpenFile", dispidOpenFile, {VarType::kBstr},
             [this](Args a) -> Answer { return com::Variant::i4(OpenFile(a[0].as_bstr())); }),
      // The page's property: the skin number; a put applies it to a frame that exists and
      // is kept for the next save.
      com::DispatchMember::make_property(
          "Skin", dispidSkin, VarType::kI4,
          [this]() -> Answer { return com::Variant::i4(m_nSkin); },
          [this](const com::Variant& value) -> platform::Result<void> {
            const int skin = value.as_i4();
            // The number serves the frame and the text serves the next save, so both change
            // together. A put of 5 changes neither, yet still answers success and applies the
            // previous skin to an existing frame again.
            if (skin >= 0 && skin <= 2) {
              m_nSkin = skin;
              m_strSkin = std::to_string(skin);
            }
            if (CDFVDocTemplate* doc_template = m_wndDFV.GetTemplate()) {
              if (CMainFrame* frame = doc_template->GetFrame())
                frame->ApplySkin(m_nSkin);
            }
            return platform::Success{};
          }),
  });
}

void CVistrelCtrl::SetupUiKit() {
  constexpr int kHeightPx = 14;
  ui::set_shared_fonts(
      {ui::Font{"Tahoma", kHeightPx, 100, false}, ui::Font{"Tahoma", kHeightPx, 700, false}});
  // A host's own workspace and managers stay.
  if (ui::create_workspace({theApp().registry_key(), "Setting"})) {
    ui::create_context_menu_manager();
    ui::create_tooltip_manager();
    if (ui::TooltipManager* tooltips = ui::tooltip_manager())
      tooltips->set_params({.visual_manager_theme = true});
  }
}

com::TypeLibCache* CVistrelCtrl::get_type_lib_cache() {
  // One per module, as the framework keeps it in the module's state.
  static com::TypeLibCache cache;
  return &cache;
}

platform::Result<const com::TypeLibrary*> CVistrelCtrl::get_type_lib(uint32_t locale) {
  return com::load_registered_type_library(VistrelTypeLibrary(), locale);
}

std::vector<com::Guid> CVistrelCtrl::pages() {
  return {CLSID_VistrelPropPage};
}

std::string CVistrelCtrl::properties_caption() const {
  return "VistrelX64 Control 属性";
}

com::EventSource* CVistrelCtrl::event_source(const com::Guid& iid) {
  return iid == DIID_VistrelX64Events ? &m_events : nullptr;
}

// Turns the stored text into m_nSkin when it is in 0 to 2: "2" selects 2, while "7" or an empty
// text leaves the number as it was.
void CVistrelCtrl::TakeSkinText() {
  if (m_strSkin.empty())
    return;
  const long skin = LeadingNumber(m_strSkin);
  if (skin >= 0 && skin <= 2)
    m_nSkin = static_cast<int>(skin);
}

void CVistrelCtrl::do_prop_exchange(com::PropExchange& px) {
  uint32_t version = kPropVersion;
  px.exchange_version(&version, kPropVersion);
  // With another version nothing more is exchanged: both texts, the skin number and the pending
  // flag keep their values.
  if (version != kPropVersion)
    return;
  px.exchange_string("ToolbarState", m_strToolbarState, "");
  px.exchange_string("Skin", m_strSkin, "0");
  if (px.loading()) {
    // Only a load marks the toolbar state as pending; a save passes through the same exchange and
    // must not cause it to be applied again.
    m_bToolbarStatePending = true;
    TakeSkinText();
  }
}

void CVistrelCtrl::on_set_client_site(com::ClientSite* site) {
  // Placed in a browser's page: the window is made at once, on the desktop.
  platform::Result<void*> provider = site->query_interface(com::ServiceProvider::kIid);
  if (!provider.ok())
    return;
  auto services = com::ComPtr<com::ServiceProvider>::adopt(
      static_cast<com::ServiceProvider*>(provider.value()));
  platform::Result<void*> browser =
      services->query_service(com::kSidTopLevelBrowser, com::kIidWebBrowserApp);
  if (!browser.ok())
    return;
  // The browser object only proves that the site is in a browser. Adopting it and resetting at
  // once gives back the reference the query returned.
  com::ComPtr<com::Unknown>::adopt(static_cast<com::Unknown*>(browser.value())).reset();
  com::InPlacePlacement desktop;
  desktop.style = win::WS_POPUP;  // on the desktop: a top-level window
  create_window(desktop);
}

win::LResult CVistrelCtrl::on_message(win::Uint message, win::WParam wparam, win::LParam lparam) {
  switch (message) {
    case win::WM_CREATE:
      // Default handling comes first for creation and sizing, so the base class has done its part
      // before the frame is built or moved. WM_DESTROY is the other way round: OnDestroy needs the
      // windows while they still exist.
      default_message(message, wparam, lparam);
      return OnCreate();
    case win::WM_SIZE:
      default_message(message, wparam, lparam);
      OnSize();
      return 0;
    case win::WM_DESTROY:
      OnDestroy();
      return default_message(message, wparam, lparam);
    case win::WM_COMMAND:
      // The command id is the low 16 bits of wparam; the high bits are masked off so that they
      // cannot spoil the comparison.
      if ((wparam & 0xFFFF) == ID_APPLY_START_STATE) {
        ApplyStartState();
        return 0;
      }
      break;
    default:
      break;
  }
  return default_message(message, wparam, lparam);
}

void CVistrelCtrl::on_draw(ui::Canvas& canvas, const win::Rect& bounds) {
  canvas.fill_rect(bounds, ui::rgb(255, 255, 255));
  canvas.draw_text(ui::load_string(IDS_VISTREL), {10, 10, bounds.right, bounds.bottom}, 0);
}

bool CVistrelCtrl::OnActivateInPlace() {
  if (g_activating)
    return true;
  g_activating = true;
  // The framework's activation has nothing more to do here: the window exists.
  g_activating = false;
  return true;
}

int CVistrelCtrl::OnCreate() {
  OnActivateInPlace();
  // The frame must come before the start state, since SetToolBar does nothing without one.
  CreateFrame();
  ApplyStartState();
  return 0;
}

// Answers -1 while the control has no window and 1 otherwise, including when the frame was made
// earlier.
int CVistrelCtrl::CreateFrame() {
  if (window() == win::kNoWindow)
    return -1;
  if (m_bFrameCreated)
    return 1;
  // Set before Create, so a call that comes back in while the frame is being made returns at once
  // instead of making a second one.
  m_bFrameCreated = true;
  // Anything that runs inside Create already finds this control as the current one.
  theApp().set_current_control(this);
  m_wndDFV.SetAddress(m_strCurrentAddress);
  m_wndDFV.Create(this);
  theApp().set_current_control(this);  // now with its frame window
  if (CDFVDocTemplate* doc_template = m_wndDFV.GetTemplate()) {
    if (CAtelionView* view = doc_template->GetFirstView())
      ui::set_focus(view->hwnd());
  }
  return 1;
}

// Runs at WM_CREATE and again for each ID_APPLY_START_STATE command. The toolbar text is used once
// per load, but OnInit is fired on every run, even with nothing pending.
void CVistrelCtrl::ApplyStartState() {
  if (m_bToolbarStatePending && !m_strToolbarState.empty())
    SetToolBar(LeadingNumber(m_strToolbarState));
  // Applied once; the text stays for the next save.
  m_bToolbarStatePending = false;
  m_events.fire(eventidOnInit);
}

win::Hwnd CVistrelCtrl::GetFrameWindow() {
  CDFVDocTemplate* doc_template = m_wndDFV.Exists() ? m_wndDFV.GetTemplate() : nullptr;
  CMainFrame* frame = doc_template ? doc_template->GetFrame() : nullptr;
  return frame ? frame->hwnd() : win::kNoWindow;
}

// Prefers the parent and falls back to the owner, as a top-level window may have only the latter.
// The answer is also kept in m_hHostWindow, which becomes kNoWindow when the control has no
// window.
win::Hwnd CVistrelCtrl::GetHostWindow() {
  const win::Hwnd self = window();
  win::Hwnd host = win::kNoWindow;
  if (self != win::kNoWindow) {
    std::optional<win::WindowInfo> info = win::get_window_info(self);
    if (info)
      host = info->parent != win::kNoWindow ? info->parent : info->owner;
  }
  m_hHostWindow = host;
  return host;
}

// Only records the address, for CreateFrame to hand on if the window is made later; it navigates
// no existing view, which is OpenFile's work. The second argument is ignored and the answer is 0
// in every case.
long CVistrelCtrl::InitViewer(const std::string& docFile, long) {
  m_strCurrentAddress = docFile;
  m_wndDFV.SetAddress(docFile);
  return 0;
}

// The answer tells whether a frame exists, 1 or 0, whatever number was passed.
long CVistrelCtrl::SetToolBar(long) {
  CDFVDocTemplate* doc_template = m_wndDFV.Exists() ? m_wndDFV.GetTemplate() : nullptr;
  CMainFrame* frame = doc_template ? doc_template->GetFrame() : nullptr;
  if (!frame)
    return 0;
  // No tool bar in the frame: the layout and redraw change nothing visible.
  frame->invalidate();
  return 1;
}

// Unlike a put of the Skin property, this makes no range check of its own and does not write
// m_nSkin or m_strSkin; the frame's answer is returned.
long CVistrelCtrl::SetSkin(long skin) {
  CDFVDocTemplate* doc_template = m_wndDFV.Exists() ? m_wndDFV.GetTemplate() : nullptr;
  CMainFrame* frame = doc_template ? doc_template->GetFrame() : nullptr;
  if (!frame)
    return 0;
  return frame->ApplySkin(static_cast<int>(skin));
}

// Answers 1 when a document was opened, 0 when opening gave none or the name is empty, and -2 when
// there is no document template yet. An empty name only puts the initial skin back on an existing
// frame and keeps the current address.
long CVistrelCtrl::OpenFile(const std::string& fileName) {
  CDFVDocTemplate* doc_template = m_wndDFV.Exists() ? m_wndDFV.GetTemplate() : nullptr;
  if (fileName.empty()) {
    if (doc_template && doc_template->GetFrame())
      doc_template->GetFrame()->ApplyInitialSkin();
    return 0;
  }
  // Stored before the template check, so that after a -2 the address is still there for a frame
  // made later.
  m_strCurrentAddress = fileName;
  m_wndDFV.SetAddress(fileName);
  if (!doc_template)
    return -2;
  theApp().set_current_control(this);
  m_wndDFV.SetOwnerControl(this);
  CAtelionDoc* document = doc_template->OpenDocumentFile(std::nullopt, true);
  // The view is sent to the address whether or not a document came back; the return value alone
  // reports that.
  if (CAtelionView* view = doc_template->GetFirstView())
    view->Navigate(fileName);
  const win::Rect client = control_window()->client_rect();
  m_wndDFV.PlaceFrame(client.width(), client.height());
  return document ? 1 : 0;
}

void CVistrelCtrl::AboutBox() {
  CDlgAbout about(window());
  about.do_modal();
}

// A size message can arrive before the frame exists, as during creation, and is then ignored.
void CVistrelCtrl::OnSize() {
  if (!m_wndDFV.Exists() || !control_window())
    return;
  const win::Rect client = control_window()->client_rect();
  m_wndDFV.move(client);
}

void CVistrelCtrl::ToggleFullWindow() {
  if (!m_wndDFV.Exists())
    return;
  if (m_bFullWindow) {
    RestoreFromFullWindow();
    return;
  }
  const win::Hwnd self = window();
  // Taken before anything moves, because this is the rectangle that RestoreFromFullWindow works
  // from.
  m_rcSaved = win::client_to_screen(win::get_parent(self), win::get_window_rect(self));
  (void)win::set_parent(m_wndDFV.hwnd(), win::kNoWindow).ok();  // both windows are ours
  const win::Rect screen = win::screen_rect();
  // Resizing the control can bring OnSize, which moves m_wndDFV to the client area, so the topmost
  // placement over the screen comes after it.
  control_window()->move(screen);
  win::set_window_pos(m_wndDFV.hwnd(), win::HWND_TOPMOST, screen,
                      win::SWP_FRAMECHANGED | win::SWP_DEFERERASE);
  m_wndDFV.PlaceFrame(screen.width(), screen.height());
  m_bFullWindow = true;
  ui::set_focus(m_wndDFV.hwnd());
}

void CVistrelCtrl::RestoreFromFullWindow() {
  if (!m_wndDFV.Exists() || !m_bFullWindow)
    return;
  const win::Hwnd self = window();
  (void)win::set_parent(m_wndDFV.hwnd(), self).ok();  // both windows are ours
  const win::Rect saved = win::screen_to_client(self, m_rcSaved);
  control_window()->move(
      {saved.left, saved.top, saved.left + m_rcSaved.width(), saved.top + m_rcSaved.height()});
  // Only the topmost state is dropped here; the two flags make the empty rectangle count for
  // nothing.
  win::set_window_pos(m_wndDFV.hwnd(), win::HWND_NOTOPMOST, {}, win::SWP_NOMOVE | win::SWP_NOSIZE);
  m_bFullWindow = false;
  control_window()->invalidate();
}

void CVistrelCtrl::OnDestroy() {
  // Full-window mode has to end while m_wndDFV still exists, since RestoreFromFullWindow does
  // nothing without it.
  RestoreFromFullWindow();
  m_wndDFV.DestroyInner();
  // Lets a window created later build its frame again; otherwise CreateFrame would return early.
  m_bFrameCreated = false;
  if (theApp().current_control() == this)
    theApp().set_current_control(this);  // the frame window is gone
}

void CVistrelCtrl::on_close(com::SaveOption) {
  // Destroying the window runs OnDestroy, which may register this control as current once more, so
  // the registration is cleared afterwards.
  destroy_window();
  if (theApp().current_control() == this)
    theApp().set_current_control(nullptr);
  // The windows are gone: the engine is shut down unless another control still uses it.
  theEngine().Release(this);
  // Sinks are dropped last, so an event fired during the teardown above can still reach the host.
  m_events.clear();
}

}  // namespace control
