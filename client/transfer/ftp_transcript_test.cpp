// One whole session against pyftpdlib, command by command, against a golden transcript
// (testdata/transcripts/). Regenerate on purpose only: ATELION_UPDATE_GOLDEN=1, then
// review the diff.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "client/transfer/ftp_client.h"
#include "client/transfer/testing/ftp_test_peers.h"
#include "client/transfer/testing/transfer_fixture.h"

namespace nsFTP {
namespace {

using nsFTP::testing::CTransferFixture;
using nsFTP::testing::EServer;
using nsFTP::testing::kImage;
using nsFTP::testing::ReadFileBytes;
using nsFTP::testing::WriteFileBytes;

// The macro must expand to a string literal, since it is joined to the path at compile time. An
// update run therefore writes into the source tree itself.
const std::string kGolden =
    ATELION_SOURCE_DIR "/client/transfer/testdata/transcripts/pyftpdlib_session.txt";

TEST(CFTPTranscriptTest, ASessionSendsTheGoldenCommands) {
  CTransferFixture f;
  f.Seed("drawing.dwg", "remote drawing");
  f.Seed("old.dwg", "remote original");
  std::string why;
  // A server that does not start ends the test here, before an update run could overwrite the
  // golden file.
  ASSERT_TRUE(f.Start(EServer::kPyftpdlib, why)) << why;

  TFTPFileStatusShPtrVec entries;
  EXPECT_TRUE(f.m_client.List("", entries, true));
  WriteFileBytes(f.LocalPath("drawing.dwg"), "my copy");
  EXPECT_TRUE(f.m_client.DownloadFile("drawing.dwg", f.LocalPath("drawing.dwg"), kImage, true));
  WriteFileBytes(f.LocalPath("new.dwg"), "new");
  // No new.dwg was seeded, so once its SIZE says missing, UploadFile also asks for new.dwg.tmp,
  // looking for a cut swap, before it stores.
  EXPECT_TRUE(f.m_client.UploadFile(f.LocalPath("new.dwg"), "new.dwg", kImage, true));
  WriteFileBytes(f.LocalPath("old.dwg"), "replacement");
  // The seeded old.dwg has content, so no .tmp is looked for.
  EXPECT_TRUE(f.m_client.UploadFile(f.LocalPath("old.dwg"), "old.dwg", kImage, true));
  EXPECT_EQ(f.m_client.Logout(), 0);

  std::string transcript;
  for (const std::string& command : f.m_observer.m_commands)
    transcript += command + "\n";
  // Any value counts, even an empty one. The comparison below then reads back what was just
  // written.
  if (std::getenv("ATELION_UPDATE_GOLDEN") != nullptr)
    WriteFileBytes(kGolden, transcript);
  EXPECT_EQ(transcript, ReadFileBytes(kGolden));
}

}  // namespace
}  // namespace nsFTP
