/*
 * Hosts the test server's control in a frame window and checks placement, events, persistence, the
 * property dialog and closing. The fixture registers the server and creates the frame before a
 * test body runs. Afterwards it destroys the frame and unloads unused servers, so an object that a
 * test leaves behind shows up as a server still loaded.
 */
#include "platform/com/hosting.h"

#include <gtest/gtest.h>

#include "platform/com/property_bag.h"
#include "platform/com/runtime.h"
#include "platform/com/test_server_ids.h"
#include "platform/com/test_sink.h"
#include "platform/ui/dialogs/controls_list.h"
#include "platform/ui/dialogs/input.h"
#include "platform/ui/frames/frame.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/win/test_desktop.h"

namespace platform::com {
namespace {

using namespace test_server;

// Members are destroyed in reverse order: the frame goes first, then the apartment, then the
// desktop they ran on.
class HostingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Result<void> registered = register_server(TEST_SERVER);
    ASSERT_TRUE(registered.ok()) << registered.error().message;
    ui::FrameParams params;
    params.class_name = "HostingTestFrame";
    params.title = "host";
    ASSERT_TRUE(host_.create_frame(params).ok());
  }
  void TearDown() override {
    // The closing test destroys the frame itself, so it may already be gone here.
    if (host_.hwnd() != kNoWindow) {
      ASSERT_TRUE(host_.destroy().ok());
    }
    // Controls and sinks are locals of the test bodies and have been released by now, so nothing
    // should hold the server.
    free_unused_libraries();
    EXPECT_TRUE(loaded_servers().empty());
  }
  Result<std::unique_ptr<HostedControl>> host_control(PropertyBag* bag = nullptr) {
    ControlParams params;
    params.clsid = kControlClsid;
    params.parent = host_.hwnd();
    params.rect = {7, 7, 307, 207};
    params.id = 193;
    params.name = "TestX";
    params.properties = bag;
    return HostedControl::create(params);
  }

  win::testing::TestDesktop desktop_;
  ApartmentScope apartment_;
  ui::Frame host_;
};

TEST_F(HostingTest, TheControlIsAChildOfTheHostWindowAtItsPlace) {
  Result<std::unique_ptr<HostedControl>> control = host_control();
  ASSERT_TRUE(control.ok()) << control.error().message;
  const Hwnd window = control.value()->window();
  std::optional<win::WindowInfo> info = win::get_window_info(window);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->parent, host_.hwnd());
  EXPECT_EQ(info->title, "TestX");
  EXPECT_EQ(info->rect, (win::Rect{7, 7, 307, 207}));
  // The id given at creation finds the same window among the host's items.
  EXPECT_EQ(ui::get_dlg_item(host_.hwnd(), 193)->hwnd(), window);
}

TEST_F(HostingTest, EventsReachAnAdvisedSink) {
  Result<std::unique_ptr<HostedControl>> control = host_control();
  ASSERT_TRUE(control.ok());
  ComPtr<testing::RecordingSink> sink = testing::RecordingSink::create();
  Result<uint32_t> cookie = control.value()->connect_events(kEventsIid, *sink.get());
  ASSERT_TRUE(cookie.ok()) << cookie.error().message;
  ASSERT_TRUE(control.value()->invoke(kDispIdPing, kDispatchMethod, {}).ok());
  // Comparing the whole list shows that one Ping call raised one event and nothing else.
  EXPECT_EQ(sink->heard, std::vector<DispId>{kDispIdOnPing});
  // An interface the control does not offer fails in the lookup of the connection point, before
  // the sink is advised.
  const Guid other{0x5E1A0C01, 0x0099, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x99}};
  EXPECT_EQ(control.value()->connect_events(other, *sink.get()).error().code, kConnectNoConnection);
}

TEST_F(HostingTest, PropertiesLoadFromTheBagAndSaveBack) {
  ComPtr<MemoryPropertyBag> bag = MemoryPropertyBag::create();
  // Written as text and read back below as the number 2, so loading has to convert it to the
  // property's type.
  ASSERT_TRUE(bag->write("Colour", Variant::bstr("2")).ok());
  Result<std::unique_ptr<HostedControl>> control = host_control(bag.get());
  ASSERT_TRUE(control.ok());
  EXPECT_EQ(control.value()->invoke(kDispIdColour, kDispatchPropertyGet, {}).value(),
            Variant::i4(2));
  ComPtr<MemoryPropertyBag> saved = MemoryPropertyBag::create();
  ASSERT_TRUE(control.value()->save(*saved.get()).ok());
  EXPECT_EQ(saved->text("Colour"), "2");
  ASSERT_TRUE(saved->read("_Version").ok());
  EXPECT_EQ(saved->read("_Version").value(), Variant::i4(65536));
}

TEST_F(HostingTest, ThePropertiesVerbShowsThePageAndAppliesIt) {
  ui::ScriptedUser user;
  ui::ScopedUser scoped(&user);
  user.on_unexpected([](const std::string& what) { ADD_FAILURE() << what; });
  // The script is set up before show_properties, which runs a modal frame and returns only once
  // the dialog ends. The callback must therefore find the combo box and press OK while that call
  // is still running.
  user.on_dialog("TestControl 属性", [](const ui::DialogShown& shown) {
    ui::ComboBox* combo = nullptr;
    // The combo box belongs to a page, not to the frame, so the search looks inside the frame's
    // children and keeps the first match.
    for (Hwnd child : win::get_children(shown.hwnd)) {
      if (ui::Window* page = ui::Window::from_handle(child); page && !combo)
        combo = dynamic_cast<ui::ComboBox*>(ui::get_dlg_item(page->hwnd(), kPageComboId));
    }
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->cur_sel(), 0) << "the page starts from the control's value";
    // Picking index 2 is what makes Colour read 2 after OK; the page started at 0.
    combo->set_cur_sel(2);
    ui::click_item(shown.hwnd, win::IDOK);
  });
  Result<std::unique_ptr<HostedControl>> control = host_control();
  ASSERT_TRUE(control.ok());
  Result<void> shown = control.value()->show_properties();
  ASSERT_TRUE(shown.ok()) << shown.error().message;
  EXPECT_EQ(control.value()->invoke(kDispIdColour, kDispatchPropertyGet, {}).value(),
            Variant::i4(2));
}

TEST_F(HostingTest, ClosingTwiceOrLosingTheHostWindowFirstLeavesNothing) {
  Result<std::unique_ptr<HostedControl>> first = host_control();
  ASSERT_TRUE(first.ok());
  // Kept from before the close, because window() answers kNoWindow afterwards.
  const Hwnd window = first.value()->window();
  first.value()->close();
  first.value()->close();
  EXPECT_FALSE(win::is_window(window));
  EXPECT_EQ(first.value()->invoke(kDispIdColour, kDispatchPropertyGet, {}).error().code,
            kEUnexpected);

  Result<std::unique_ptr<HostedControl>> second = host_control();
  ASSERT_TRUE(second.ok());
  // The host's hooks run on this destruction. The second control's hook closes it, while the first
  // one's is still chained but has a null target and only passes the message on. The second
  // wrapper still exists, so its destructor later closes it once more.
  ASSERT_TRUE(host_.destroy().ok());
  EXPECT_TRUE(second.value()->closed());
  EXPECT_EQ(second.value()->window(), kNoWindow);
}

}  // namespace
}  // namespace platform::com
