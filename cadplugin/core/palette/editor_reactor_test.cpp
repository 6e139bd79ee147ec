// The reactor's hand-off files on a disk that is full.
#include "cadplugin/core/palette/editor_reactor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cadplugin/core/base/module_state.h"
#include "cadplugin/core/base/plugin_folders.h"
#include "cadplugin/core/drawing/xref_info.h"
#include "cadplugin/core/testing/core_test_fixture.h"
#include "common/handoff/file_names.h"
#include "platform/profile/profile.h"
#include "testkit/file_size_limit.h"

namespace {

using EditorReactorTest = acorel::testing::CoreHostFixture;

// Sends the same close report twice, first under a file size limit and then without it, to show
// that a failure is told and does not hinder the next report.
TEST_F(EditorReactorTest, ACloseReportThatCannotBeWrittenIsToldAndWrittenWithRoomAgain) {
  const std::filesystem::path report = GetAppDataFolder() / kTmpDwgBackDataIni;
  const std::string drawing = "D:\\Work\\plan.dwg";
  // The drawing's path must contain the work path, or ReportDwgClosed returns before it writes
  // anything.
  module_->client.WorkPath = "D:\\Work";
  ArxDbgEditorReactor2 reactor(*module_);
  {
    // The limit lasts for this block, so the second report below has room again.
    testkit::FileSizeLimit full(8);
    reactor.ReportDwgClosed(drawing);
  }
  EXPECT_FALSE(std::filesystem::exists(report)) << "the client finds nothing to read";
  EXPECT_NE(host_->transcript().find("\n==错误：写入文件失败："), std::string::npos)
      << host_->transcript();

  // Emptied so that the last check sees only what the second report prints, which is nothing when
  // the write succeeds.
  host_->clear_transcript();
  reactor.ReportDwgClosed(drawing);
  EXPECT_EQ(platform::profile::get_string(report, kCmdDataSection, "ClosedDwgFile", "", 260),
            drawing);
  EXPECT_EQ(host_->transcript(), "");
}

TEST_F(EditorReactorTest, TheReferencesReportGivesTheWritersError) {
  const std::filesystem::path folder = GetAppDataFolder();
  CXrefInfo info;
  info.Append(7, 2, 0, "plan");
  {
    testkit::FileSizeLimit full(8);
    // The writer is called directly here, so the failure is checked in its result and not in the
    // transcript.
    EXPECT_FALSE(WriteXrefReport(folder, "D:\\Work\\plan.dwg", info).ok());
  }
  // The failed write must not leave a part of the report behind.
  EXPECT_FALSE(std::filesystem::exists(folder / kTmpDwgXrefDataIni));
  ASSERT_TRUE(WriteXrefReport(folder, "D:\\Work\\plan.dwg", info).ok());
  // Keys count from 1, so the only reference is found under "XRN1".
  EXPECT_EQ(
      platform::profile::get_string(folder / kTmpDwgXrefDataIni, kCmdDataSection, "XRN1", "", 260),
      "plan");
}

}  // namespace
