// The main window's drawing tools: the thumbnail of a drawing ezdxf made, also asked from
// another thread (a page's upload), and of a file that is no drawing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>

#include "client/app/atelion_app.h"
#include "client/mainframe/client_window.h"
#include "client/mainframe/testing/outside_controls.h"
#include "platform/com/runtime.h"
#include "platform/fs/folders.h"
#include "platform/ui/paint/image.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/win/messages.h"
#include "platform/win/test_desktop.h"
#include "testkit/child_process.h"

namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace win = platform::win;

// The temporary files the thumbnails were written to ("DCM….tmp").
int PictureFilesLeft() {
  int left = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(platform::fs::temp_folder(), ec))
    left += entry.path().filename().string().rfind("DCM", 0) == 0;
  return left;
}

TEST(DwgThumbnailTest, ADrawingGivesAPictureThatShowsItAndAnythingElseNone) {
  win::testing::TestDesktop desktop;
  ui::ScriptedUser user;
  ui::ScopedUser installed(&user);
  platform::com::ApartmentScope apartment;
  CAtelionApp app;
  std::string bytes;
  EXPECT_EQ(app.GetDwgThumbnail("plan.dwg", bytes), 0) << "no main window yet";

  mainframe::testing::RunComRegister(COM_REGISTER, OUTSIDE_CONTROLS, {"/32"});
  const fs::path drawing = desktop.folder() / "plan.dwg";
  const std::string make =
      "PATH=\"$(getconf PATH)\" python3 -c \"import ezdxf, sys; d = ezdxf.new('R2004'); "
      "m = d.modelspace(); m.add_line((0, 0), (1600, 900)); m.add_circle((800, 450), 300); "
      "d.saveas(sys.argv[1])\" '" +
      drawing.string() + "'";
  ASSERT_EQ(std::system(make.c_str()), 0);
  const fs::path junk = desktop.folder() / "junk.dwg";
  std::ofstream(junk) << "no drawing at all";
  fs::create_directories(platform::fs::temp_folder());

  auto window = CreateClientWindow(app);
  ASSERT_TRUE(window.ok()) << window.error().message;
  ASSERT_EQ(app.GetDwgThumbnail(drawing.string(), bytes), 1);
  const fs::path png = desktop.folder() / "thumbnail.png";
  std::ofstream(png, std::ios::binary) << bytes;
  auto picture = ui::Image::load_png(png);
  ASSERT_TRUE(picture.ok());
  EXPECT_EQ(picture.value().width(), 160);
  EXPECT_EQ(picture.value().height(), 90);
  // The diagonal crosses the middle of the picture.
  int dark = 0;
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 160; ++x)
      dark += ui::red_of(picture.value().pixel(x, y)) < 128;
  EXPECT_GT(dark, 150);
  EXPECT_EQ(PictureFilesLeft(), 0);

  // The control belongs to the main thread, which draws it while the asking thread waits.
  std::string asked;
  auto fromPage =
      std::async(std::launch::async, [&] { return app.GetDwgThumbnail(drawing.string(), asked); });
  ASSERT_TRUE(testkit::WaitFor(
      [&] {
        win::Msg msg;
        while (win::peek_message(&msg, win::PM_REMOVE))
          win::dispatch_message(msg);
        return fromPage.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
      },
      60000));
  EXPECT_EQ(fromPage.get(), 1);
  EXPECT_EQ(asked, bytes);
  EXPECT_EQ(PictureFilesLeft(), 0);

  std::string none;
  EXPECT_EQ(app.GetDwgThumbnail(junk.string(), none), 0);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(PictureFilesLeft(), 0);
}

}  // namespace
