// Listings and downloads against the scripted control peer with a scripted data peer:
// listing styles whose servers are not packaged here, and hostile servers that send too
// much, too little or too slowly. Every hostile case must fail within its bound and
// leave the user's copy as it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <iterator>

#include "client/transfer/ftp_client.h"
#include "client/transfer/testing/ftp_test_peers.h"
#include "client/transfer/testing/scripted_data_peer.h"
#include "client/transfer/testing/scripted_ftp_server.h"

namespace nsFTP {
namespace {

namespace fs = std::filesystem;
using nsFTP::testing::CDataPlan;
using nsFTP::testing::CRecordingObserver;
using nsFTP::testing::CScriptedDataPeer;
using nsFTP::testing::CScriptedFtpServer;
using nsFTP::testing::CScriptStep;
using nsFTP::testing::CTempFolder;
using nsFTP::testing::LoggedOn;
using nsFTP::testing::LogonTo;
using nsFTP::testing::ReadFileBytes;
using nsFTP::testing::Reply;
using nsFTP::testing::WriteFileBytes;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr unsigned kTestReplyTimeoutSeconds = 3;
const CRepresentation kImage(CRepresentation::tImage);

struct Fixture {
  CRecordingObserver observer;
  CFTPClient client;
  Fixture() {
    client.AttachObserver(&observer);
    client.SetReplyTimeout(kTestReplyTimeoutSeconds);
    client.SetResumeMode(false);
  }
};

// The data command's replies: the preliminary one, and the final one a little later.
CScriptStep PreliminaryAndFinal() {
  return CScriptStep{{"150 Here it comes.\r\n", "226 Transfer complete.\r\n"}, false};
}

std::int64_t At(int year, int month, int day, int hour, int minute) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  return static_cast<std::int64_t>(timegm(&tm));
}

struct Entry {
  std::string name;
  bool folder;
  std::int64_t time;
  bool operator==(const Entry&) const = default;
};

void PrintTo(const Entry& e, std::ostream* out) {
  *out << e.name << (e.folder ? " (folder) " : " ") << e.time;
}

// Lists through the scripted peers and gives the entries (name, kind, date).
std::vector<Entry> ListThroughScript(const std::string& listing) {
  CScriptedDataPeer data({listing});
  CScriptedFtpServer server({"220 Ready.\r\n"},
                            LoggedOn({Reply(data.PassiveReply()), PreliminaryAndFinal()}));
  Fixture f;
  EXPECT_TRUE(f.client.Login(LogonTo(server)));
  TFTPFileStatusShPtrVec entries;
  EXPECT_TRUE(f.client.List("", entries, true));
  std::vector<Entry> seen;
  for (const auto& e : entries) {
    EXPECT_EQ(e->m_fTryCwd, !e->m_fTryRetr) << e->m_strName;
    EXPECT_EQ(e->m_enModificationTimeType, CFTPFileStatus::mttRemoteMinute) << e->m_strName;
    seen.push_back({e->m_strName, e->m_fTryCwd, e->m_mtime});
  }
  return seen;
}

const char kVmsHeader[] = "Directory DISK$USER:[PROJECTS]\r\n\r\n";
const char kVmsFolder[] = "CORE.DIR;1          1  8-SEP-1996 16:09 [SYSTEM] (RWE,RWE,RE,RE)\r\n";
const char kVmsLongName[] = "A_VERY_LONG_DRAWING_NAME_FOR_THE_SITE_PLAN.DWG;3";
const char kVmsLongRest[] = "                  120 27-APR-2000 21:09 [SYSTEM] (RWED,RWED,RE,RE)";
const char kVmsFile[] = "README.TXT;1        2 30-DEC-1996 17:44 [SYSTEM] (RWED,RWED,RE,RE)\r\n";
const char kVmsFooter[] = "\r\nTotal of 3 files, 123 blocks.\r\n";

TEST(CFTPScriptedListTest, AWrappedVmsEntryIsJoinedBeforeItIsParsed) {
  const std::vector<Entry> expected = {
      {"CORE", true, At(1996, 9, 8, 16, 9)},
      {"A_VERY_LONG_DRAWING_NAME_FOR_THE_SITE_PLAN.DWG", false, At(2000, 4, 27, 21, 9)},
      {"README.TXT", false, At(1996, 12, 30, 17, 44)},
  };
  std::string wrapped = std::string(kVmsHeader) + kVmsFolder + kVmsLongName + "\r\n" +
                        kVmsLongRest + "\r\n" + kVmsFile + kVmsFooter;
  std::string unwrapped = std::string(kVmsHeader) + kVmsFolder + kVmsLongName + kVmsLongRest +
                          "\r\n" + kVmsFile + kVmsFooter;
  EXPECT_EQ(ListThroughScript(wrapped), expected);
  EXPECT_EQ(ListThroughScript(unwrapped), expected);
}

TEST(CFTPScriptedListTest, ALoneVmsNameOnTheLastLineIsDropped) {
  std::string listing = std::string(kVmsFolder) + kVmsFile + "LONELY.TXT;1\r\n";
  EXPECT_THAT(ListThroughScript(listing),
              ElementsAre(Entry{"CORE", true, At(1996, 9, 8, 16, 9)},
                          Entry{"README.TXT", false, At(1996, 12, 30, 17, 44)}));
  // A name alone followed by a line that is not indented is parsed as it comes.
  listing = std::string(kVmsLongName) + "\r\n" + kVmsFile;
  EXPECT_THAT(ListThroughScript(listing),
              ElementsAre(Entry{"README.TXT", false, At(1996, 12, 30, 17, 44)}));
}

TEST(CFTPScriptedListTest, AnMsDosListingOnThe24HourClock) {
  std::string listing =
      "04-27-00  21:09       <DIR>          Plans And Projects\r\n"
      "12-01-99  12:30                 1024 Site Plan.dwg\r\n";
  EXPECT_THAT(ListThroughScript(listing),
              ElementsAre(Entry{"Plans And Projects", true, At(2000, 4, 27, 21, 9)},
                          Entry{"Site Plan.dwg", false, At(1999, 12, 1, 12, 30)}));
}

TEST(CFTPScriptedListTest, AListingThatNeverEndsFailsAndLeavesTheEntries) {
  std::string lines;
  while (lines.size() < 64 * 1024)
    lines += "-rw-r--r--   1 u g 5 Jan 12 10:00 again.dwg\r\n";
  CScriptedDataPeer data({lines, 0, 0, true});
  CScriptedFtpServer server(
      {"220 Ready.\r\n"}, LoggedOn({Reply(data.PassiveReply()), Reply("150 Here it comes."),
                                    CScriptStep{{"426 Aborted.\r\n", "226 ABOR done.\r\n"}, false},
                                    Reply("250 CWD ok.")}));
  Fixture f;
  ASSERT_TRUE(f.client.Login(LogonTo(server)));
  TFTPFileStatusShPtrVec entries = {std::make_shared<CFTPFileStatus>()};
  entries[0]->m_strName = "kept";
  EXPECT_FALSE(f.client.List("", entries, true));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]->m_strName, "kept");
  EXPECT_THAT(f.observer.m_errors, ElementsAre("1140: Listing too long."));
  // The server went past the limit; nothing past it reached the listing.
  EXPECT_GT(data.BytesSent(), kMaxListingBytes);
  EXPECT_LE(f.observer.m_bytesReceived, kMaxListingBytes);
  EXPECT_EQ(f.client.ChangeWorkingDirectory("/"), 0);  // still in step
  EXPECT_EQ(server.Received().back(), "CWD /");
}

TEST(CFTPScriptedServerTest, AGreetingSentAByteASecondEndsAtTheTimeOut) {
  std::vector<std::string> greeting;
  for (char c : std::string("220-Welcome\r\n220-to the trickle\r\n220 Ready.\r\n"))
    greeting.push_back(std::string(1, c));
  CScriptedFtpServer server(greeting, LoggedOn({}), 1000);
  Fixture f;
  EXPECT_FALSE(f.client.Login(LogonTo(server)));
  EXPECT_THAT(f.observer.m_errors, ElementsAre("1293: Receive timeout error"));
  EXPECT_FALSE(f.client.IsConnected());
  EXPECT_THAT(server.Received(), IsEmpty());
}

// Servers that send a download wrongly. In each case the download fails, the user's
// copy stays byte for byte, and nothing is left beside it.
TEST(CFTPScriptedServerTest, AHostileDownloadLeavesTheUsersCopy) {
  std::string lines;
  while (lines.size() < 64 * 1024)
    lines += "more bytes than were announced\r\n";
  const CScriptStep abortReplies{{"426 Aborted.\r\n", "226 ABOR done.\r\n"}, false};
  struct Case {
    const char* label;
    std::string sizeReply;
    CDataPlan data;
    std::vector<CScriptStep> afterRetr;  // the RETR step and what follows it
    std::string error;
  } cases[] = {
      {"5,000 of 100,000 bytes, then 226",
       "213 100000",
       {std::string(5000, 'x')},
       {PreliminaryAndFinal()},
       "1140: The file's length differs from the size the server announced."},
      {"more than announced, without end",
       "213 5000",
       {lines, 0, 0, true},
       {Reply("150 Here it comes."), abortReplies},
       "1140: The file's length differs from the size the server announced."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CScriptedDataPeer data(c.data);
    std::vector<CScriptStep> steps = {Reply("200 Type set to I."), Reply(c.sizeReply),
                                      Reply(data.PassiveReply())};
    steps.insert(steps.end(), c.afterRetr.begin(), c.afterRetr.end());
    steps.push_back(Reply("250 CWD ok."));
    CScriptedFtpServer server({"220 Ready.\r\n"}, LoggedOn(steps));
    CTempFolder temp;
    const std::string local = (temp.Path() / "site.dwg").string();
    WriteFileBytes(local, "my copy");
    Fixture f;
    ASSERT_TRUE(f.client.Login(LogonTo(server)));
    EXPECT_FALSE(f.client.DownloadFile("site.dwg", local, kImage, true));
    EXPECT_EQ(ReadFileBytes(local), "my copy");
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path()), fs::directory_iterator()), 1);
    EXPECT_THAT(f.observer.m_errors, Contains(c.error));
    EXPECT_LE(f.observer.m_bytesReceived, 100000);
    EXPECT_EQ(f.client.ChangeWorkingDirectory("/"), 0);  // still in step
  }
}

// A transfer that keeps moving is never cut off, however long it takes: eight pieces half a
// second apart, each well within the per-block wait of a second, four seconds in all,
// longer than that wait plus the file at any fixed rate of some kilobytes a second.
TEST(CFTPScriptedServerTest, ASlowDownloadThatKeepsMovingIsNeverCutOff) {
  const std::string bytes = nsFTP::testing::PatternBytes(16 * 1024, 5);
  CScriptedDataPeer data({bytes, bytes.size() / 8, 500});
  CScriptedFtpServer server({"220 Ready.\r\n"},
                            LoggedOn({Reply("200 Type set to I."), Reply("213 16384"),
                                      Reply(data.PassiveReply()), PreliminaryAndFinal()}));
  CTempFolder temp;
  const std::string local = (temp.Path() / "slow.dwg").string();
  Fixture f;
  f.client.SetReplyTimeout(1);
  ASSERT_TRUE(f.client.Login(LogonTo(server)));
  EXPECT_TRUE(f.client.DownloadFile("slow.dwg", local, kImage, true));
  EXPECT_TRUE(ReadFileBytes(local) == bytes);
  EXPECT_THAT(f.observer.m_errors, IsEmpty());
}

}  // namespace
}  // namespace nsFTP
