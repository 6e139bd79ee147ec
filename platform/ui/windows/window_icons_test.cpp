/*
 * Tests which icon a window shows and that its caption really draws it. Windows are made on a test
 * desktop, given class or own icons in distinct plain colours, and then checked both through the
 * icon lookups and by reading pixels of the rendered window. The pixel positions depend on the
 * caption layout in Window::on_paint.
 */
#include "platform/ui/windows/window_icons.h"

#include <gtest/gtest.h>

#include "platform/ui/paint/visual_manager.h"
#include "platform/ui/windows/render.h"
#include "platform/ui/windows/window.h"
#include "platform/win/test_desktop.h"

namespace platform::ui {
namespace {

Image tile(Colour colour) {
  // One colour throughout, so any pixel inside tells which icon it is, whatever size it is drawn
  // in.
  return Image(32, 32, colour);
}

class CaptionedWindow final : public Window {};

class WindowIconsTest : public ::testing::Test {
 protected:
  Hwnd make(CaptionedWindow& window, const char* class_name) {
    win::CreateParams params;
    params.class_name = class_name;
    params.title = "Icons";
    params.style = win::WS_POPUP | win::WS_CAPTION | win::WS_VISIBLE;
    params.rect = {0, 0, 200, 120};
    EXPECT_TRUE(window.create(params).ok());
    return window.hwnd();
  }

  // The fixture outlives the locals of a test body, so their windows are destroyed while the
  // desktop still exists.
  win::testing::TestDesktop desktop_;
};

TEST_F(WindowIconsTest, AWindowShowsItsSmallIconElseItsBigElseItsClasss) {
  const Colour class_colour = rgb(200, 30, 30);
  const Colour big_colour = rgb(30, 200, 30);
  const Colour small_colour = rgb(30, 30, 200);
  set_class_icon("IconClassA", tile(class_colour));
  struct Case {
    const char* name;
    bool big;
    bool small;
    Colour shown;
  };
  const Case cases[] = {
      {"class icon only", false, false, class_colour},
      {"a big icon", true, false, big_colour},
      {"a small icon", false, true, small_colour},
      {"both", true, true, small_colour},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, so no icon of the case before is left on it.
    CaptionedWindow window;
    const Hwnd hwnd = make(window, "IconClassA");
    if (c.big)
      window.set_icon(tile(big_colour), true);
    if (c.small)
      window.set_icon(tile(small_colour), false);
    EXPECT_EQ(shown_icon(hwnd).pixel(8, 8), c.shown);
    EXPECT_EQ(class_icon(hwnd).pixel(8, 8), class_colour) << "the class keeps its own";
    // The caption shows it at its left, the title after it.
    const Image picture = render_window(hwnd);
    EXPECT_EQ(picture.pixel(6, 6), c.shown);
    // x = 22 lies between the icon, which ends at 20, and the title, which starts at 24, so the
    // bare bar shows there.
    EXPECT_EQ(picture.pixel(22, 2), visual_manager().colours().frame);
    ASSERT_TRUE(window.destroy().ok());
    EXPECT_TRUE(window_icon(hwnd, ICON_BIG).empty()) << "a window's icons go with it";
    EXPECT_TRUE(window_icon(hwnd, ICON_SMALL).empty());
  }
}

TEST_F(WindowIconsTest, TheClassIconIsSharedByEveryWindowOfTheClassAndOnlyThem) {
  CaptionedWindow first;
  CaptionedWindow second;
  CaptionedWindow other;
  const Hwnd a = make(first, "IconClassB");
  const Hwnd b = make(second, "IconClassB");
  const Hwnd c = make(other, "IconClassC");
  // No function removes a class icon, so this test needs class names that the other one does not
  // use.
  EXPECT_TRUE(shown_icon(a).empty());
  EXPECT_EQ(render_window(a).pixel(6, 6), visual_manager().colours().frame) << "no icon drawn";
  // Set through the first window, then looked up through the second, which proves that the icon
  // belongs to the class.
  set_class_icon_of(a, tile(rgb(10, 120, 90)));
  EXPECT_EQ(shown_icon(b).pixel(1, 1), rgb(10, 120, 90));
  EXPECT_TRUE(shown_icon(c).empty());
}

}  // namespace
}  // namespace platform::ui
