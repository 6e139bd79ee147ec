// The control as its hosts see it: made by class id from the registered module, in a
// host window, called through its dispatch interface.
#include <gtest/gtest.h>

#include <cstdlib>

#include "common/handoff/codes.h"
#include "common/vistrelx/vistrel_class.h"
#include "control/module/vistrel_ids.h"
#include "platform/com/hosting.h"
#include "platform/com/property_bag.h"
#include "platform/com/runtime.h"
#include "platform/com/test_sink.h"
#include "platform/com/type_library.h"
#include "platform/registry/registry.h"
#include "platform/registry/views.h"
#include "platform/ui/dialogs/controls_list.h"
#include "platform/ui/dialogs/input.h"
#include "platform/ui/frames/frame.h"
#include "platform/ui/paint/visual_manager.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/ui/windows/render.h"
#include "platform/win/messages.h"
#include "platform/win/test_desktop.h"

namespace control {
namespace {

namespace com = platform::com;
namespace ui = platform::ui;
namespace win = platform::win;

// A site's services as a web browser offers them to a control placed in its page.
class BrowserServices final : public com::ServiceProvider {
 public:
  // The constructor is private, so an instance starts on the heap, already held by a ComPtr.
  static com::ComPtr<BrowserServices> create() {
    return com::ComPtr<BrowserServices>::adopt(new BrowserServices());
  }
  // Both accepted ids get the same pointer. The reference is added before the pointer goes out
  // because the caller owns it and will release it.
  platform::Result<void*> query_interface(const com::Guid& iid) override {
    if (iid != com::Unknown::kIid && iid != com::ServiceProvider::kIid)
      return com::no_interface(iid);
    add_ref();
    return static_cast<void*>(static_cast<com::ServiceProvider*>(this));
  }
  uint32_t add_ref() override { return core_.add_ref(); }
  uint32_t release() override { return com::release_object(this, core_); }
  // The count goes up before the ids are checked, so a refused request counts too. The pointer
  // handed out for the browser id is just this object's Unknown: a control can tell that a browser
  // is there, but has no browser methods to call on it.
  platform::Result<void*> query_service(const com::Guid& service, const com::Guid& iid) override {
    ++asked;
    if (service != com::kSidTopLevelBrowser || iid != com::kIidWebBrowserApp)
      return com::no_interface(iid);
    return query_interface(com::Unknown::kIid);
  }
  int asked = 0;

 private:
  BrowserServices() : core_(usage_) {}
  // Must stay declared before core_: members are built in declaration order, and core_ is built
  // from this one.
  com::ModuleUsage usage_;
  com::ObjectCore core_;
};

// Where a test writes its pictures when asked (ATELION_UI_PNG_DIR).
void save_png(win::Hwnd hwnd, const char* name) {
  // Without the variable nothing is written. A failed ASSERT here leaves just this helper, and the
  // calling test goes on.
  if (const char* folder = std::getenv("ATELION_UI_PNG_DIR")) {
    ASSERT_TRUE(ui::save_window_png(hwnd, std::filesystem::path(folder) / name).ok());
  }
}

// The window of class `class_name` below `root`, or none.
win::Hwnd find_below(win::Hwnd root, std::string_view class_name) {
  // Answers the first match. The tests look for the frame from the control's window although it
  // lies inside the inner window, so the search has to reach deeper than direct children.
  for (win::Hwnd child : win::enum_child_windows(root)) {
    if (win::get_class_name(child) == class_name)
      return child;
  }
  return win::kNoWindow;
}

// Gives each test a freshly registered module and a host window, and afterwards checks that the
// module can be unloaded.
class VistrelCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The control's browser engine keeps every request on loopback.
    ::setenv("ATELION_BROWSER_CONTAINMENT", "1", 1);
    platform::Result<void> registered = com::register_server(VISTREL_OCX);
    ASSERT_TRUE(registered.ok()) << registered.error().message;
    ui::FrameParams params;
    params.class_name = "PaletteHost";
    params.title = "控件宿主";
    params.rect = {0, 0, 640, 480};
    ASSERT_TRUE(host_.create_frame(params).ok());
  }
  // Runs after the test body has returned, so controls held in its local variables are already
  // released. A module still loaded at this point means that something kept a reference.
  void TearDown() override {
    // A test may have destroyed the host window itself.
    if (host_.hwnd() != win::kNoWindow)
      (void)host_.destroy().ok();  // cleanup: the module check below counts
    // Has to come before the check, since a module that is merely unused stays listed until it is
    // freed.
    com::free_unused_libraries();
    EXPECT_TRUE(com::loaded_servers().empty()) << "the module stays loaded after its control";
    // Undoes the size set by the full-window test, so that the next test does not depend on the
    // order.
    win::set_screen_size(1920, 1080);
  }
  platform::Result<std::unique_ptr<com::HostedControl>> host_control(
      com::PropertyBag* bag = nullptr) {
    com::ControlParams params;
    params.clsid = CLSID_VistrelX64;
    params.parent = host_.hwnd();
    // Edges, not extents: 307 - 7 by 207 - 7 makes a control of 300 by 200, the size the inner
    // window is compared with below.
    params.rect = {7, 7, 307, 207};
    params.id = 193;
    params.name = "CVistrelX";
    params.properties = bag;
    return com::HostedControl::create(params);
  }
  // Answers -999 when the call itself fails, a number apart from the -2, 0 and 1 the tests expect
  // of the methods, so a failed call cannot pass for an answer.
  static int32_t call(com::Dispatch& control, const char* name, std::vector<com::Variant> args) {
    platform::Result<com::Variant> answer =
        com::invoke_by_name(control, name, com::kDispatchMethod, args);
    EXPECT_TRUE(answer.ok()) << name << ": " << (answer.ok() ? "" : answer.error().message);
    return answer.ok() ? answer.value().as_i4() : -999;
  }
  static int32_t call(com::HostedControl& control, const char* name,
                      std::vector<com::Variant> args) {
    platform::Result<com::Variant> answer =
        control.invoke_by_name(name, com::kDispatchMethod, args);
    EXPECT_TRUE(answer.ok()) << name << ": " << (answer.ok() ? "" : answer.error().message);
    return answer.ok() ? answer.value().as_i4() : -999;
  }

  // Members are destroyed in reverse order: the host window goes first, then the apartment, then
  // the desktop they both need.
  win::testing::TestDesktop desktop_;
  com::ApartmentScope apartment_;
  ui::Frame host_;
};

// Makes the control without HostedControl, because that helper answers with a control already in
// its window and the calls before the window could not be tried.
TEST_F(VistrelCtrlTest, MethodsAnswerAsTheFrameExistsOrNot) {
  platform::Result<com::ComPtr<com::OleControl>> made =
      com::create_instance_as<com::OleControl>(CLSID_VistrelX64);
  ASSERT_TRUE(made.ok()) << made.error().message;
  com::ComPtr<com::Dispatch> control = made.value().query<com::Dispatch>().value();
  // The sink is connected before activation; connected later, it would miss the one OnInit event.
  auto sink = com::testing::RecordingSink::create();
  auto points = made.value().query<com::ConnectionPointContainer>().value();
  ASSERT_TRUE(
      points->find_connection_point(DIID_VistrelX64Events).value()->advise(*sink.get()).ok());

  // Before the window: the address is kept for the frame.
  EXPECT_EQ(call(*control.get(), "OpenFile", {com::Variant::bstr("http://127.0.0.1/start.html")}),
            -2);
  // Without a frame the setters answer 0, where the same calls answer 1 after activation. None of
  // these early calls may fire an event.
  EXPECT_EQ(call(*control.get(), "SetToolBar", {com::Variant::i4(1)}), 0);
  EXPECT_EQ(call(*control.get(), "SetSkin", {com::Variant::i4(1)}), 0);
  EXPECT_TRUE(sink->heard.empty());

  com::InPlacePlacement placement;
  placement.parent = host_.hwnd();
  placement.rect = {7, 7, 307, 207};
  placement.id = 193;
  // Activation makes the control's window and, inside it, the frame and view.
  ASSERT_TRUE(made.value()->do_verb(com::kVerbInPlaceActivate, placement).ok());
  EXPECT_EQ(sink->heard, std::vector<com::DispId>{eventidOnInit}) << "OnInit once, at creation";
  const win::Hwnd view = find_below(made.value()->window(), "AfxFrameOrView");
  ASSERT_NE(view, win::kNoWindow);
  // The view's window text carries its address, so the test can follow navigation without a page
  // being loaded.
  EXPECT_EQ(win::get_window_text(view), "http://127.0.0.1/start.html")
      << "the address stored before the window reaches the view";

  // An empty address answers 0 even though the frame exists, which sets it apart from -2 (no frame
  // yet) and 1 (passed on).
  EXPECT_EQ(call(*control.get(), "OpenFile", {com::Variant::bstr("")}), 0);
  EXPECT_EQ(call(*control.get(), "OpenFile", {com::Variant::bstr("http://127.0.0.1/next.html")}),
            1);
  EXPECT_EQ(win::get_window_text(view), "http://127.0.0.1/next.html");
  EXPECT_EQ(call(*control.get(), "SetToolBar", {com::Variant::i4(1)}), 1);
  EXPECT_EQ(call(*control.get(), "SetSkin", {com::Variant::i4(1)}), 1);
  EXPECT_EQ(ui::visual_manager().skin(), ui::Skin::kLightGrey);
  EXPECT_EQ(call(*control.get(), "setskin", {com::Variant::i4(2)}), 1)
      << "names resolve in any case";
  EXPECT_EQ(ui::visual_manager().skin(), ui::Skin::kDarkGrey);
  // 7 is outside the range 0 to 2: the call still answers 1, and the theme falls back to white
  // instead of staying dark grey.
  EXPECT_EQ(call(*control.get(), "SetSkin", {com::Variant::i4(7)}), 1);
  EXPECT_EQ(ui::visual_manager().skin(), ui::Skin::kWhite);
  EXPECT_EQ(call(*control.get(), "InitViewer", {com::Variant::bstr("a.dwg"), com::Variant::i4(1)}),
            0);
  // Starts at 9 so that the 0 expected below proves the call wrote the index of the bad argument.
  unsigned position = 9;
  // A number where OpenFile takes text. It goes through invoke directly, since call() would report
  // the expected failure as a test failure.
  const com::Variant wrong[] = {com::Variant::i4(8)};
  EXPECT_EQ(control->invoke(dispidOpenFile, com::kDispatchMethod, wrong, &position).error().code,
            com::kDispTypeMismatch);
  EXPECT_EQ(position, 0u);
  // Still just the OnInit from activation: none of the method calls fired an event.
  EXPECT_EQ(sink->heard.size(), 1u);
  ASSERT_TRUE(made.value()->close(com::SaveOption::kNoSave).ok());
  ASSERT_TRUE(made.value()->close(com::SaveOption::kNoSave).ok()) << "a second close does nothing";
}

TEST_F(VistrelCtrlTest, PersistedSkinAndToolbarStateAreKeptForTheNextSave) {
  struct Case {
    const char* skin;
    ui::Skin theme;
    int32_t skin_number;
  };
  // One valid number, one out of range and one that is no number. The last two select white and
  // skin number 0, yet their texts must come back unchanged from a save.
  const Case cases[] = {
      {"2", ui::Skin::kDarkGrey, 2}, {"5", ui::Skin::kWhite, 0}, {"x", ui::Skin::kWhite, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.skin);
    // No case expects light grey, so a theme left over from before cannot pass for a loaded one.
    ui::visual_manager().set_skin(ui::Skin::kLightGrey);
    auto bag = com::MemoryPropertyBag::create();
    // The version is packed with the major number in the high word: 65536 is 1 * 65536 + 0,
    // version 1.0.
    ASSERT_TRUE(bag->write("_Version", com::Variant::i4(65536)).ok());
    ASSERT_TRUE(bag->write("ToolbarState", com::Variant::bstr("1")).ok());
    ASSERT_TRUE(bag->write("Skin", com::Variant::bstr(c.skin)).ok());
    platform::Result<std::unique_ptr<com::HostedControl>> control = host_control(bag.get());
    ASSERT_TRUE(control.ok()) << control.error().message;
    EXPECT_EQ(ui::visual_manager().skin(), c.theme);
    // The property gives the number in use, not the stored text: 0 for "5" and for "x".
    EXPECT_EQ(
        control.value()->invoke_by_name("Skin", com::kDispatchPropertyGet, {}).value().as_i4(),
        c.skin_number);
    EXPECT_EQ(call(*control.value(), "OpenFile", {com::Variant::bstr("http://127.0.0.1/")}), 1);
    auto saved = com::MemoryPropertyBag::create();
    ASSERT_TRUE(control.value()->save(*saved.get()).ok());
    // Compares the text as loaded: "5" has to be saved as "5", not as the 0 it was turned into.
    EXPECT_EQ(saved->text("Skin"), c.skin);
    EXPECT_EQ(saved->text("ToolbarState"), "1");
  }
}

TEST_F(VistrelCtrlTest, FullWindowModeAndBack) {
  // Set before the control is made, and different from the size TearDown restores, so the
  // full-window rectangle must come from the current screen.
  win::set_screen_size(1280, 720);
  platform::Result<std::unique_ptr<com::HostedControl>> control = host_control();
  ASSERT_TRUE(control.ok());
  const win::Hwnd window = control.value()->window();
  const win::Hwnd inner = find_below(window, "Static");
  const win::Hwnd frame = find_below(window, "AtelionCtrlFrame");
  ASSERT_NE(inner, win::kNoWindow);
  ASSERT_NE(frame, win::kNoWindow);
  // Child rectangles are relative to the parent: the control lies at 7, 7 in the host, but its
  // inner window starts at 0, 0.
  EXPECT_EQ(win::get_window_rect(inner), (win::Rect{0, 0, 300, 200}));
  EXPECT_EQ(win::get_window_rect(frame), (win::Rect{-1, -1, 301, 201})) << "302 by 202 at -1, -1";

  // Sent rather than posted, so the mode has already changed when the call returns.
  win::send_message(frame, win::WM_COMMAND, ID_VIEW_FULLSCREEN, 0);
  EXPECT_EQ(win::get_window_rect(window), (win::Rect{0, 0, 1280, 720}));
  EXPECT_EQ(win::get_parent(inner), win::kNoWindow) << "the inner window lies on the desktop";
  EXPECT_TRUE(win::is_topmost(inner));
  EXPECT_EQ(win::get_window_rect(inner), (win::Rect{0, 0, 1280, 720}));
  // The frame follows the inner window's new size, again one pixel beyond each edge: 1280 + 1 and
  // 720 + 1.
  EXPECT_EQ(win::get_window_rect(frame), (win::Rect{-1, -1, 1281, 721}));

  // 27 is the Esc character. It goes to the inner window, whose window procedure leaves the mode.
  win::send_message(inner, win::WM_CHAR, 27, 0);
  EXPECT_EQ(win::get_window_rect(window), (win::Rect{7, 7, 307, 207}));
  EXPECT_EQ(win::get_parent(inner), window);
  EXPECT_FALSE(win::is_topmost(inner));
  EXPECT_EQ(win::get_window_rect(inner), (win::Rect{0, 0, 300, 200}));
  // Esc only leaves the mode; a second one must not enter it again.
  win::send_message(inner, win::WM_CHAR, 27, 0);
  EXPECT_EQ(win::get_window_rect(window), (win::Rect{7, 7, 307, 207}))
      << "Esc outside the mode changes nothing";
}

TEST_F(VistrelCtrlTest, ThePropertyPageSetsTheSkin) {
  ui::ScriptedUser user;
  ui::ScopedUser scoped(&user);
  // Makes a dialog the script does not know fail the test.
  user.on_unexpected([](const std::string& what) { ADD_FAILURE() << what; });
  // Set up before the page is shown, because the handler has to answer while show_properties is
  // still running.
  user.on_dialog("VistrelX64 Control 属性", [](const ui::DialogShown& shown) {
    ui::Window* page = nullptr;
    // The page is a child of the property sheet, recognised by the combo box it holds.
    for (win::Hwnd child : win::get_children(shown.hwnd)) {
      if (ui::get_dlg_item(child, IDC_SKIN_COMBO))
        page = ui::Window::from_handle(child);
    }
    ASSERT_NE(page, nullptr);
    // A failed ASSERT leaves just this handler, before OK is clicked.
    auto* combo = dynamic_cast<ui::ComboBox*>(ui::get_dlg_item(page->hwnd(), IDC_SKIN_COMBO));
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->item_text(1), "灰白样式");
    // Index 2 is the third entry, the dark style, and the index is what the page stores as Skin.
    combo->set_cur_sel(2);
    save_png(shown.hwnd, "vistrel_property_page.png");
    ui::click_item(shown.hwnd, win::IDOK);
  });
  platform::Result<std::unique_ptr<com::HostedControl>> control = host_control();
  ASSERT_TRUE(control.ok());
  ASSERT_TRUE(control.value()->show_properties().ok());
  EXPECT_EQ(ui::visual_manager().skin(), ui::Skin::kDarkGrey);
  auto saved = com::MemoryPropertyBag::create();
  ASSERT_TRUE(control.value()->save(*saved.get()).ok());
  EXPECT_EQ(saved->text("Skin"), "2") << "the page's skin is kept for the next save";
}

TEST_F(VistrelCtrlTest, InABrowsersPageTheWindowIsMadeAtOnceAndMovesIntoItsHostAtActivation) {
  // The host hears the records the control sends it.
  auto records = std::make_shared<std::vector<int>>();
  // The former procedure is kept and called for each message, so the host window goes on working
  // as a frame.
  const win::WindowProc host_proc = win::get_window_proc(host_.hwnd()).value();
  ASSERT_TRUE(win::set_window_proc(host_.hwnd(), [records, host_proc](
                                                     win::Hwnd hwnd, win::Uint message,
                                                     win::WParam wparam, win::LParam lparam) {
                // lparam points to a CopyDataStruct for this message alone, so the check has to
                // come before the cast.
                if (message == win::WM_COPYDATA)
                  records->push_back(static_cast<int>(
                      reinterpret_cast<const win::CopyDataStruct*>(lparam)->dwData));
                return host_proc(hwnd, message, wparam, lparam);
              }).ok());
  com::ComPtr<BrowserServices> services = BrowserServices::create();
  com::ControlParams params;
  params.clsid = CLSID_VistrelX64;
  params.parent = host_.hwnd();
  params.rect = {7, 7, 307, 207};
  // The site's services are what differs from host_control(): through them the control can find a
  // browser while its site is being set.
  params.services = services.get();
  platform::Result<std::unique_ptr<com::HostedControl>> control =
      com::HostedControl::create(params);
  ASSERT_TRUE(control.ok()) << control.error().message;
  EXPECT_EQ(services->asked, 1) << "the window was made when the site was set";
  const win::Hwnd window = control.value()->window();
  std::optional<win::WindowInfo> info = win::get_window_info(window);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->parent, host_.hwnd()) << "activation moved the window into its host";
  // A window made before it had a parent must change its style as well as its parent: child set,
  // popup cleared.
  EXPECT_TRUE(info->style & win::WS_CHILD);
  EXPECT_FALSE(info->style & win::WS_POPUP);
  EXPECT_TRUE(info->visible());
  EXPECT_EQ(info->rect, (win::Rect{7, 7, 307, 207}));
  EXPECT_EQ(win::get_window_rect(find_below(window, "Static")), (win::Rect{0, 0, 300, 200}))
      << "the inner window fills the control's new place";

  const win::Hwnd frame = find_below(window, "AtelionCtrlFrame");
  ASSERT_NE(frame, win::kNoWindow);
  // The command is posted, so nothing happens until the loop below takes it from the queue and
  // dispatches it.
  ASSERT_TRUE(win::post_message(frame, WM_CLIENT_COMMAND, VCMD_STD_ATLAS, 0).ok());
  win::Msg msg;
  while (win::peek_message(&msg, win::PM_REMOVE))
    win::dispatch_message(msg);
  // Exactly one record, numbered 40, for the one posted command.
  EXPECT_EQ(*records, std::vector<int>{40}) << "the record reaches the host";
  control.value()->close();
}

TEST_F(VistrelCtrlTest, AThirtyTwoBitProcessCannotMakeTheControl) {
  platform::registry::set_process_bitness(platform::registry::Bitness::k32);
  platform::Result<std::unique_ptr<com::HostedControl>> control = host_control();
  // Set back before the first ASSERT, which would otherwise return early and leave later tests in
  // a 32-bit process.
  platform::registry::set_process_bitness(platform::registry::Bitness::k64);
  ASSERT_FALSE(control.ok());
  EXPECT_EQ(control.error().code, com::kRegdbClassNotReg);
}

TEST_F(VistrelCtrlTest, TypeInformationIsTheRegisteredLibraryLoadedOncePerLocale) {
  platform::Result<com::ComPtr<com::Dispatch>> made =
      com::create_instance_as<com::Dispatch>(CLSID_VistrelX64);
  ASSERT_TRUE(made.ok()) << made.error().message;
  com::Dispatch& control = *made.value().get();
  // Drops loads recorded earlier, so the lists compared below hold just what this test causes.
  com::testing::clear_type_library_loads();
  using Load = com::testing::TypeLibraryLoad;
  constexpr uint32_t kChinese = 0x804;
  constexpr uint32_t kGerman = 0x407;

  platform::Result<const com::TypeInterface*> info = control.get_type_info(kChinese);
  ASSERT_TRUE(info.ok()) << info.error().message;
  EXPECT_EQ(info.value()->iid, DIID_VistrelX64);
  EXPECT_EQ(info.value()->name, "_VistrelX64");
  ASSERT_EQ(info.value()->members.size(), 4u);
  EXPECT_EQ(info.value()->members[3].name, "OpenFile");
  EXPECT_EQ(info.value()->members[3].id, dispidOpenFile);
  ASSERT_TRUE(control.get_type_info(kChinese).ok());
  EXPECT_EQ(com::testing::type_library_loads(),
            (std::vector<Load>{{LIBID_VistrelX64Lib, 1, 0, kChinese}}))
      << "the second ask is answered from the cache";

  // With the library gone from the registry, a locale the cache does not hold fails with
  // the system's error; the cache answers for its own.
  const std::string library_key = "TypeLib\\" + com::to_text(LIBID_VistrelX64Lib);
  // Removes the registration for the rest of this test; SetUp registers the module again for the
  // next one.
  ASSERT_TRUE(platform::registry::Key::root(platform::registry::Hive::kClassesRoot)
                  .delete_tree(library_key)
                  .ok());
  info = control.get_type_info(kGerman);
  ASSERT_FALSE(info.ok());
  EXPECT_EQ(info.error().code, com::kTypeLibNotRegistered);
  // The failed attempt is recorded as well, which shows that the German locale was really looked
  // up and not answered with the Chinese library.
  EXPECT_EQ(com::testing::type_library_loads(),
            (std::vector<Load>{{LIBID_VistrelX64Lib, 1, 0, kChinese},
                               {LIBID_VistrelX64Lib, 1, 0, kGerman}}));
  EXPECT_TRUE(control.get_type_info(kChinese).ok());
  // Still two: the Chinese library came from the cache, with no further load.
  EXPECT_EQ(com::testing::type_library_loads().size(), 2u);
}

TEST_F(VistrelCtrlTest, TheHostWindowGoingFirstClosesTheControl) {
  platform::Result<std::unique_ptr<com::HostedControl>> control = host_control();
  ASSERT_TRUE(control.ok());
  EXPECT_EQ(call(*control.value(), "OpenFile", {com::Variant::bstr("http://127.0.0.1/")}), 1);
  save_png(host_.hwnd(), "vistrel_in_host.png");
  // Destroying the host takes the control's window with it, and the control has to notice this
  // without a call from its holder.
  ASSERT_TRUE(host_.destroy().ok());
  EXPECT_TRUE(control.value()->closed());
  // Closing again after that must do no harm.
  control.value()->close();
}

}  // namespace
}  // namespace control
