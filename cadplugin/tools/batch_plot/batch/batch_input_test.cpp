/*
 * Checks the readers of the batch input on files written into a temporary folder: the drawing list
 * under CmdData and the check frames under a section named by file id. Each test gets a fresh
 * fixture, so a file it doesn't write is a missing one.
 */
#include "cadplugin/tools/batch_plot/batch/batch_input.h"

#include <gtest/gtest.h>

#include "platform/cad/test_support.h"
#include "platform/profile/profile.h"

namespace {

namespace cad_testing = platform::cad::testing;

class BatchInputTest : public ::testing::Test {
 protected:
  // Must stay declared before the two paths: members are initialised in declaration order and both
  // paths are built from it.
  cad_testing::TempFolder folder_;
  std::filesystem::path cmd_ = folder_ / kCmdDataFileName;
  std::filesystem::path result_ = folder_ / kResultDataFileName;
};

TEST_F(BatchInputTest, AnEmptyNameSkipsItsEntryAndMissingIdsAreZero) {
  cad_testing::write_text(cmd_,
                          "[CmdData]\r\nFileCount=3\r\nFN1=a.dwg\r\nLF1=/l/a.dwg\r\nFD1=11\r\n"
                          "FV1=2\r\nFN2=\r\nLF2=/l/b.dwg\r\nFN3=c.dwg\r\nLF3=/l/c.dwg\r\n");
  // Entry 2 has a local file but no name, so two of the three counted entries remain; entry 3 has
  // no FD3 or FV3 and gets "0" for both.
  const std::vector<CBatchEntry> entries = ReadBatchEntries(cmd_);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].fileId, "11");
  EXPECT_EQ(entries[0].fileVer, "2");
  EXPECT_EQ(entries[1].name, "c.dwg");
  EXPECT_EQ(entries[1].fileId, "0");
  EXPECT_EQ(entries[1].fileVer, "0");
  // With check results an entry needs all four values.
  const std::vector<CBatchEntry> complete = ReadCompleteBatchEntries(cmd_);
  ASSERT_EQ(complete.size(), 1u);
  EXPECT_EQ(complete[0].localFile, "/l/a.dwg");
}

TEST_F(BatchInputTest, AMissingFileCountsNoDrawing) {
  EXPECT_EQ(ReadBatchFileCount(cmd_), 0);
  EXPECT_TRUE(ReadBatchEntries(cmd_).empty());
}

TEST_F(BatchInputTest, CheckFramesByTheFileIdTextAndTheirExtents) {
  // The section of 011 is a decoy: matching ids as numbers could pick its nine frames instead of
  // the three of 11.
  cad_testing::write_text(result_,
                          "[FDwg011]\r\nFCount=9\r\n"
                          "[FDwg11]\r\nFCount=3\r\nDC0=A-01\r\nED0=1,2,3,4\r\nSB0=100\r\n"
                          "BJ0=Layout1\r\nED1=1,2,3\r\nED2=x\r\n");
  ASSERT_TRUE(platform::profile::write_string(result_, "FDwg11", "DN0", "平面图").ok());
  const std::vector<CCheckFrame> frames = ReadCheckFrames(result_, "11");
  // FCount sets the number of frames, so the third counts although its only key, ED2, holds no
  // usable extents.
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].drawName, "平面图");
  EXPECT_EQ(frames[0].layout, "Layout1");
  EXPECT_EQ(frames[0].x2, 3);
  EXPECT_EQ(frames[0].y2, 4);
  EXPECT_EQ(frames[0].scaleDenominator, 100);
  EXPECT_EQ(frames[1].x1, 0);  // three fields: all zero
  EXPECT_EQ(frames[1].y2, 0);
  EXPECT_EQ(frames[2].scaleDenominator, 0);
  EXPECT_TRUE(ReadCheckFrames(result_, "12").empty());
}

}  // namespace
