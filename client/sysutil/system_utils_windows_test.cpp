/*
 * Checks the search for the add-in's window on a simulated desktop. Each test creates a
 * TestDesktop first, fills it from a list of window descriptions through MakeAll, and compares the
 * handles found with those recorded at creation. The list order matters, since it decides which
 * window is on top and therefore which is searched first. One table covers which window is found;
 * two further tests cover what happens to the foreground and to a minimised Revit window.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "client/sysutil/system_utils.h"
#include "platform/win/test_desktop.h"
#include "platform/win/windows.h"

namespace {

namespace win = platform::win;

// Filled by position in the tests, so the order of the fields is part of how the cases read.
struct TopWindow {
  const char* title;
  std::vector<const char*> children;
  // A window inside the first child, titled as the add-in: not a direct child.
  bool addinGrandchild = false;
  bool minimised = false;
};

// Made bottom first: the last one ends up topmost.
struct MadeWindows {
  std::vector<win::Hwnd> tops;
  std::vector<std::vector<win::Hwnd>> children;
};

// A failed creation is recorded as a test failure but does not stop the test; the caller then gets
// kNoWindow.
win::Hwnd Make(const std::string& title, win::Hwnd parent, win::Uint style = 0) {
  win::CreateParams params;
  params.class_name = parent == win::kNoWindow ? "RevitTestFrame" : "RevitTestChild";
  params.title = title;
  params.parent = parent;
  params.style = style | (parent == win::kNoWindow ? win::WS_VISIBLE : win::WS_CHILD);
  auto made = win::create_window(params, nullptr);
  EXPECT_TRUE(made.ok());
  return made.ok() ? made.value() : win::kNoWindow;
}

// Handles are stored under the same indexes as the descriptions, so a case can name its expected
// window as {top, child}. A top window with `addinGrandchild` needs at least one child, because
// at(0) throws on an empty list.
MadeWindows MakeAll(const std::vector<TopWindow>& tops) {
  MadeWindows made;
  for (const TopWindow& top : tops) {
    win::Hwnd frame = Make(top.title, win::kNoWindow, top.minimised ? win::WS_MINIMIZE : 0);
    made.tops.push_back(frame);
    made.children.emplace_back();
    for (const char* child : top.children)
      made.children.back().push_back(Make(child, frame));
    if (top.addinGrandchild)
      Make(kRevitAddinWindowTitle, made.children.back().at(0));
  }
  return made;
}

TEST(FindRevitAddinWindowTest, Table) {
  struct Case {
    const char* name;
    std::vector<TopWindow> tops;
    // {top, child} of the expected window; nullopt for none.
    std::optional<std::pair<int, int>> found;
  };
  // In the cases with two Revit windows, index 1 is made last and is searched first. With the
  // add-in in both, {1, 0} wins; with it only under index 0, the search must go on past the
  // topmost.
  const Case cases[] = {
      {"the add-in inside Revit",
       {{"Autodesk Revit 2020 - [项目1 - 楼层平面: 标高 1]", {"MDIClient", "(ZUVAVAVUVA)"}}},
       std::pair{0, 1}},
      {"the mark is case-sensitive", {{"autodesk revit 2020", {"(ZUVAVAVUVA)"}}}, std::nullopt},
      {"the child title is exact",
       {{"Revit", {"(ZUVAVAVUVA) ", "(zuvavavuva)", "ZUVAVAVUVA"}}},
       std::nullopt},
      {"only direct children count", {{"Revit", {"MDIClient"}, true}}, std::nullopt},
      {"an add-in child outside Revit", {{"Notepad", {"(ZUVAVAVUVA)"}}}, std::nullopt},
      {"the topmost Revit without it, the next with it",
       {{"Revit 2019", {"(ZUVAVAVUVA)"}}, {"Revit 2020", {"MDIClient"}}},
       std::pair{0, 0}},
      {"two with it: the topmost",
       {{"Revit 2019", {"(ZUVAVAVUVA)"}}, {"Revit 2020", {"(ZUVAVAVUVA)"}}},
       std::pair{1, 0}},
      {"no windows at all", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, before its windows.
    win::testing::TestDesktop desktop;
    MadeWindows made = MakeAll(c.tops);
    win::Hwnd expected = c.found ? made.children[c.found->first][c.found->second] : win::kNoWindow;
    // The plain search runs first because FindRevitMainWindow may also restore and raise the
    // window it finds.
    EXPECT_EQ(FindRevitAddinWindow(), expected);
    EXPECT_EQ(FindRevitMainWindow(), expected);
  }
}

TEST(FindRevitMainWindowTest, RestoresAndRaisesTheRevitWindowOfTheAddin) {
  win::testing::TestDesktop desktop;
  // From top to bottom: the other program, Revit 2020 without the add-in, then the minimised Revit
  // 2019 with it. The search remembers Revit 2020 first and must replace it with Revit 2019 before
  // anything is raised.
  MadeWindows made = MakeAll({{"Revit 2019", {"(ZUVAVAVUVA)"}, false, true},
                              {"Revit 2020", {"MDIClient"}},
                              {"Other program", {}}});
  // Putting another program in front makes the later change of foreground visible.
  ASSERT_TRUE(win::set_foreground_window(made.tops[2]));
  EXPECT_EQ(FindRevitMainWindow(), made.children[0][0]);
  EXPECT_EQ(win::get_foreground_window(), made.tops[0]);
  EXPECT_FALSE(win::is_iconic(made.tops[0]));
  EXPECT_EQ(win::enum_windows().front(), made.tops[0]);
}

TEST(FindRevitMainWindowTest, WithoutTheAddinNothingIsRaised) {
  win::testing::TestDesktop desktop;
  // A Revit window is remembered, but without the add-in it stays where it is.
  MadeWindows made = MakeAll({{"Revit 2020", {"MDIClient"}, false, true}, {"Other program", {}}});
  ASSERT_TRUE(win::set_foreground_window(made.tops[1]));
  // The search returns no add-in, so the function leaves before the restore and raise steps
  // although a Revit window was remembered.
  EXPECT_EQ(FindRevitMainWindow(), win::kNoWindow);
  EXPECT_EQ(win::get_foreground_window(), made.tops[1]);
  EXPECT_TRUE(win::is_iconic(made.tops[0]));
}

}  // namespace
