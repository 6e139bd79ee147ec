// The swap of an overwriting upload on a server that will not rename onto a file (pyftpdlib
// made to refuse it, as servers on Windows do), what a cut between the swap's two renames
// leaves there, and how the next upload puts the file back under its name.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/transfer/ftp_client.h"
#include "client/transfer/testing/ftp_test_peers.h"
#include "client/transfer/testing/transfer_fixture.h"

namespace nsFTP {
namespace {

using nsFTP::testing::CommandsOf;
using nsFTP::testing::CTransferFixture;
using nsFTP::testing::EServer;
using nsFTP::testing::kImage;
using nsFTP::testing::PatternBytes;
using nsFTP::testing::WriteFileBytes;
using ::testing::ElementsAre;

constexpr const char* kNoReplace = "--no-replace";
// An upload this large is cut by --drop-data-after kDropAfterBytes; the small ones are not.
constexpr size_t kCutUploadBytes = 3 << 20;
constexpr const char* kDropAfterBytes = "200000";
constexpr size_t kSmallUploadBytes = 5000;

class CFTPSwapTest : public ::testing::Test {
 protected:
  void Start(const std::vector<std::string>& faults) {
    std::string why;
    ASSERT_TRUE(f.Start(EServer::kPyftpdlib, why, faults)) << why;
  }
  bool Upload(const std::string& bytes) {
    WriteFileBytes(f.LocalPath("plan.dwg"), bytes);
    return f.m_client.UploadFile(f.LocalPath("plan.dwg"), "/项目/plan.dwg", kImage, false);
  }
  // What stands beside the drawing on the server.
  std::vector<bool> Beside() const {
    return {f.RemoteExists("项目/plan.dwg.bak"), f.RemoteExists("项目/plan.dwg.tmp")};
  }

  CTransferFixture f;
};

TEST_F(CFTPSwapTest, TheOldFileGoesAsideOnlyWhereARenameCannotReplaceIt) {
  const struct {
    const char* name;
    const char* old;        // the server's file before the upload
    const char* staleSwap;  // an old copy an earlier swap left beside it, or none
  } cases[] = {
      {"a file", "old", nullptr},
      {"a file with an old copy left as .tmp", "old", "older"},
      // An empty file counts as absent, yet a rename cannot replace it either.
      {"an empty file", "", nullptr},
  };
  Start({kNoReplace});
  unsigned seed = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    f.Seed("项目/plan.dwg", c.old);
    if (c.staleSwap)
      f.Seed("项目/plan.dwg.tmp", c.staleSwap);
    f.m_observer.m_commands.clear();
    const std::string bytes = PatternBytes(kSmallUploadBytes, seed++);
    ASSERT_TRUE(Upload(bytes));
    EXPECT_TRUE(f.Remote("项目/plan.dwg") == bytes);
    EXPECT_EQ(Beside(), (std::vector<bool>{false, false}));
    std::vector<std::string> expected = {"RNFR /项目/plan.dwg.bak", "RNTO /项目/plan.dwg",
                                         "RNFR /项目/plan.dwg", "RNTO /项目/plan.dwg.tmp"};
    if (c.staleSwap)
      expected.insert(expected.end(), {"DELE /项目/plan.dwg.tmp", "RNFR /项目/plan.dwg",
                                       "RNTO /项目/plan.dwg.tmp"});
    expected.insert(expected.end(),
                    {"RNFR /项目/plan.dwg.bak", "RNTO /项目/plan.dwg", "DELE /项目/plan.dwg.tmp"});
    EXPECT_EQ(CommandsOf(f.m_observer.m_commands, {"RNFR", "RNTO", "DELE"}), expected);
  }
}

// The cut comes from the server, which drops the control connection right after the old
// file went aside, as a kill of the client there would leave it. The next upload itself
// fails (its data connection dropped), so that only what it did first shows.
TEST_F(CFTPSwapTest, AnUploadCutBetweenItsRenamesIsRepairedByTheNextUpload) {
  f.Seed("项目/plan.dwg", "old");
  Start({kNoReplace, "--close-after-rnto", "plan.dwg.tmp", "--drop-data-after", kDropAfterBytes});
  const std::string cut = PatternBytes(kSmallUploadBytes, 3);
  EXPECT_FALSE(Upload(cut));
  ASSERT_FALSE(f.RemoteExists("项目/plan.dwg"));
  ASSERT_EQ(Beside(), (std::vector<bool>{true, true}));

  ASSERT_TRUE(f.m_client.Login(f.m_peer->Logon()));
  EXPECT_FALSE(Upload(PatternBytes(kCutUploadBytes, 4)));
  // The cut upload's file was whole: it takes the name, and the old one goes.
  EXPECT_TRUE(f.Remote("项目/plan.dwg") == cut);
  EXPECT_EQ(Beside(), (std::vector<bool>{false, false}));

  // Every later overwrite swaps as ever.
  const std::string later = PatternBytes(kSmallUploadBytes, 5);
  EXPECT_TRUE(Upload(later));
  EXPECT_TRUE(f.Remote("项目/plan.dwg") == later);
  EXPECT_EQ(Beside(), (std::vector<bool>{false, false}));
}

TEST_F(CFTPSwapTest, ACutThatLeftOnlyTheOldFileAsideGetsTheOldFileBack) {
  // What a put-back cut between its delete of the new file and its rename of the old leaves.
  f.Seed("项目/plan.dwg.tmp", "old");
  Start({kNoReplace, "--drop-data-after", kDropAfterBytes});
  EXPECT_FALSE(Upload(PatternBytes(kCutUploadBytes, 6)));
  EXPECT_EQ(f.Remote("项目/plan.dwg"), "old");
  EXPECT_EQ(Beside(), (std::vector<bool>{false, false}));
}

}  // namespace
}  // namespace nsFTP
