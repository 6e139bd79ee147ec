// The control connection against a scripted peer: replies byte by byte as the test
// wants them, and the exact commands the client sent.
#include "client/transfer/ftp_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client/transfer/testing/ftp_test_peers.h"
#include "client/transfer/testing/scripted_ftp_server.h"
#include "client/transfer/transfer_streams.h"

#include <arpa/inet.h>

#include <thread>

namespace nsFTP {
namespace {

using nsFTP::testing::CRecordingObserver;
using nsFTP::testing::CScriptedFtpServer;
using nsFTP::testing::CScriptStep;
using nsFTP::testing::LoggedOn;
using nsFTP::testing::LogonTo;
using nsFTP::testing::Reply;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Seconds a fixture's client waits for a reply. The tests that provoke a time-out lower it to 1
// after construction, so that they spend less time waiting.
constexpr unsigned kTestReplyTimeoutSeconds = 2;

// A client attached to a recorder, with a short reply time-out.
struct Fixture {
  // Declared before the client so that it is constructed first and destroyed last: the client is
  // given its address in the constructor below.
  CRecordingObserver observer;
  CFTPClient client;
  Fixture() {
    client.AttachObserver(&observer);
    client.SetReplyTimeout(kTestReplyTimeoutSeconds);
  }
};

// Plays one script per row. Each reply answers the command before it and so picks the next one:
// after "331" the client sends PASS, after "332" ACCT, and after "230" it goes straight to "CWD
// /", whose 250 completes the logon.
TEST(CFTPClientLogonTest, DirectLogonFollowsTheRepliesOfTheTable) {
  struct Case {
    const char* label;
    std::vector<std::string> replies;
    // Expected both as the result of Login and as the state afterwards. An accepted user is not
    // enough: in "folder refused" the 230 is followed by a 550 to "CWD /", and the logon fails.
    bool loggedOn;
    std::vector<std::string> sent;
    // Whether the first reported error is the 475 one. Of the failing rows only "account asked
    // twice" expects it, where the second 332 leaves no step to take; a plain 530 or 550 refusal
    // does not produce it.
    bool logonFailedReport;
  } cases[] = {
      {"user and password",
       {"331 Password.", "230 Ok.", "250 Ok."},
       true,
       {"USER u", "PASS p", "CWD /"},
       false},
      {"no password needed", {"230 Ok.", "250 Ok."}, true, {"USER u", "CWD /"}, false},
      {"wrong password",
       {"331 Password.", "530 Login incorrect."},
       false,
       {"USER u", "PASS p"},
       false},
      {"account",
       {"331 Password.", "332 Account.", "230 Ok.", "250 Ok."},
       true,
       {"USER u", "PASS p", "ACCT a", "CWD /"},
       false},
      {"account asked twice",
       {"331 Password.", "332 Account.", "332 Account."},
       false,
       {"USER u", "PASS p", "ACCT a"},
       true},
      {"folder refused", {"230 Ok.", "550 No."}, false, {"USER u", "CWD /"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<CScriptStep> steps;
    for (const std::string& r : c.replies)
      steps.push_back(Reply(r));
    CScriptedFtpServer server({"220 Ready.\r\n"}, steps);
    Fixture f;
    EXPECT_EQ(f.client.Login(LogonTo(server)), c.loggedOn);
    EXPECT_EQ(f.client.GetState() == CFTPClient::EState::kLoggedOn, c.loggedOn);
    f.client.Logout();
    std::vector<std::string> received = server.Received();
    // Only as many commands as the row lists are compared, so whatever goes out after them, during
    // Logout for instance, does not matter. A list that is too short keeps its length and fails
    // the comparison.
    received.resize(std::min(received.size(), c.sent.size()));
    EXPECT_THAT(received, ElementsAreArray(c.sent));
    bool reported = !f.observer.m_errors.empty() && f.observer.m_errors[0] == "475: Logon failed.";
    EXPECT_EQ(reported, c.logonFailedReport);
  }
}

// Each firewall type walked to the end of its longest sequence: the commands the
// firewall is meant to see, in order.
TEST(CFTPClientLogonTest, FirewallTypesSendTheirSequences) {
  const std::string h = "ftp.example.test:2121";  // never contacted: the firewall is the peer
  struct Case {
    int type;
    // Bare codes, to which the loop below adds a text. In type 1, 331 answers "USER fu", 230 "PASS
    // fp", 331 the SITE command, 331 "USER u", 332 "PASS p" and 230 "ACCT a".
    std::vector<std::string> replies;
    std::vector<std::string> sent;
  } cases[] = {
      {1,
       {"331", "230", "331", "331", "332", "230"},
       {"USER fu", "PASS fp", "SITE " + h, "USER u", "PASS p", "ACCT a"}},
      {2,
       {"331", "230", "331", "332", "230"},
       {"USER fu", "PASS fp", "USER u@" + h, "PASS p", "ACCT a"}},
      {3, {"220", "331", "332", "230"}, {"OPEN " + h, "USER u", "PASS p", "ACCT a"}},
      {4,
       {"331", "230", "331", "332", "230"},
       {"USER fu", "PASS fp", "USER u", "PASS p", "ACCT a"}},
      {5, {"331", "332", "230"}, {"USER u@" + h, "PASS p", "ACCT a"}},
      {6,
       {"331", "230", "331", "332", "230"},
       {"USER fu@" + h, "PASS fp", "USER u", "PASS p", "ACCT a"}},
      {7, {"331", "332", "230"}, {"USER u@" + h + " fu", "PASS p", "ACCT a"}},
      {8, {"331", "332", "230"}, {"USER u@fu@" + h, "PASS p@fp", "ACCT a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("firewall type " + std::to_string(c.type));
    std::vector<CScriptStep> steps;
    for (const std::string& r : c.replies)
      steps.push_back(Reply(r + " Reply."));
    // All the types end with the same "CWD /", so its reply is added here and the command itself
    // is added to the expected list after Login.
    steps.push_back(Reply("250 CWD ok."));
    CScriptedFtpServer server({"220 Firewall ready.\r\n"}, steps);
    CLogonData d;
    // Host and port must match the text in h, since the expected commands are built from h while
    // the client builds its own from these two fields.
    d.m_strHostname = "ftp.example.test";
    d.m_ushHostport = 2121;
    d.m_strUsername = "u";
    d.m_strPassword = "p";
    d.m_strAccount = "a";
    // The scripted server plays the firewall: the client connects here and names the real host
    // only inside its commands, or, for type 4, not at all.
    d.m_strFwHostname = "127.0.0.1";
    d.m_ushFwPort = server.Port();
    d.m_strFwUsername = "fu";
    d.m_strFwPassword = "fp";
    d.m_iFwType = c.type;
    Fixture f;
    EXPECT_TRUE(f.client.Login(d));
    std::vector<std::string> sent = c.sent;
    sent.push_back("CWD /");
    // Compared in full, unlike in the direct logon test: no Logout has run yet, so one command too
    // many fails the test as well.
    EXPECT_THAT(server.Received(), ElementsAreArray(sent));
    // The observer sees every command, but never a password.
    for (const std::string& command : f.observer.m_commands) {
      // Searching for "fp" anywhere also catches the joined "PASS p@fp" of type 8. The one-letter
      // password cannot be searched for like that, because "p" occurs in the host name, so the
      // whole command is compared instead.
      EXPECT_EQ(command.find("fp"), std::string::npos) << command;
      EXPECT_NE(command, "PASS p");
    }
  }
}

// The same 230 to USER that completes a direct logon without a password ends this one: the outcome
// depends on the firewall type's sequence and not on the reply class alone.
TEST(CFTPClientLogonTest, ARefusalWhereTheTableHasNoWayOnFailsTheLogon) {
  // Type 7 takes a 2xx to its first USER as failure; type 1 a 2xx to SITE.
  CScriptedFtpServer server({"220 Ready.\r\n"}, {Reply("230 Ok.")});
  CLogonData d;
  d.m_strFwHostname = "127.0.0.1";
  d.m_ushFwPort = server.Port();
  d.m_iFwType = 7;
  Fixture f;
  EXPECT_FALSE(f.client.Login(d));
  EXPECT_THAT(f.observer.m_errors, ElementsAre("475: Logon failed."));
}

// The reply that ended a failed logon stays for the log: the greeting, a refused step, or
// one the sequence goes no further from; a logon that succeeds leaves none.
TEST(CFTPClientLogonTest, TheReplyThatEndedAFailedLogonIsKept) {
  struct Case {
    const char* label;
    std::string greeting;
    std::vector<std::string> replies;
    int firewallType;
    // An empty text means that the logon succeeds, so this one field gives the expected result of
    // Login as well as the expected LogonRefusal.
    std::string refusal;
  } cases[] = {
      {"greeting refused", "421 Too many users.", {}, 0, "421 Too many users."},
      {"password refused",
       "220 Ready.",
       {"331 Password.", "530 Login incorrect."},
       0,
       "530 Login incorrect."},
      {"no way on", "220 Ready.", {"230 Ok."}, 7, "230 Ok."},
      {"logged on", "220 Ready.", {"331 Password.", "230 Ok.", "250 Ok."}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<CScriptStep> steps;
    for (const std::string& r : c.replies)
      steps.push_back(Reply(r));
    CScriptedFtpServer server({c.greeting + "\r\n"}, steps);
    CLogonData d = LogonTo(server);
    // Type 0 keeps the direct logon that LogonTo sets up. Any other type reaches the same scripted
    // server through the firewall fields.
    if (c.firewallType != 0) {
      d.m_iFwType = c.firewallType;
      d.m_strFwHostname = "127.0.0.1";
      d.m_ushFwPort = server.Port();
    }
    Fixture f;
    EXPECT_EQ(f.client.Login(d), c.refusal.empty());
    // Read before Logout, while the reply that ended the logon is still the last thing that
    // happened. In the "no way on" row it is a 230: a positive reply is kept too if the sequence
    // stops at it.
    EXPECT_EQ(f.client.LogonRefusal().Value(), c.refusal);
    f.client.Logout();
  }
}

// What a person is shown of a reply is one line of it, and nothing of the server's bytes
// can break the text it joins: no invalid UTF-8, no control character, no screenful.
TEST(CReplyTest, TheShownLineIsTheLastLineCleanedAndCut) {
  // 900 characters of one byte each. The Chinese text below has the same length in bytes but only
  // 300 characters, so the two rows together show that the limit counts characters.
  const std::string longWords(300 * 3, 'x');
  std::string chinese;
  for (int i = 0; i < 300; ++i)
    chinese += "密";
  std::string chineseCut;
  // The code and the space after it, "530 ", take four of the kShownReplyChars characters. A limit
  // counted in bytes would keep fewer characters and could cut one of these three-byte characters
  // in the middle.
  for (size_t i = 0; i < kShownReplyChars - 4; ++i)
    chineseCut += "密";
  const struct {
    const char* label;
    std::string reply;
    // Each control character becomes one space, which is why "530 " followed by an escape yields
    // two spaces. Each invalid byte becomes one U+FFFD, written here as its three UTF-8 bytes, so
    // two bad bytes give two of them.
    std::string shown;
  } cases[] = {
      {"one line", "530 Login incorrect.", "530 Login incorrect."},
      {"a multi-line reply", "530-Sorry.\r\n530-Try again.\r\n530 Login incorrect.",
       "530 Login incorrect."},
      {"control characters", "530 \x1B[2JBad\tuser\x7F.", "530  [2JBad user ."},
      {"bytes that are no UTF-8", "530 \xFF\xFE no.", "530 \xEF\xBF\xBD\xEF\xBF\xBD no."},
      {"a long reply", "530 " + longWords, "530 " + longWords.substr(0, kShownReplyChars - 4)},
      {"a long reply cut between characters", "530 " + chinese, "530 " + chineseCut},
      {"no reply", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    CReply reply;
    reply.Set(c.reply);
    EXPECT_EQ(reply.ShownLine(), c.shown);
  }
}

TEST(CFTPClientLogonTest, AnUnknownFirewallTypeFailsWithoutSendingCredentials) {
  // The script has no steps because no command is expected. LogonTo does fill in a user and a
  // password, so the empty Received() below shows that they were held back and not merely absent.
  CScriptedFtpServer server({"220 Ready.\r\n"}, {});
  CLogonData d = LogonTo(server);
  d.m_iFwType = 9;
  d.m_strFwHostname = "127.0.0.1";
  d.m_ushFwPort = server.Port();
  Fixture f;
  EXPECT_FALSE(f.client.Login(d));
  EXPECT_THAT(f.observer.m_errors, ElementsAre("475: Logon failed."));
  EXPECT_THAT(server.Received(), IsEmpty());
}

// The first piece ends between CR and LF and the second after "22", so neither the line end nor
// the closing code arrives whole. The client has to keep the unfinished rest between receives.
TEST(CFTPClientReplyTest, MultiLineGreetingIsOneReplyEvenWhenLinesArriveSplit) {
  // The greeting comes in pieces that cut lines in the middle; an inner line starting
  // with the code and '-' does not end it.
  CScriptedFtpServer server(
      {"220-Welcome\r\n220-inner line\r", "\n  indented\r\n22", "0 Ready.\r\n"},
      {Reply("230 Ok."), Reply("250 Ok.")});
  Fixture f;
  ASSERT_TRUE(f.client.Login(LogonTo(server)));
  ASSERT_FALSE(f.observer.m_replies.empty());
  // The line ends inside the reply are kept as they came; only the last one is dropped.
  EXPECT_EQ(f.observer.m_replies[0], "220-Welcome\r\n220-inner line\r\n  indented\r\n220 Ready.");
}

TEST(CFTPClientReplyTest, AReplyLineSplitAcrossReceivesIsOneLine) {
  CScriptedFtpServer server({"220 Ready.\r\n"}, {CScriptStep{{"331 Pass", "word required.\r\n"}},
                                                 Reply("230 Ok."), Reply("250 Ok.")});
  Fixture f;
  EXPECT_TRUE(f.client.Login(LogonTo(server)));
  // The greeting counts as a reply of its own, and the two halves of the 331 line reach the
  // observer joined, as one entry.
  EXPECT_THAT(f.observer.m_replies,
              ElementsAre("220 Ready.", "331 Password required.", "230 Ok.", "250 Ok."));
}

// "hello" has no code at all, and 650 starts with a digit outside the reply classes 1 to 5. Both
// give -1, which callers can tell from the 1 of a 5xx refusal.
TEST(CFTPClientReplyTest, AReplyWithoutAValidCodeFailsButReachesTheObserver) {
  CScriptedFtpServer server({"220 Ready.\r\n"}, LoggedOn({Reply("hello"), Reply("650 Odd.")}));
  Fixture f;
  ASSERT_TRUE(f.client.Login(LogonTo(server)));
  EXPECT_EQ(f.client.MakeDirectory("x"), -1);
  EXPECT_EQ(f.client.MakeDirectory("y"), -1);
  EXPECT_THAT(f.observer.m_replies, ::testing::Contains("hello"));
}

// A call gives 0 when the server answers as the command needs, 1 for a 5xx refusal and -1 for a
// reply that fits neither. The replies are used up strictly in order, so a call added or removed
// here shifts those of all the later calls.
TEST(CFTPClientCommandTest, SingleReplyCommandsGiveTheirReplyClass) {
  CScriptedFtpServer server(
      {"220 Ready.\r\n"},
      LoggedOn({Reply("200 Type set to I."), Reply("213 1024"), Reply("550 No such file."),
                Reply("213 5000000000"), Reply("350 Ready for RNTO."), Reply("250 Renamed."),
                Reply("550 No such file."), Reply("350 Restarting."), Reply("150 Odd."),
                Reply("227 Entering Passive Mode (192,168,1,2,19,137)."), Reply("200 PORT ok.")}));
  Fixture f;
  ASSERT_TRUE(f.client.Login(LogonTo(server)));
  std::int64_t size = -1;
  EXPECT_EQ(f.client.FileSize("a.dwg", size), 0);
  EXPECT_EQ(size, 1024);
  EXPECT_EQ(f.client.FileSize("missing", size), 1);
  // A failed query overwrites the 1024 left by the call before, so a stale size cannot pass for
  // the missing file's.
  EXPECT_EQ(size, 0);
  EXPECT_EQ(f.client.FileSize("huge", size), 0);
  // More than 32 bits can hold (the unsigned limit is 4294967295), so the size must be parsed and
  // stored in 64 bits throughout.
  EXPECT_EQ(size, 5000000000LL);
  // Takes two replies: the 350 to RNFR lets RNTO go out, and the 250 to RNTO decides the result.
  // In the next call the 550 to RNFR ends the rename, so no RNTO follows "RNFR missing" in the
  // list below.
  EXPECT_EQ(f.client.Rename("a", "b"), 0);
  EXPECT_EQ(f.client.Rename("missing", "b"), 1);
  EXPECT_EQ(f.client.Restart(4096), 0);
  EXPECT_EQ(f.client.Delete("x"), -1);  // a 1xx reply
  std::uint32_t address = 0;
  std::uint16_t port = 0;
  EXPECT_EQ(f.client.RequestPassive(address, port), 0);
  // In host byte order: 192, 168, 1, 2 are the bytes C0, A8, 01, 02. The port is 19 * 256 + 137 =
  // 5001, and SendPort below splits the same number back into "19,137".
  EXPECT_EQ(address, 0xC0A80102u);
  EXPECT_EQ(port, 5001);
  EXPECT_EQ(f.client.SendPort("127.0.0.1", 5001), 0);
  std::vector<std::string> received = server.Received();
  // Drops the three commands of the logon, so that only those of the calls above are compared.
  received.erase(received.begin(), received.begin() + 3);
  // SIZE is preceded once by TYPE I: servers refuse it in ASCII mode.
  EXPECT_THAT(received,
              ElementsAre("TYPE I", "SIZE a.dwg", "SIZE missing", "SIZE huge", "RNFR a", "RNTO b",
                          "RNFR missing", "REST 4096", "DELE x", "PASV", "PORT 127,0,0,1,19,137"));
}

// A positive SIZE reply whose text is no number gives no size: read as 0, it would make
// an empty file of the user's copy.
TEST(CFTPClientCommandTest, ASizeReplyThatIsNoNumberIsNoSize) {
  // A sign, trailing letters, no text at all, and a number of twenty digits that does not fit in
  // 64 bits.
  const char* replies[] = {"213 -5", "213 12abc", "213", "213 99999999999999999999"};
  std::vector<CScriptStep> steps = {Reply("200 Type set to I.")};
  for (const char* reply : replies)
    steps.push_back(Reply(reply));
  CScriptedFtpServer server({"220 Ready.\r\n"}, LoggedOn(steps));
  Fixture f;
  ASSERT_TRUE(f.client.Login(LogonTo(server)));
  for (const char* reply : replies) {
    SCOPED_TRACE(reply);
    // Set to -1 on each turn, so that the 0 expected below must have been written by the call.
    std::int64_t size = -1;
    EXPECT_EQ(f.client.FileSize("a.dwg", size), -1);
    EXPECT_EQ(size, 0);
  }
}

// The second constructor argument becomes the letter after the type: 1 gives "T" and 2 gives "C",
// while leaving it out sends the type alone. tLocalByte is followed by a number instead, 0 by
// default.
TEST(CFTPClientCommandTest, RepresentationTypesAreSpelledOut) {
  CScriptedFtpServer server({"220 Ready.\r\n"},
                            LoggedOn({Reply("200 Ok."), Reply("200 Ok."), Reply("200 Ok."),
                                      Reply("200 Ok."), Reply("200 Ok.")}));
  Fixture f;
  ASSERT_TRUE(f.client.Login(LogonTo(server)));
  EXPECT_EQ(f.client.SetRepresentationType(CRepresentation(CRepresentation::tASCII)), 0);
  EXPECT_EQ(f.client.SetRepresentationType(CRepresentation(CRepresentation::tEBCDIC, 1)), 0);
  EXPECT_EQ(f.client.SetRepresentationType(CRepresentation(CRepresentation::tASCII, 2)), 0);
  EXPECT_EQ(f.client.SetRepresentationType(CRepresentation(CRepresentation::tImage)), 0);
  EXPECT_EQ(f.client.SetRepresentationType(CRepresentation(CRepresentation::tLocalByte)), 0);
  // An unknown type is turned down before anything is sent: there are six calls but only five
  // scripted replies and five commands in the list.
  EXPECT_EQ(f.client.SetRepresentationType(CRepresentation(7)), -1);
  std::vector<std::string> received = server.Received();
  received.erase(received.begin(), received.begin() + 3);
  EXPECT_THAT(received, ElementsAre("TYPE A", "TYPE E T", "TYPE A C", "TYPE I", "TYPE L 0"));
}

// CR LF ends a command on the control connection, so the text after it in a name would be read as
// a command of its own. Such names are refused whole, not cleaned.
TEST(CFTPClientCommandTest, NamesWithLineBreaksOrNulNeverReachTheServer) {
  CScriptedFtpServer server({"220 Ready.\r\n"}, LoggedOn({Reply("250 Ok.")}));
  Fixture f;
  ASSERT_TRUE(f.client.Login(LogonTo(server)));
  EXPECT_EQ(f.client.ChangeWorkingDirectory("a\r\nDELE important.dwg"), -1);
  // The explicit length keeps the NUL inside the string; built from the literal alone, the name
  // would end after "a".
  EXPECT_EQ(f.client.Delete(std::string("a\0b", 3)), -1);
  EXPECT_EQ(f.client.Rename("a\nb", "c"), -1);
  EXPECT_FALSE(f.client.DownloadFile("x\r\nDELE y", "/nonexistent/never",
                                     CRepresentation(CRepresentation::tImage), true));
  // Takes the only reply scripted after the logon. Had one of the refused commands gone out, it
  // would have used up this 250.
  EXPECT_EQ(f.client.ChangeWorkingDirectory("fine"), 0);  // still in step with the server
  std::vector<std::string> received = server.Received();
  EXPECT_THAT(std::vector<std::string>(received.begin() + 3, received.end()),
              ElementsAre("CWD fine"));
  // One report per refused call. The download adds none about its local path, which does not exist
  // either.
  EXPECT_EQ(f.observer.m_errors.size(), 4u);
  for (const std::string& e : f.observer.m_errors)
    EXPECT_EQ(e, "1180: Command refused: a name holds CR, LF or NUL.");
}

// A tab, an escape or any other byte below 0x20 names no file on the servers: every call
// that takes a path refuses it before a command goes out; a space is a name's own.
TEST(CFTPClientCommandTest, PathsWithControlCharactersNeverReachTheServer) {
  CScriptedFtpServer server({"220 Ready.\r\n"}, LoggedOn({Reply("250 Ok.")}));
  Fixture f;
  ASSERT_TRUE(f.client.Login(LogonTo(server)));
  std::int64_t size = 0;
  TFTPFileStatusShPtrVec entries;
  const CRepresentation image(CRepresentation::tImage);
  EXPECT_EQ(f.client.ChangeWorkingDirectory("a\tb"), -1);
  EXPECT_EQ(f.client.MakeDirectory("new\x1b[2J"), -1);
  EXPECT_EQ(f.client.Delete("a\x01.dwg"), -1);
  // 0x1F is the last byte below the space, so this call and "with space" further down mark both
  // sides of the boundary.
  EXPECT_EQ(f.client.FileSize("a\x1f.dwg", size), -1);
  // Only the new name is bad. Both must be checked before RNFR goes out, or the server would be
  // left waiting for an RNTO.
  EXPECT_EQ(f.client.Rename("a.dwg", "b\x7\x08.dwg"), -1);
  // The check comes before the data connection is prepared too: no PASV shows up among the
  // received commands.
  EXPECT_FALSE(f.client.List("dir\x0b", entries, true));
  EXPECT_FALSE(f.client.DownloadFile("x\ty", "/nonexistent/never", image, true));
  EXPECT_FALSE(f.client.UploadFile("/nonexistent/never", "x\fy", image, true));
  EXPECT_EQ(f.client.ChangeWorkingDirectory("with space"), 0);  // still in step with the server
  std::vector<std::string> received = server.Received();
  EXPECT_THAT(std::vector<std::string>(received.begin() + 3, received.end()),
              ElementsAre("CWD with space"));
  EXPECT_EQ(f.observer.m_errors.size(), 8u);
  for (const std::string& e : f.observer.m_errors)
    EXPECT_EQ(e, "1180: Command refused: a name holds a control character.");
}

TEST(CFTPClientCommandTest, ACommandTooLongForTheLineGoesOutEmpty) {
  CScriptedFtpServer server({"220 Ready.\r\n"}, LoggedOn({Reply("500 Empty command.")}));
  Fixture f;
  ASSERT_TRUE(f.client.Login(LogonTo(server)));
  std::string name(1040, 'x');  // "MKD " + 1040 characters + NUL > 1040 bytes
  // The command is not shortened to fit, since a cut name would create a different folder. The
  // empty line still draws a reply, here a 500, which gives 1 and keeps commands and replies
  // paired.
  EXPECT_EQ(f.client.MakeDirectory(name), 1);
  EXPECT_EQ(server.Received().back(), "");
}

// Six decimal numbers of at most 255, in parentheses and separated by bare commas, are required;
// the text before them is free. Leading zeros do not mean octal: "4,010" is 4 * 256 + 10 = 1034.
TEST(CFTPClientCommandTest, PassiveRepliesParseOnlyWhenWellFormed) {
  struct Case {
    const char* reply;
    bool ok;
    std::uint32_t address;
    std::uint16_t port;
  } cases[] = {
      {"227 Entering Passive Mode (192,168,1,2,19,137).", true, 0xC0A80102u, 5001},
      {"227 =(127,0,0,1,255,255)", true, 0x7F000001u, 65535},
      {"227 Entering Passive Mode 192,168,1,2,19,137", false, 0, 0},
      {"227 (192,168,1,2,19)", false, 0, 0},
      {"227 (192,168,1,2,19,137", false, 0, 0},
      {"227 (192,168,1,2,19,13x)", false, 0, 0},
      {"227 (192, 168,1,2,19,137)", false, 0, 0},
      // Numbers past a byte or left out name no address (they were taken modulo 256, or as 0).
      {"227 (127,0,0,1,256,1)", false, 0, 0},
      {"227 (127,0,0,1,4,1000)", false, 0, 0},
      {"227 (,,,,,)", false, 0, 0},
      {"227 (127,0,0,1,,21)", false, 0, 0},
      {"227 (127,0,0,001,4,010)", true, 0x7F000001u, 1034},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    EXPECT_EQ(CFTPClient::ParsePassiveReply(c.reply, address, port), c.ok);
    // The outputs are compared only after a success; what they hold after a refused reply is left
    // open here.
    if (c.ok) {
      EXPECT_EQ(address, c.address);
      EXPECT_EQ(port, c.port);
    }
  }
}

TEST(CFTPClientFailureTest, ASilentServerTimesOutAndLaterCommandsFailAtOnce) {
  // The last step takes the command, sends nothing and leaves the connection open, so only the
  // client's own clock can end the wait.
  CScriptedFtpServer server({"220 Ready.\r\n"}, LoggedOn({CScriptStep{{}, false}}));
  Fixture f;
  f.client.SetReplyTimeout(1);
  ASSERT_TRUE(f.client.Login(LogonTo(server)));
  EXPECT_EQ(f.client.MakeDirectory("slow"), -1);
  EXPECT_THAT(f.observer.m_errors, ElementsAre("1293: Receive timeout error"));
  // The time-out has to end the connection: a reply that came late would otherwise be taken for
  // the answer to the next command.
  EXPECT_FALSE(f.client.IsConnected());
  EXPECT_EQ(f.client.MakeDirectory("after"), -1);
  // "MKD after" does not reach the server, because the call fails on the closed connection without
  // sending or waiting.
  EXPECT_EQ(server.Received().back(), "MKD slow");
}

TEST(CFTPClientFailureTest, AClosedControlConnectionIsReported) {
  // Unlike the silent step in the test above, this one closes the connection instead of answering,
  // so the client sees its end at once and reports a different text.
  CScriptedFtpServer server({"220 Ready.\r\n"}, LoggedOn({CScriptStep{{}, true}}));
  Fixture f;
  ASSERT_TRUE(f.client.Login(LogonTo(server)));
  EXPECT_EQ(f.client.MakeDirectory("x"), -1);
  EXPECT_THAT(f.observer.m_errors, ElementsAre("1293: Connection closed by the server."));
  EXPECT_EQ(f.client.GetState(), CFTPClient::EState::kNotConnected);
}

TEST(CFTPClientFailureTest, ARefusedConnectionIsReportedWithItsWindowsCode) {
  std::uint16_t port;
  {
    // Borrows a free port: the server is destroyed at the end of this block, after which nothing
    // listens there and a connection attempt is refused.
    CScriptedFtpServer closed({}, {});
    port = closed.Port();
  }
  Fixture f;
  CLogonData d;
  d.m_strHostname = "127.0.0.1";
  d.m_ushHostport = port;
  EXPECT_FALSE(f.client.Login(d));
  // 0x274d is 10061, the Winsock number for a refused connection, reported in place of the local
  // system's errno value.
  EXPECT_THAT(f.observer.m_errors, ElementsAre("303: Connect error 0x0000274d"));
}

TEST(CFTPClientDataTest, PassiveDataGoesToTheControlHostWhateverTheReplyNames) {
  // A data listener on 127.0.0.1; the reply names 127.0.0.2, where nothing listens.
  nsSocket::CBlockingSocket listener;
  listener.Create();
  // The port stays 0, so the system picks a free one on Bind, and GetSockName has to be asked for
  // it afterwards.
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  listener.Bind(any);
  listener.Listen();
  sockaddr_in bound{};
  listener.GetSockName(bound);
  std::uint16_t port = ntohs(bound.sin_port);
  // Accept needs its own thread because ExecuteDataCommand blocks this one until the transfer is
  // over. When the lambda returns, its socket closes, and that is what tells the client's receive
  // loop that the listing is complete.
  std::thread peer([&] {
    nsSocket::CBlockingSocket data;
    sockaddr_in from{};
    if (listener.Accept(data, from, 5))
      data.Send("x", 1, 5);
  });
  // The port is split into high and low byte as in a real reply: 40000 would become "156,64", as
  // 156 * 256 + 64 = 40000.
  std::string pasv = "227 Entering Passive Mode (127,0,0,2," + std::to_string(port >> 8) + "," +
                     std::to_string(port & 0xFF) + ").";
  // The 150 and the 226 belong to one step because the client sends nothing between them: it reads
  // the 150 before receiving data and the 226 once the data connection has ended.
  CScriptedFtpServer server(
      {"220 Ready.\r\n"},
      LoggedOn({Reply(pasv), CScriptStep{{"150 Here it comes.\r\n", "226 Done.\r\n"}}}));
  Fixture f;
  ASSERT_TRUE(f.client.Login(LogonTo(server)));
  COutputStream sink;
  EXPECT_TRUE(
      f.client.ExecuteDataCommand(DataCommand::kList, "", CRepresentation(), true, 0, sink));
  peer.join();
  std::string line;
  ASSERT_TRUE(sink.GetNextLine(line));
  EXPECT_EQ(line, "x");
}

// The server accepts PORT and answers LIST with 150 but does not connect, so the wait in Accept
// must end by itself.
TEST(CFTPClientDataTest, ActiveModeWaitsForTheServerNoLongerThanTheTimeOut) {
  CScriptedFtpServer server(
      {"220 Ready.\r\n"}, LoggedOn({Reply("200 PORT ok."), Reply("150 Opening data connection.")}));
  Fixture f;
  f.client.SetReplyTimeout(1);
  ASSERT_TRUE(f.client.Login(LogonTo(server)));
  COutputStream sink;
  EXPECT_FALSE(
      f.client.ExecuteDataCommand(DataCommand::kList, "", CRepresentation(), false, 0, sink));
  EXPECT_THAT(f.observer.m_errors, ElementsAre("978: Accept timeout error"));
  // No ABOR follows: the failure comes while the data connection is being opened, before the
  // transfer loop has started.
  EXPECT_THAT(server.Received().back(), "LIST");
}

TEST(CFTPClientObserverTest, AttachingTwiceFailsAndDestroyedObserversDetachThemselves) {
  CFTPClient client;
  // Held by pointer so that it can be destroyed while the client is still alive and attached to
  // it.
  auto first = std::make_unique<CRecordingObserver>();
  CRecordingObserver second;
  EXPECT_TRUE(client.AttachObserver(first.get()));
  EXPECT_FALSE(client.AttachObserver(first.get()));
  EXPECT_TRUE(client.AttachObserver(&second));
  first.reset();
  client.ReportError("late", "src", 1);  // would reach freed memory if first had stayed
  EXPECT_THAT(second.m_errors, ElementsAre("1: late"));
  {
    CFTPClient shortLived;
    shortLived.AttachObserver(&second);
  }
  // Detaching works the other way round as well: shortLived removed itself from the observer when
  // it was destroyed, leaving only client.
  EXPECT_EQ(second.GetSubjects().size(), 1u);
}

TEST(CFTPClientThreadTest, UseFromAnotherThreadAborts) {
#if !defined(ATELION_THREAD_CHECKS)
  GTEST_SKIP() << "the thread checks are off in this build";
#endif
  // In this style the child process runs the test binary afresh instead of continuing from a fork,
  // which is the reliable way when threads are involved.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The client's buffers and transfer flags belong to the dialog's thread; a worker that
  // used them would race it.
  CFTPClient client;
  // The client belongs to the thread that constructed it. Abort checks this before it touches a
  // flag or the connection, so the worker's call ends the child process even though the client was
  // never connected; the text is matched against its error output.
  EXPECT_DEATH(
      {
        std::thread worker([&] { (void)client.Abort(); });  // the death is what is tested
        worker.join();
      },
      "wrong thread: m_OwningThread");
}

}  // namespace
}  // namespace nsFTP
