/*
 * Runs both ends of a mailslot in one process, each test on its own TestDesktop. The writer needs
 * no second thread, because a datagram stays queued in the server's socket until it is read; the
 * slot must therefore be created before the write. The last two tests check the mapping from name
 * to path, mostly without opening a socket.
 */
#include "platform/win/mailslot.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <chrono>
#include <cstring>

#include "platform/win/test_desktop.h"

namespace platform::win {
namespace {

// The capital M in the prefix makes each use of this name pass through the folding of the prefix
// as well.
constexpr const char* kSlot = "\\\\.\\Mailslot\\mailslot_pdfcreator";

TEST(MailslotTest, CarriesWholeMessagesInOrderWhateverTheNamesCase) {
  testing::TestDesktop desktop;
  Result<Mailslot> slot = Mailslot::create(kSlot, 0, 1000);
  ASSERT_TRUE(slot.ok()) << slot.error().message;
  ASSERT_TRUE(write_mailslot("\\\\.\\MAILSLOT\\Mailslot_PDFCreator", "first").ok());
  // 3000 bytes lie between the two buffer sizes used below: too many for 1022, few enough for
  // 4096.
  ASSERT_TRUE(write_mailslot(kSlot, std::string(3000, 'x')).ok());
  Result<std::string> one = slot.value().read(1022);
  ASSERT_TRUE(one.ok()) << one.error().message;
  EXPECT_EQ(one.value(), "first");
  // Too small a buffer leaves the message queued.
  Result<std::string> small = slot.value().read(1022);
  ASSERT_FALSE(small.ok());
  EXPECT_EQ(small.error().code, kErrorMailslotBufferTooSmall);
  Result<std::string> two = slot.value().read(4096);
  ASSERT_TRUE(two.ok());
  EXPECT_EQ(two.value().size(), 3000u);
}

TEST(MailslotTest, ReadEndsAtItsTimeOut) {
  testing::TestDesktop desktop;
  Result<Mailslot> slot = Mailslot::create(kSlot, 0, 50);
  ASSERT_TRUE(slot.ok());
  auto start = std::chrono::steady_clock::now();
  Result<std::string> none = slot.value().read(1024);
  auto waited = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().code, kErrorMailslotTimeout);
  // The bound is a little under the 50 ms time-out, because read cuts the remaining time down to
  // whole milliseconds before it polls.
  EXPECT_GE(waited, std::chrono::milliseconds(45));
}

TEST(MailslotTest, MessagesOverTheSlotsLimitAreDropped) {
  testing::TestDesktop desktop;
  Result<Mailslot> slot = Mailslot::create(kSlot, 8, 50);
  ASSERT_TRUE(slot.ok());
  // 12 bytes against a limit of 8. The write still succeeds, since the writer does not know the
  // slot's limit; the drop happens inside the read below, which goes on to the 5 bytes of "short".
  ASSERT_TRUE(write_mailslot(kSlot, "far too long").ok());
  ASSERT_TRUE(write_mailslot(kSlot, "short").ok());
  Result<std::string> got = slot.value().read(1024);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got.value(), "short");
}

TEST(MailslotTest, OneServerEndPerNameAndTheNameGoesWithIt) {
  testing::TestDesktop desktop;
  EXPECT_EQ(write_mailslot(kSlot, "lost").error().code, kErrorMailslotNotFound);
  {
    Result<Mailslot> slot = Mailslot::create(kSlot, 0, 0);
    ASSERT_TRUE(slot.ok());
    // The probe reaches the first server, so its socket file is left in place and the name stays
    // taken.
    Result<Mailslot> again = Mailslot::create(kSlot, 0, 0);
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error().code, kErrorMailslotExists);
  }
  // The slot's destructor at the end of the block removed the file, so the writer is back to
  // finding nothing.
  EXPECT_EQ(write_mailslot(kSlot, "lost").error().code, kErrorMailslotNotFound);
  EXPECT_TRUE(Mailslot::create(kSlot, 0, 0).ok());
}

TEST(MailslotTest, TheSocketOfADeadServerIsTakenOver) {
  testing::TestDesktop desktop;
  // A server that died leaves its socket file behind.
  std::filesystem::path path = detail::mailslot_socket_path(kSlot).value();
  std::filesystem::create_directories(path.parent_path());
  int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  // The bind creates the file, and closing the descriptor does not remove it.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
  // The first bind inside create fails with EADDRINUSE, the probe is refused, and the file is
  // removed and bound again.
  Result<Mailslot> slot = Mailslot::create(kSlot, 0, 100);
  ASSERT_TRUE(slot.ok()) << slot.error().message;
  ASSERT_TRUE(write_mailslot(kSlot, "done").ok());
  EXPECT_EQ(slot.value().read(1024).value(), "done");
}

// The file name of a mailslot: letters folded; letters, digits, "_", "-" and "." (but
// not first) as they are; every other byte as %xx in lower case.
TEST(MailslotTest, FileNamesTable) {
  testing::TestDesktop desktop;
  // Each name is appended to the prefix. For ".a.B", folding gives ".a.b" and the first dot is
  // then escaped, giving "%2ea.b"; the later dot stays. Bytes from 0x80 up are escaped one by one,
  // so a three-byte UTF-8 character becomes three groups.
  struct Case {
    std::string name;
    std::string file;
  } const cases[] = {
      {"Az09", "az09"},
      {" \t\n\v\f\rAZ", "%20%09%0a%0b%0c%0daz"},
      {"!\"#$%&'()*+,:;<=>?@[\\]^`{|}",
       "%21%22%23%24%25%26%27%28%29%2a%2b%2c%3a%3b%3c%3d%3e%3f%40%5b%5c%5d%5e%60%7b%7c%7d"},
      {"-._~", "-._%7e"},
      {"\x7F\x80\xFF", "%7f%80%ff"},
      {"\xE4\xB8\xAD", "%e4%b8%ad"},
      {".a.B", "%2ea.b"},
      {"..", "%2e."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Result<std::filesystem::path> path = detail::mailslot_socket_path("\\\\.\\mailslot\\" + c.name);
    ASSERT_TRUE(path.ok());
    EXPECT_EQ(path.value().filename().string(), c.file);
  }
}

TEST(MailslotTest, NamesStayInsideTheMailslotFolder) {
  testing::TestDesktop desktop;
  // In turn: no prefix, another prefix, nothing after the prefix, and a slash in the name.
  for (const char* bad :
       {"mailslot_pdfcreator", "\\\\.\\pipe\\x", "\\\\.\\mailslot\\", "\\\\.\\mailslot\\a/b"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(Mailslot::create(bad, 0, 0).error().code, kErrorMailslotBadName);
  }
  std::filesystem::path folder =
      std::filesystem::path(std::getenv("ATELION_DESKTOP")) / "mailslots";
  // These names are accepted, not refused. In the second, each backslash becomes "%5c", so
  // "a%5c..%5c..%5cb" is one file name and its dots do not climb out of the folder.
  for (const char* odd : {"\\\\.\\mailslot\\..", "\\\\.\\mailslot\\a\\..\\..\\b"}) {
    SCOPED_TRACE(odd);
    Result<std::filesystem::path> path = detail::mailslot_socket_path(odd);
    ASSERT_TRUE(path.ok());
    EXPECT_EQ(path.value().parent_path(), folder);
  }
}

}  // namespace
}  // namespace platform::win
