// The palette's records and the commands around them in a cadhost of its own, as the client
// and a person meet them: the insert's prompts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/handoff/handoff_ini.h"
#include "client/handoff/plugin_notice_files.h"
#include "client/handoff/work_operate.h"
#include "common/handoff/codes.h"
#include "common/handoff/file_names.h"
#include "common/handoff/work_operate_data.h"
#include "platform/cad/host/host_test_support.h"
#include "platform/cad/test_support.h"
#include "platform/fs/folders.h"
#include "platform/win/messages.h"
#include "tests/acorel/acorel_host_fixture.h"

namespace cad = platform::cad;
namespace win = platform::win;

namespace {

using acorel_tests::kNoticeTimeoutMs;

class PaletteRecordsTest : public acorel_tests::AcorelHostFixture {
 protected:
  // A record as the client sends it, with the palette's answer.
  win::LResult SendRecord(win::Hwnd palette, int code, const std::string& path,
                          const std::string& text) {
    auto record = std::make_unique<WorkOperateData>();
    record->nCmd = code;
    EXPECT_TRUE(SetRecordText(record->szPath, path).ok());
    EXPECT_TRUE(SetRecordText(record->szText, text).ok());
    win::CopyDataStruct data;
    data.dwData = static_cast<std::uintptr_t>(code);
    data.cbData = kWorkOperateDataSize;
    data.lpData = record.get();
    return win::send_message(palette, win::WM_COPYDATA, frame_,
                             reinterpret_cast<win::LParam>(&data));
  }
  std::string Python(const std::string& code, const std::filesystem::path& file) {
    return cad::testing::command_output(cad::testing::python() + "-c \"" + code + "\" '" +
                                        file.string() + "'");
  }
};

// The insert's scale prompt takes no 0: asked again, as the host's own insert asks.
TEST_F(PaletteRecordsTest, AnInsertAsksAgainForAScaleOfZero) {
  const auto first = work_ / "first.dwg";
  cad::testing::make_drawing(first);
  const auto library = work_ / "lib.dxf";
  const cad::testing::ScriptRun drawn = cad::testing::run_python_script(
      ATELION_SOURCE_DIR "/cadplugin/commands/testdata/make_library_drawing.py",
      {library.string()});
  ASSERT_EQ(drawn.exit_code, 0) << drawn.output;
  const win::Hwnd palette = StartHost("", first);
  ASSERT_NE(palette, win::kNoWindow);
  handoff::CWorkOperate operate(palette, frame_);
  SendRecordAndType([&] { EXPECT_TRUE(operate.InsertBlock(library.string())); },
                    "1、请指定插入点，按ESC键取消退出:", "100,50\n0\n0\n-0\n2\nN\n");
  EXPECT_TRUE(WaitForOutput("Value must be nonzero."));
  EXPECT_TRUE(WaitForOutput("Value must be nonzero."));
  Type("QSAVE\n");
  EXPECT_NE(Facts(first).find("insert lib 100.00 50.00 0.00 2.00\n"), std::string::npos)
      << Facts(first);
  StopHost();
}

}  // namespace
