/*
 * Builds small window trees on a test desktop and checks which windows the title searches pick and
 * which window is activated. The fixture creates the owner window, the palette set and nested
 * children; the tests then vary titles, ownership and Z order. Creation order matters: a new
 * top-level window lies above the older ones, and siblings are listed in the order they were made.
 */
#include "client/handoff/cad_windows.h"

#include <gtest/gtest.h>

#include "platform/win/test_desktop.h"
#include "platform/win/windows.h"

namespace win = platform::win;

namespace {

class CadWindowsTest : public ::testing::Test {
 protected:
  win::Hwnd make(const std::string& title, win::Hwnd parent = win::kNoWindow,
                 win::Hwnd owner = win::kNoWindow) {
    win::CreateParams params;
    params.class_name = "Afx";
    params.title = title;
    // A window with a parent becomes a child, which enum_windows does not list; one with only an
    // owner stays a top-level popup, so the palette set can be found.
    params.style = parent ? win::WS_CHILD : win::WS_POPUP;
    params.parent = parent;
    params.owner = owner;
    return win::create_window(params, nullptr).value();
  }
  // AutoCAD's main window (minimised), the palette set it owns, and the palette deep inside.
  struct Session {
    win::Hwnd acad, set, palette;
  };
  Session session(const std::string& set_title = "Acorel ATELION-STANDARD 2018",
                  const std::string& palette_title = "(RIROVOZOZU)", bool owned = true) {
    Session s{};
    if (owned) {
      s.acad = make("AutoCAD 2018 - [Drawing1.dwg]");
      win::show_window(s.acad, win::SW_SHOWMINIMIZED);
    }
    s.set = make(set_title, win::kNoWindow, s.acad);
    win::Hwnd frame = make("frame", s.set);
    // A near miss placed ahead of the palette: a search by part of the title would stop here.
    make("(RIROVOZOZU) other", frame);
    win::Hwnd inner = make("inner", frame);
    s.palette = make(palette_title, inner);
    make("(RIROVOZOZU)", s.set);  // a later sibling: the depth-first search stops before it
    return s;
  }
  platform::win::testing::TestDesktop desktop_;
};

TEST_F(CadWindowsTest, FindsThePaletteDepthFirstAndActivatesAutoCAD) {
  Session s = session();
  EXPECT_EQ(FindCadMainWindow(), s.set);
  EXPECT_EQ(GetCadCommandWindow(), s.palette);
  // GetCadCommandWindow only searches, so the main window is still minimised until the activating
  // call.
  EXPECT_TRUE(win::is_iconic(s.acad));
  EXPECT_EQ(ActivateCadCommandWindow(), s.palette);
  EXPECT_FALSE(win::is_iconic(s.acad));
  EXPECT_EQ(win::get_foreground_window(), s.acad);
}

TEST_F(CadWindowsTest, WithoutAnOwnerThePaletteComesForward) {
  Session s = session("ATELION-STANDARD", "(RIROVOZOZU)", false);
  make("another window on top");
  EXPECT_EQ(ActivateCadCommandWindow(), s.palette);
  // The palette is a child, so bringing it forward raises its top-level window, the set, above the
  // one made just before.
  EXPECT_EQ(win::get_foreground_window(), s.set);
  EXPECT_EQ(win::enum_windows().front(), s.set);
}

TEST_F(CadWindowsTest, TitlesMustMatchExactlyAndCaseCounts) {
  Session s = session("Acorel atelion-standard", "(RIROVOZOZU)");
  EXPECT_EQ(FindCadMainWindow(), win::kNoWindow);
  ASSERT_TRUE(win::set_window_text(s.set, "ATELION-STANDARD").ok());
  ASSERT_TRUE(win::set_window_text(s.palette, "(rirovozozu)").ok());
  // The later sibling titled exactly so is the one found now.
  win::Hwnd found = GetCadCommandWindow();
  EXPECT_NE(found, s.palette);
  EXPECT_EQ(win::get_window_text(found), "(RIROVOZOZU)");
}

TEST_F(CadWindowsTest, APaletteSetWithoutThePaletteActivatesNothing) {
  win::Hwnd acad = make("AutoCAD");
  win::show_window(acad, win::SW_MINIMIZE);
  win::Hwnd set = make("ATELION-STANDARD", win::kNoWindow, acad);
  make("(RIROVOZOZU)x", set);
  EXPECT_EQ(GetCadCommandWindow(), win::kNoWindow);
  EXPECT_EQ(ActivateCadCommandWindow(), win::kNoWindow);
  // The palette is looked for before anything is restored, so a failed search leaves AutoCAD
  // minimised.
  EXPECT_TRUE(win::is_iconic(acad));
  EXPECT_EQ(win::get_foreground_window(), win::kNoWindow);
}

TEST_F(CadWindowsTest, TheFirstSessionInZOrderWinsAndOnlyTheFirst255CharactersCount) {
  Session older = session();
  Session newer = session();
  EXPECT_EQ(GetCadCommandWindow(), newer.palette);
  // Raising the older set puts it first in Z order, so its session is now the one found.
  ASSERT_TRUE(win::set_foreground_window(older.set));
  EXPECT_EQ(GetCadCommandWindow(), older.palette);
  // The marker beyond the 255th character is not seen.
  ASSERT_TRUE(win::set_window_text(older.set, std::string(250, 'x') + "ATELION-STANDARD").ok());
  // After 250 x's only "ATELI" fits into 255 characters, so the older set no longer matches and
  // the search goes on to the newer one.
  EXPECT_EQ(GetCadCommandWindow(), newer.palette);
  EXPECT_EQ(GetWindowTitle(older.set).size(), 255u);
}

}  // namespace
