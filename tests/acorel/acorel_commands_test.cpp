// The plug-in's drawing work in a cadhost of its own, driven as the client drives it:
// records through the client's CWorkOperate, typed commands through the control socket,
// the drawings checked with ezdxf.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "client/docservices/cad_windows.h"
#include "client/docservices/work_operate.h"
#include "platform/cad/db/database.h"
#include "platform/cad/host/host_test_support.h"
#include "platform/cad/refs/xrefs.h"
#include "platform/cad/test_support.h"
#include "platform/fs/folders.h"
#include "platform/win/messages.h"
#include "platform/win/windows.h"
#include "testkit/child_process.h"

namespace cad = platform::cad;
namespace win = platform::win;

namespace {

constexpr int kHostStartTimeoutMs = 30000;
constexpr int kHostExitTimeoutMs = 30000;

class AcorelCommandsTest : public cad::testing::HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    add_entries({{"Acorel", ACOREL_PLUGIN, 2, false}});
    const std::filesystem::path handoff = platform::fs::atelion_folder();
    std::filesystem::create_directories(handoff);
    std::ofstream(handoff / "ClientUser.ini")
        << "[Setting]\r\nWorkPath=" << work_.string() << "\r\n";
    win::CreateParams params;
    params.class_name = "AtelionMainFrame";
    params.title = "Nimbrel";
    frame_ = win::create_window(
                 params,
                 [](win::Hwnd, win::Uint, win::WParam, win::LParam) -> win::LResult { return 0; })
                 .value();
  }
  void TearDown() override {
    (void)win::destroy_window(frame_);
    HostFixture::TearDown();
  }
  std::string Type(const std::string& lines) { return cad::testing::send_control(socket_, lines); }
  std::string Facts(const std::string& code, const std::filesystem::path& file) {
    return cad::testing::command_output(cad::testing::python() + "-c \"" + code + "\" '" +
                                        file.string() + "'");
  }

  std::filesystem::path socket_;
  win::Hwnd frame_ = win::kNoWindow;
};

TEST_F(AcorelCommandsTest, BindingThroughTheRecordKeepsNestedContent) {
  const cad::testing::ScriptRun made = cad::testing::run_python_script(
      ATELION_SOURCE_DIR "/cadplugin/core/testdata/make_reference_set.py", {work_.string()});
  ASSERT_EQ(made.exit_code, 0) << made.output;
  // host.dwg references walls.dxf, which references pipe.dxf.
  const auto host_file = work_ / "host.dwg";
  {
    cad::Database db;
    ASSERT_TRUE(db.read_dxf_file(work_ / "host.dxf").ok());
    ASSERT_TRUE(cad::attach_xref(db, host_file, "./walls.dxf", "walls", false, {}).ok());
    ASSERT_TRUE(db.save_as(host_file).ok());
  }
  const auto first = work_ / "first.dwg";
  cad::testing::make_drawing(first);
  const auto rules = work_ / "user.rules";
  std::ofstream(rules) << "box 图库控件没有注册成功，请手动重新注册！ => IDOK\n";
  socket_ = work_ / "cadhost.sock";
  ::setenv("CADHOST_CONTROL", socket_.c_str(), 1);
  auto started = testkit::ChildProcess::Start((install_ / "acad.exe").string(),
                                              {"--user", rules.string(), first.string()});
  ::unsetenv("CADHOST_CONTROL");
  ASSERT_TRUE(started.ok());
  testkit::ChildProcess host = std::move(started).value();
  win::Hwnd palette = win::kNoWindow;
  ASSERT_TRUE(PumpUntil(
      [&] {
        palette = GetCadCommandWindow();
        return palette != win::kNoWindow && std::filesystem::exists(socket_);
      },
      kHostStartTimeoutMs));
  docservices::CWorkOperate operate(palette, frame_);

  // Code 47: no reference left, all the content kept, the downloaded copies gone.
  ASSERT_TRUE(operate.BindXrefs(host_file.string()));
  EXPECT_FALSE(std::filesystem::exists(work_ / "walls.dxf"));
  EXPECT_FALSE(std::filesystem::exists(work_ / "pipe.dxf"));
  EXPECT_EQ(Facts("import ezdxf,sys; d=ezdxf.readfile(sys.argv[1]); "
                  "print(sum(1 for b in d.blocks if b.block_record.is_xref)); "
                  "print(sorted(e.dxftype() for b in d.blocks if not b.name.startswith('*') "
                  "for e in b if e.dxftype() != 'INSERT'))",
                  host_file),
            "0\n['CIRCLE', 'LINE']\n");

  Type("QUIT\n");
  EXPECT_EQ(host.Wait(kHostExitTimeoutMs), 0);
  EXPECT_EQ(cad::testing::read_text(rules.string() + ".transcript").find("unexpected"),
            std::string::npos);
}

}  // namespace
