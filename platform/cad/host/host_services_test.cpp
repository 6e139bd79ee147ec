// The host's services to plug-ins beyond the command line: views and window states, file
// search, the status-bar meter, highlight and the message hook.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "platform/cad/base/status.h"
#include "platform/cad/host/cad_host.h"
#include "platform/cad/host/host_test_support.h"
#include "platform/cad/host/installed_files.h"
#include "platform/cad/host/palettes.h"
#include "platform/fs/folders.h"
#include "platform/registry/registry.h"
#include "platform/win/messages.h"
#include "platform/win/windows.h"
#include "testkit/file_bytes.h"

namespace platform::cad {
namespace {

using testing::in_order;

constexpr win::Uint kWmMButtonDown = 0x0207;
constexpr win::Uint kWmMButtonUp = 0x0208;
constexpr win::Uint kWmMouseWheel = 0x020A;

win::LParam at(int x, int y) {
  return static_cast<win::LParam>((static_cast<std::uint32_t>(y) << 16) |
                                  static_cast<std::uint32_t>(x));
}

class HostServicesTest : public testing::HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    add_entries({{"TestPlugin", TEST_PLUGIN, 2, false}});
    a_ = work_ / "a.dxf";
    testing::make_drawing(a_);
    host_ = std::make_unique<CadHost>(HostOptions{});
    host_->start();
  }
  void pump() {
    while (host_->pump_one_message()) {
    }
  }

  std::filesystem::path a_;
  std::unique_ptr<CadHost> host_;
};

TEST_F(HostServicesTest, ZoomWheelAndPanChangeTheViewAndTellTheReactors) {
  Document* doc = host_->documents().open(a_).value();
  const win::Rect client = doc->view_client();
  ASSERT_EQ(client.right, 960);
  ASSERT_EQ(client.bottom, 720);
  host_->clear_transcript();
  // A window twice as wide as high in a 4:3 window: the width decides the height.
  host_->type("ZOOM W 0,0 40,10\n");
  EXPECT_EQ(host_->get_variable("VIEWSIZE"), "30.0");
  EXPECT_EQ(host_->get_variable("VIEWCTR"), "20.0,5.0,0.0");
  EXPECT_TRUE(in_order(host_->transcript(), {"[reactor] view changed", "[reactor] ended ZOOM"}));

  // The corner pixel is the window's corner; a wheel notch forward over the centre zooms in.
  const Point3d corner = host_->pixel_to_world(0, 0);
  EXPECT_DOUBLE_EQ(corner.x, 0);
  EXPECT_DOUBLE_EQ(corner.y, 20);
  host_->clear_transcript();
  ASSERT_TRUE(win::post_message(doc->view_window(), kWmMouseWheel,
                                static_cast<win::WParam>(120) << 16, at(480, 360))
                  .ok());
  pump();
  EXPECT_DOUBLE_EQ(host_->current_view().height, 24);
  EXPECT_EQ(host_->current_view().center, (Point2d{20, 5}));
  EXPECT_NE(host_->transcript().find("[reactor] view changed"), std::string::npos);

  // A button-up nobody pressed moves nothing; a middle drag pans by the pixels moved.
  const ViewState before = host_->current_view();
  EXPECT_TRUE(win::post_message(doc->view_window(), kWmMButtonUp, 0, at(100, 100)).ok());
  pump();
  EXPECT_EQ(host_->current_view(), before);
  EXPECT_TRUE(win::post_message(doc->view_window(), kWmMButtonDown, 0, at(100, 100)).ok());
  EXPECT_TRUE(win::post_message(doc->view_window(), kWmMButtonUp, 0, at(130, 100)).ok());
  pump();
  EXPECT_NEAR(host_->current_view().center.x, 20 - 30 * (24.0 / 720), 1e-9);

  // View variables are read only.
  host_->clear_transcript();
  host_->type("VIEWSIZE\n");
  EXPECT_NE(host_->transcript().find("VIEWSIZE = 24.0 (read only)"), std::string::npos)
      << host_->transcript();
}

// Outside a command (application context) a drawing changes only while its document is
// locked; a command that leaves the resource handle pushed is told when it ends.
TEST_F(HostServicesTest, AnUnlockedEditIsRefusedAndABracketLeftOpenIsTold) {
  Document* doc = host_->documents().open(a_).value();
  Database& db = doc->database();
  // A window of the host's thread (a palette, say) whose messages change the drawing;
  // wparam 1 locks the document first.
  std::vector<Result<ObjectId>> added;
  win::CreateParams params;
  params.class_name = "EditingPalette";
  auto palette = win::create_window(
      params, [&](win::Hwnd, win::Uint message, win::WParam wparam, win::LParam) -> win::LResult {
        if (message != win::WM_USER)
          return 0;
        if (wparam == 1)
          doc->lock_for_write();
        added.push_back(db.add_layer(wparam == 1 ? "LOCKED" : "APP"));
        if (wparam == 1)
          doc->unlock();
        return 0;
      });
  ASSERT_TRUE(palette.ok());
  ASSERT_TRUE(win::post_message(palette.value(), win::WM_USER, 0, 0).ok());
  ASSERT_TRUE(win::post_message(palette.value(), win::WM_USER, 1, 0).ok());
  pump();
  ASSERT_EQ(added.size(), 2u);
  ASSERT_FALSE(added[0].ok());
  EXPECT_EQ(added[0].error().code, kStatusLockViolation);
  EXPECT_EQ(db.layer("APP"), nullptr);
  EXPECT_TRUE(added[1].ok());
  (void)win::destroy_window(palette.value());  // cleanup: the palette's checks are done

  ASSERT_TRUE(host_->commands()
                  .add_command("TESTS", "TESTEDIT", "TESTEDIT", kCmdModal,
                               [&] {
                                 EXPECT_TRUE(db.add_layer("CMD").ok());
                                 host_->push_resource_handle("m.arx");
                               })
                  .ok());
  host_->clear_transcript();
  host_->type("TESTEDIT\n");
  EXPECT_NE(db.layer("CMD"), nullptr);
  EXPECT_NE(host_->transcript().find("** TESTEDIT left the resource handle unbalanced (1). **\n"),
            std::string::npos)
      << host_->transcript();
  EXPECT_EQ(host_->resource_depth(), 0);
}

TEST_F(HostServicesTest, TilingLaysTheShownDocumentWindowsSideBySide) {
  const auto b = work_ / "b.dxf";
  const auto c = work_ / "c.dxf";
  testing::make_drawing(b);
  testing::make_drawing(c);
  Document* da = host_->documents().open(a_).value();
  Document* db = host_->documents().open(b).value();
  Document* dc = host_->documents().open(c).value();
  win::show_window(db->frame_window(), win::SW_MINIMIZE);
  win::show_window(dc->frame_window(), win::SW_SHOWMAXIMIZED);
  win::send_message(host_->main_window(), win::WM_COMMAND, 57652, 0);
  const win::Rect area = win::get_window_rect(host_->mdi_client());
  const int half = (area.right - area.left) / 2;
  EXPECT_EQ(win::get_window_rect(da->frame_window()),
            (win::Rect{0, 0, half, area.bottom - area.top}));
  EXPECT_EQ(win::get_window_rect(dc->frame_window()),
            (win::Rect{half, 0, 2 * half, area.bottom - area.top}));
  EXPECT_FALSE(win::is_zoomed(dc->frame_window()));
  EXPECT_TRUE(win::is_iconic(db->frame_window()));
  EXPECT_EQ(dc->view_client().right, half);
}

// What --register ships: the template a new drawing starts from, audited clean, and the
// fonts, each found by the search the drawing tools make.
TEST_F(HostServicesTest, TheRegistrationShipsTheTemplateAndTheFonts) {
  const auto acad_dwt = install_ / "Template" / "acad.dwt";
  const testing::ScriptRun audit =
      testing::run_fixture_script("check_dxf.py", {"--audit", acad_dwt.string()});
  EXPECT_EQ(audit.exit_code, 0) << audit.output;
  for (const char* font : kShippedShapeFonts)
    EXPECT_EQ(host_->find_file(font), install_ / "Fonts" / font);
  // With no drawing open, NEW takes the template; so does the automation's Documents.Add.
  ASSERT_EQ(host_->documents().count(), 0u);
  host_->type("NEW\n\n");
  host_->run_pending();
  ASSERT_EQ(host_->documents().count(), 1u) << host_->transcript();
  EXPECT_EQ(host_->documents().current()->file_name().filename(), "Drawing1.dwg");
}

TEST_F(HostServicesTest, FindFileSearchesTheSupportPathAndTheFontsFolder) {
  const auto support = fs::from_windows_path("C:\\Support");
  std::filesystem::create_directories(support);
  std::ofstream(support / "Sheet.dwt") << "template";
  // The client adds folders to the profile's path list; the host reads it when asked.
  const std::string profile_key = std::string("Software\\Autodesk\\AutoCAD\\R19.1\\") +
                                  kHostProduct + "\\Profiles\\" + kDefaultProfile + "\\General";
  auto key = registry::open_key(registry::Hive::kCurrentUser, profile_key, registry::kKeyAllAccess);
  ASSERT_TRUE(key.ok());
  ASSERT_TRUE(
      key.value()
          .set_string("ACAD", "C:\\Support\\;" + install_.string(), registry::ValueType::kExpandSz)
          .ok());

  EXPECT_EQ(host_->find_file("txt.shx"), install_ / "Fonts" / "txt.shx");
  EXPECT_EQ(host_->find_file("SHEET.DWT"), support / "Sheet.dwt");
  EXPECT_EQ(host_->find_file((support / "Sheet.dwt").string()), support / "Sheet.dwt");
  EXPECT_EQ(host_->find_file("none.shx"), std::filesystem::path());
  EXPECT_EQ(host_->find_file((support / "none.dwt").string()), std::filesystem::path());
}

TEST_F(HostServicesTest, MeterHighlightAndMessageHook) {
  host_->set_progress_meter("reading", 0, 10);
  host_->set_progress_meter_pos(42);
  EXPECT_EQ(host_->progress_meter().pos, 10);
  host_->set_progress_meter_pos(-1);
  EXPECT_EQ(host_->progress_meter().pos, 0);
  host_->restore_status_bar();
  EXPECT_FALSE(host_->progress_meter().shown);

  Document* doc = host_->documents().open(a_).value();
  const Database& db = doc->database();
  const auto* entity = db.object_as<Entity>(db.model_space()->live_entities().front());
  host_->highlight(*entity, true);
  EXPECT_TRUE(host_->is_highlighted(*entity));
  host_->documents().close(doc);
  EXPECT_EQ(host_->highlighted_count(), 0u);

  std::vector<win::Uint> seen;
  const int hook = host_->add_message_hook([&](win::Msg& msg, bool removed) {
    if (removed)
      seen.push_back(msg.message);
  });
  EXPECT_TRUE(win::post_message(host_->main_window(), win::WM_NULL, 0, 0).ok());
  EXPECT_TRUE(host_->pump_one_message());
  EXPECT_FALSE(host_->pump_one_message());
  host_->remove_message_hook(hook);
  EXPECT_TRUE(win::post_message(host_->main_window(), win::WM_NULL, 0, 0).ok());
  host_->pump_one_message();
  EXPECT_EQ(seen, (std::vector<win::Uint>{win::WM_NULL}));
}

}  // namespace
}  // namespace platform::cad

namespace platform::cad {
namespace {

// Only a test that names a folder in CADHOST_PALETTE_TRACE gets the records a palette
// receives, each whole, numbered in order; the palette's own procedure sees them as before.
TEST_F(HostServicesTest, PaletteRecordsAreTracedOnlyWhenATestAsks) {
  const std::filesystem::path trace = work_ / "trace";
  std::filesystem::create_directories(trace);
  PaletteSetOptions options;
  options.title = "Traced";
  PaletteSet* set = host_->palettes().create(options);
  ASSERT_NE(set, nullptr);
  std::vector<std::string> received;
  auto palette = set->add_palette(
      "Traced palette", [&](win::Hwnd, win::Uint message, win::WParam, win::LParam lparam) {
        if (message == win::WM_COPYDATA) {
          const auto* data = reinterpret_cast<const win::CopyDataStruct*>(lparam);
          received.emplace_back(static_cast<const char*>(data->lpData), data->cbData);
        }
        return win::LResult{1};
      });
  ASSERT_TRUE(palette.ok());
  auto send = [&](std::uintptr_t code, const std::string& bytes) {
    win::CopyDataStruct data{code, static_cast<std::uint32_t>(bytes.size()), bytes.data()};
    win::send_message(palette.value(), win::WM_COPYDATA, 0, reinterpret_cast<win::LParam>(&data));
  };
  const std::string record("\x01\0\0\0record", 10);
  send(1, record);
  EXPECT_TRUE(std::filesystem::is_empty(trace));
  ::setenv("CADHOST_PALETTE_TRACE", trace.c_str(), 1);
  send(1, record);
  send(999, "state");
  ::unsetenv("CADHOST_PALETTE_TRACE");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(trace))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 2u);
  EXPECT_TRUE(names[0].ends_with("-1.bin")) << names[0];
  EXPECT_TRUE(names[1].ends_with("-999.bin")) << names[1];
  EXPECT_EQ(testkit::ReadFileBytes(trace / names[0]), record);
  EXPECT_EQ(received, (std::vector<std::string>{record, record, "state"}));
  host_->palettes().destroy(set);
}

// A floating palette set stays on the screen, however large or far out it was asked for.
TEST_F(HostServicesTest, FloatingPaletteSetsStayOnTheScreen) {
  win::set_screen_size(1440, 900);
  struct Case {
    const char* what;
    win::Rect wanted;
    win::Rect placed;
  };
  const Case cases[] = {
      {"as tall as the host's frame", {0, 0, 960, 960}, {0, 0, 960, 900}},
      {"beyond the right edge", {1300, 100, 1600, 400}, {1140, 100, 1440, 400}},
      {"above and left of it", {-50, -20, 250, 580}, {0, 0, 300, 600}},
      {"on it already", {100, 100, 400, 700}, {100, 100, 400, 700}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PaletteSetOptions options;
    options.title = c.what;
    options.floating_rect = c.wanted;
    PaletteSet* set = host_->palettes().create(options);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(win::get_window_rect(set->window()), c.placed);
    auto palette = set->add_palette("inside", nullptr);
    ASSERT_TRUE(palette.ok());
    EXPECT_EQ(win::get_window_rect(palette.value()).height(), c.placed.height());
    // Sizing it later keeps it on the screen too.
    EXPECT_EQ(set->set_size(300, 2000), (win::Rect{c.placed.left, 0, c.placed.left + 300, 900}));
    host_->palettes().destroy(set);
  }
  win::set_screen_size(1920, 1080);
}

}  // namespace
}  // namespace platform::cad
