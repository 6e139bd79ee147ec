// The batch plot manager's cross-process tests: the plug-in in a cadhost started through
// "acad.exe", as the client starts it, with the client's "AtelionMainFrame" window, which
// takes notice 41 and reads the results as the client does on it.
#pragma once

#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "client/handoff/handoff_ini.h"
#include "client/transfer/oss_file_info.h"
#include "common/handoff/codes.h"
#include "platform/cad/host/host_test_support.h"
#include "platform/fs/folders.h"
#include "platform/profile/profile.h"
#include "platform/win/messages.h"
#include "platform/win/windows.h"
#include "testkit/child_process.h"
#include "testkit/file_bytes.h"
#include "tests/acorel/acorel_client_fixture.h"

namespace batch_plot_testing {

inline constexpr int kHostStartTimeoutMs = 30000;
inline constexpr int kHostExitTimeoutMs = 30000;
inline constexpr int kRunTimeoutMs = 120000;

inline Json::Value PlotParameters(const std::map<std::string, std::string>& values) {
  Json::Value list(Json::arrayValue);
  for (const auto& [key, value] : values) {
    Json::Value item;
    item["ParaKey"] = key;
    item["ParaValue"] = value;
    list.append(item);
  }
  return list;
}

// The plot settings as the client hands them over: the frame block "TK" with its name and
// code attributes "TZMC" and "TZBH", PDFs through "Tovra PDF", and `more`, which wins where
// it names one of those.
inline platform::Result<void> WritePlotSettings(std::map<std::string, std::string> more) {
  more.insert({{"T0_BlockName", "TK"},
               {"T0_MarkDwgName", "TZMC"},
               {"T0_MarkDwgCode", "TZBH"},
               {"DefPdfDriver", "Tovra PDF"}});
  return WriteCmdSetIni(PlotParameters(more), Json::Value(Json::objectValue));
}

// One drawing of a batch as the client lists it.
struct BatchDrawing {
  std::string name;  // its file name on the platform
  std::string path;  // where it lies here
  int id = 0;
  int version = 1;
};

// Hands the batch over as the client does, its drawings in the order given.
inline platform::Result<void> WriteBatch(const std::vector<BatchDrawing>& drawings) {
  std::vector<OSSFileInfo> files(drawings.size());
  for (size_t k = 0; k < drawings.size(); ++k) {
    files[k].m_strFileName = drawings[k].name;
    files[k].m_strLocalPath = drawings[k].path;
    files[k].m_nFileId = drawings[k].id;
    files[k].m_nFileVer = drawings[k].version;
  }
  return WriteCmdDataIni(WORK_CMD_BATCH_PLOT, files);
}

// A frame the check listed in a drawing: its name, code, window ("x0,y0,x1,y1") and,
// where given, the layout it lies in.
struct CheckedFrame {
  std::string name;
  std::string code;
  std::string window;
  std::string layout = {};  // none: not written
};

class BatchPlotCrossProcessTest : public acorel_tests::AcorelClientFixture {
 protected:
  platform::win::LResult OnClientMessage(platform::win::Uint message,
                                         platform::win::WParam wparam) override {
    if (message == WM_PLUGIN_NOTIFY) {
      notices_.push_back(static_cast<int>(wparam));
      ReadResults();
    }
    return 0;
  }
  // As the client reads the file on notice 41: each section's frames by the check's count.
  void ReadResults() {
    const std::filesystem::path file = handoff_ / "TmpResultData.ini";
    for (const char* id : {"11", "12"}) {
      const std::string section = std::string("FDwg") + id;
      const int count = platform::profile::get_int(file, section, "FCount", 0);
      // Key 0 also without a count: nothing may stand there then.
      for (int k = 0; k < std::max(count, 1); ++k)
        for (const char* key : {"DWG", "PDF", "TKS", "PAS", "BCD"})
          read_[section + "." + key + std::to_string(k)] =
              platform::profile::get_string(file, section, key + std::to_string(k), "<none>", 2048);
    }
  }
  // The check's results for file 11 as the client leaves them, its frames in order.
  void WriteCheckedFrames(const std::vector<CheckedFrame>& frames) {
    const std::filesystem::path results = handoff_ / "TmpResultData.ini";
    auto write = [&](const std::string& key, const std::string& value) {
      return platform::profile::write_string(results, "FDwg11", key, value).ok();
    };
    ASSERT_TRUE(write("FCount", std::to_string(frames.size())));
    for (size_t k = 0; k < frames.size(); ++k) {
      const std::string n = std::to_string(k);
      ASSERT_TRUE(write("DN" + n, frames[k].name));
      ASSERT_TRUE(write("DC" + n, frames[k].code));
      ASSERT_TRUE(write("ED" + n, frames[k].window));
      if (!frames[k].layout.empty())
        ASSERT_TRUE(write("BJ" + n, frames[k].layout));
    }
  }
  // A host as the client starts it, `args` after the person's: the person from `rules`
  // (after the answer to the start-up's box) in `<name>.rules`, the control socket
  // `<name>.sock`. Empty when it did not start or its socket never came (a failure then).
  std::optional<testkit::ChildProcess> StartHost(const std::string& rules,
                                                 const std::vector<std::string>& args = {},
                                                 const std::string& name = "user") {
    std::optional<testkit::ChildProcess> host = LaunchHost(rules, args, false, name);
    if (!host)
      return std::nullopt;
    if (!PumpUntil([&] { return std::filesystem::exists(socket_); }, kHostStartTimeoutMs)) {
      ADD_FAILURE() << "the host opened no control socket";
      return std::nullopt;
    }
    return host;
  }
  // What the host wrote of the boxes and dialogs it showed and how the person answered.
  std::string Transcript() const { return testkit::ReadFileBytes(rules_.string() + ".transcript"); }
  // Ends the host with `command`: it exits cleanly, and the person met nothing unforeseen.
  void Quit(testkit::ChildProcess& host, const std::string& command) {
    Type(command);
    EXPECT_EQ(host.Wait(kHostExitTimeoutMs), 0);
    EXPECT_EQ(Transcript().find("unexpected"), std::string::npos) << Transcript();
  }

  std::map<std::string, std::string> read_;
};

}  // namespace batch_plot_testing
