/*
 * Checks the window functions by making windows, changing them and reading their state back
 * through the query calls. Each fixture holds a TestDesktop as a member, so it is constructed
 * before the test body makes its first window and destroyed after the body ends. The make()
 * helpers fill CreateParams and hand back the handle. Creation order matters in these tests,
 * because the expected lists and search results follow the Z order, in which a new top-level
 * window goes on top.
 */
#include "platform/win/windows.h"

#include <filesystem>
#include <functional>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/win/errors.h"
#include "platform/win/process_identity.h"
#include "platform/win/test_desktop.h"
#include "platform/win/window_table.h"

namespace platform::win {
namespace {

using ::testing::ElementsAre;

class WindowsTest : public ::testing::Test {
 protected:
  // A failed creation is reported with its message but does not stop the test, which then goes on
  // with kNoWindow. The fixed class name is what the search test looks for in other letter cases.
  Hwnd make(const std::string& title, Uint style = 0, Hwnd parent = kNoWindow,
            Hwnd owner = kNoWindow, WindowProc proc = nullptr) {
    CreateParams params;
    params.class_name = "TestClass";
    params.title = title;
    params.style = style;
    params.parent = parent;
    params.owner = owner;
    auto hwnd = create_window(params, std::move(proc));
    EXPECT_TRUE(hwnd.ok()) << (hwnd.ok() ? "" : hwnd.error().message);
    return hwnd.ok() ? hwnd.value() : kNoWindow;
  }
  testing::TestDesktop desktop_;
};

// The tree is owner, which owns frame; frame holds a and b; a holds a1 and a2. Ownership and
// parenthood are separate links, and the checks below tell them apart.
TEST_F(WindowsTest, TreeOrderParentAndOwner) {
  Hwnd owner = make("AutoCAD");
  Hwnd frame = make("frame ATELION-STANDARD", WS_POPUP, kNoWindow, owner);
  Hwnd a = make("a", WS_CHILD, frame);
  Hwnd a1 = make("a1", WS_CHILD, a);
  Hwnd b = make("b", WS_CHILD, frame);
  // Made after b, yet expected before it in enum_child_windows: the walk finishes the subtree of a
  // before it goes on to the next sibling.
  Hwnd a2 = make("a2", WS_CHILD, a);

  EXPECT_THAT(get_children(frame), ElementsAre(a, b));
  EXPECT_THAT(enum_child_windows(frame), ElementsAre(a, a1, a2, b));
  EXPECT_EQ(get_parent(a1), a);
  // A top-level window's parent is its owner.
  EXPECT_EQ(get_parent(frame), owner);
  EXPECT_EQ(get_owner(frame), owner);
  EXPECT_EQ(get_parent(owner), kNoWindow);
  // The climb goes a2, a, frame and stops there. Following the owner link as well would wrongly
  // give owner.
  EXPECT_EQ(get_root(a2), frame);
  // Newest top-level window on top.
  EXPECT_THAT(enum_windows(), ElementsAre(frame, owner));

  auto info = get_window_info(a1);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->thread, current_thread_id());
  EXPECT_EQ(info->process, current_process().pid);
}

TEST_F(WindowsTest, FindWindowIgnoresCaseAndTakesTheTopmost) {
  Hwnd first = make("Main");
  Hwnd second = make("main");
  // Both windows match, so the Z order decides: second was made later and lies above first.
  EXPECT_EQ(find_window("testclass", std::nullopt), second);
  EXPECT_EQ(find_window(std::nullopt, "MAIN"), second);
  // Raising first reverses the order, so the same title search now has to give the other window.
  ASSERT_TRUE(set_foreground_window(first));
  EXPECT_EQ(find_window("TestClass", "main"), first);
  EXPECT_EQ(get_foreground_window(), first);
  EXPECT_EQ(find_window("Other", std::nullopt), kNoWindow);
  EXPECT_EQ(find_window(std::nullopt, ""), kNoWindow);
}

TEST_F(WindowsTest, ShowStatesAreRecorded) {
  Hwnd hwnd = make("w");
  // The rows run in order on one window, so each expectation builds on the state the row before
  // left. Minimising a maximised window keeps its maximised mark: the first SW_RESTORE after it
  // only takes away the minimised state, and it takes a second one to clear the maximised one.
  struct Step {
    int command;
    bool visible, iconic, zoomed;
  } steps[] = {
      {SW_SHOW, true, false, false},        {SW_MINIMIZE, true, true, false},
      {SW_RESTORE, true, false, false},     {SW_SHOWMAXIMIZED, true, false, true},
      {SW_SHOWMINIMIZED, true, true, true}, {SW_RESTORE, true, false, true},
      {SW_RESTORE, true, false, false},     {SW_HIDE, false, false, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.command);
    show_window(hwnd, step.command);
    EXPECT_EQ(is_window_visible(hwnd), step.visible);
    EXPECT_EQ(is_iconic(hwnd), step.iconic);
    EXPECT_EQ(is_zoomed(hwnd), step.zoomed);
  }
  // The answer tells whether the window was disabled before, not whether the call worked: false
  // here, then true when it is enabled again.
  EXPECT_FALSE(enable_window(hwnd, false));
  EXPECT_FALSE(is_window_enabled(hwnd));
  EXPECT_TRUE(enable_window(hwnd, true));
  ASSERT_TRUE(set_window_text(hwnd, "new title").ok());
  EXPECT_EQ(get_window_text(hwnd), "new title");
  // The rectangle holds edges, not a size: the height is 220 - 20 = 200.
  ASSERT_TRUE(move_window(hwnd, Rect{10, 20, 110, 220}));
  EXPECT_EQ(get_window_rect(hwnd).height(), 200);
}

// Every process rereads the table after a write, so a call that asks for what already
// stands leaves the file as it is; one that changes something writes it. A hard link keeps
// the file of before alive, so a rewrite cannot show the same file again.
TEST_F(WindowsTest, TheTableIsWrittenOnlyWhenAWindowChanges) {
  Hwnd back = make("back", WS_VISIBLE);
  Hwnd front = make("front", WS_VISIBLE);
  Hwnd child = make("status", WS_CHILD | WS_VISIBLE, front);
  // This call and the move below set up the state that the "same" cases ask for again, before the
  // first link is taken.
  ASSERT_TRUE(set_foreground_window(front));
  move_window(child, Rect{1, 2, 30, 40});
  const std::filesystem::path table = window_table_path();
  // The link lies in the table's own folder, since a hard link cannot cross file systems.
  const std::filesystem::path before = table.string() + ".before";
  // The cases share their windows and depend on their order. The last one has something to write
  // only because the case before it put back above front.
  struct Case {
    const char* what;
    std::function<void()> call;
    bool writes;
  } cases[] = {
      {"the same text", [&] { ASSERT_TRUE(set_window_text(child, "status").ok()); }, false},
      {"a new text", [&] { ASSERT_TRUE(set_window_text(child, "12%").ok()); }, true},
      {"a shown window shown", [&] { show_window(child, SW_SHOW); }, false},
      {"a shown window hidden", [&] { show_window(child, SW_HIDE); }, true},
      {"an enabled window enabled", [&] { enable_window(child, true); }, false},
      {"an enabled window disabled", [&] { enable_window(child, false); }, true},
      {"the same rectangle",
       [&] {
         move_window(child, Rect{1, 2, 30, 40});
       },
       false},
      {"the top window raised", [&] { ASSERT_TRUE(bring_window_to_top(child)); }, false},
      {"the foreground made foreground", [&] { ASSERT_TRUE(set_foreground_window(front)); }, false},
      {"the top window put on top",
       [&] { set_window_pos(front, HWND_TOP, {}, SWP_NOMOVE | SWP_NOSIZE); }, false},
      {"the back window raised", [&] { ASSERT_TRUE(bring_window_to_top(back)); }, true},
      {"a new foreground", [&] { ASSERT_TRUE(set_foreground_window(front)); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // create_hard_link fails when the name exists, so the link of the previous case goes first.
    // Removing a missing file is no error.
    std::filesystem::remove(before);
    std::filesystem::create_hard_link(table, before);
    c.call();
    // equivalent() asks whether both names lead to the same file, not whether the contents match.
    // A write puts a new file under the table's name, while the link stays with the old one.
    EXPECT_EQ(std::filesystem::equivalent(table, before), !c.writes);
  }
  EXPECT_THAT(enum_windows(), ElementsAre(front, back));
  EXPECT_EQ(get_window_text(child), "12%");
  EXPECT_FALSE(is_window_visible(child));
  EXPECT_FALSE(is_window_enabled(child));
  std::filesystem::remove(before);
}

TEST_F(WindowsTest, DestroyTakesDescendantsAndOwnedWindowsParentFirst) {
  std::vector<std::string> destroyed;
  auto recorder = [&](const std::string& name) {
    // The name is copied into the procedure, because the parameter may be gone when WM_DESTROY
    // arrives. The list is shared by reference, so the procedures record into one sequence.
    return [&destroyed, name](Hwnd, Uint message, WParam, LParam) -> LResult {
      if (message == WM_DESTROY)
        destroyed.push_back(name);
      // This also answers WM_CREATE, where -1 would cancel the window.
      return 0;
    };
  };
  Hwnd top = make("top", 0, kNoWindow, kNoWindow, recorder("top"));
  Hwnd child = make("child", WS_CHILD, top, kNoWindow, recorder("child"));
  Hwnd grandchild = make("grandchild", WS_CHILD, child, kNoWindow, recorder("grandchild"));
  // It has no recorder, so the list of destroyed names has three entries although four windows go;
  // its end is checked with is_window.
  Hwnd owned = make("owned", 0, kNoWindow, top);
  Hwnd other = make("other");
  // A child cannot be the foreground window itself; the call passes on to its top-level window.
  ASSERT_TRUE(set_foreground_window(child));
  EXPECT_EQ(get_foreground_window(), top);

  ASSERT_TRUE(destroy_window(top).ok());
  EXPECT_THAT(destroyed, ElementsAre("top", "child", "grandchild"));
  for (Hwnd gone : {top, child, grandchild, owned})
    EXPECT_FALSE(is_window(gone));
  EXPECT_TRUE(is_window(other));
  // No other window takes over the foreground, although one is still there.
  EXPECT_EQ(get_foreground_window(), kNoWindow);
  EXPECT_EQ(destroy_window(top).error().code, kErrorInvalidWindowHandle);
}

TEST_F(WindowsTest, CreationRulesAndThreadOwnership) {
  // A WS_CHILD window without a parent is refused.
  CreateParams orphan;
  orphan.style = WS_CHILD;
  EXPECT_FALSE(create_window(orphan, nullptr).ok());
  Hwnd refused = kNoWindow;
  auto cancelled =
      create_window(CreateParams{}, [&](Hwnd hwnd, Uint message, WParam, LParam) -> LResult {
        // The handle exists before WM_CREATE is sent. Keeping it here is how the test gets hold of
        // it, as the failed result carries only an error.
        refused = hwnd;
        return message == WM_CREATE ? -1 : 0;
      });
  EXPECT_FALSE(cancelled.ok());
  EXPECT_FALSE(is_window(refused));

  Hwnd mine = make("mine");
  Hwnd theirs = kNoWindow;
  Result<void> from_other = Success{};
  // The thread tries two things: to destroy a window of the main thread, which is denied, and to
  // make one of its own, which must vanish when the thread ends.
  std::thread other([&] {
    from_other = destroy_window(mine);
    CreateParams params;
    params.title = "theirs";
    theirs = create_window(params, nullptr).value();
  });
  // Joining comes before the checks: it makes the thread's writes to both variables visible here
  // and ensures the thread has ended.
  other.join();
  EXPECT_EQ(from_other.error().code, kErrorAccessDenied);
  EXPECT_TRUE(is_window(mine));
  // The thread ended, and its windows with it.
  EXPECT_FALSE(is_window(theirs));
}

TEST_F(WindowsTest, SetParentMovesBetweenTopLevelAndChild) {
  Hwnd a = make("a");
  Hwnd b = make("b");
  // b was made without WS_CHILD, and set_parent alone takes it out of the top-level list.
  ASSERT_TRUE(set_parent(b, a).ok());
  EXPECT_THAT(enum_windows(), ElementsAre(a));
  EXPECT_THAT(get_children(a), ElementsAre(b));
  EXPECT_FALSE(set_parent(a, b).ok());  // a window cannot go inside its own child
  ASSERT_EQ(set_parent(b, kNoWindow).value(), a);
  EXPECT_THAT(enum_windows(), ElementsAre(b, a));
}

}  // namespace
}  // namespace platform::win

namespace platform::win {
namespace {

class WindowPlacementTest : public ::testing::Test {
 protected:
  Hwnd make(Uint style, Hwnd parent, const Rect& rect) {
    CreateParams params;
    params.class_name = "TestClass";
    params.style = style;
    params.parent = parent;
    params.rect = rect;
    return create_window(params, nullptr).value();
  }
  testing::TestDesktop desktop_;
};

// below is made first and so starts under above; the marks have to overrule that order.
TEST_F(WindowPlacementTest, TopmostWindowsAreMarkedRaisedAndUnmarked) {
  Hwnd below = make(WS_POPUP, kNoWindow, {0, 0, 10, 10});
  Hwnd above = make(WS_POPUP, kNoWindow, {0, 0, 10, 10});
  ASSERT_TRUE(
      set_window_pos(below, HWND_TOPMOST, {0, 0, 300, 200}, SWP_FRAMECHANGED | SWP_DEFERERASE));
  EXPECT_TRUE(is_topmost(below));
  EXPECT_EQ(enum_windows().front(), below);
  EXPECT_EQ(get_window_rect(below), (Rect{0, 0, 300, 200}));
  // Raising another window, also by showing it, leaves it below the topmost one.
  ASSERT_TRUE(set_window_pos(above, HWND_TOP, {}, SWP_NOMOVE | SWP_NOSIZE));
  show_window(above, SW_SHOWNORMAL);
  EXPECT_EQ(enum_windows().front(), below);
  // Without its mark below gets no precedence any more, so above comes first without being raised
  // again.
  ASSERT_TRUE(set_window_pos(below, HWND_NOTOPMOST, {}, SWP_NOMOVE | SWP_NOSIZE));
  EXPECT_EQ(enum_windows().front(), above);
  EXPECT_FALSE(is_topmost(below));
  EXPECT_EQ(get_window_rect(below), (Rect{0, 0, 300, 200})) << "NOMOVE and NOSIZE keep the place";
  // Only the corner is taken from the rectangle. The old size of 10 by 10 stays, which gives 5 +
  // 10 = 15 and 6 + 10 = 16.
  ASSERT_TRUE(set_window_pos(above, HWND_TOP, {5, 6, 0, 0}, SWP_NOSIZE));
  EXPECT_EQ(get_window_rect(above), (Rect{5, 6, 15, 16}));
  EXPECT_FALSE(set_window_pos(12345, HWND_TOP, {}, 0));
}

TEST_F(WindowPlacementTest, ClientRectanglesMapThroughEveryParent) {
  Hwnd top = make(WS_POPUP, kNoWindow, {100, 50, 900, 650});
  Hwnd child = make(WS_CHILD, top, {10, 20, 410, 320});
  Hwnd grandchild = make(WS_CHILD, child, {1, 1, 2, 2});
  // The corners of the window and its parents add up: 100 + 10 + 1 = 111 across and 50 + 20 + 1 =
  // 71 down.
  EXPECT_EQ(client_to_screen(grandchild, {0, 0, 5, 5}), (Rect{111, 71, 116, 76}));
  // The child's corner is at 110, 70 on the screen, and that is taken off each edge.
  EXPECT_EQ(screen_to_client(child, {110, 70, 120, 80}), (Rect{0, 0, 10, 10}));
  EXPECT_EQ(screen_to_client(child, client_to_screen(child, {3, 4, 5, 6})), (Rect{3, 4, 5, 6}));
}

TEST_F(WindowPlacementTest, TheScreenSizeIsSettable) {
  EXPECT_EQ(screen_rect(), (Rect{0, 0, 1920, 1080}));
  set_screen_size(1280, 720);
  EXPECT_EQ(screen_rect(), (Rect{0, 0, 1280, 720}));
  // The size holds for the whole process, so it is put back for tests that run later and expect
  // the default.
  set_screen_size(1920, 1080);
}

}  // namespace
}  // namespace platform::win
