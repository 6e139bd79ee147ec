#include "platform/win/mailslot.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <chrono>
#include <cstring>

#include "platform/win/test_desktop.h"

namespace platform::win {
namespace {

constexpr const char* kSlot = "\\\\.\\Mailslot\\mailslot_pdfcreator";

TEST(MailslotTest, CarriesWholeMessagesInOrderWhateverTheNamesCase) {
  testing::TestDesktop desktop;
  Result<Mailslot> slot = Mailslot::create(kSlot, 0, 1000);
  ASSERT_TRUE(slot.ok()) << slot.error().message;
  ASSERT_TRUE(write_mailslot("\\\\.\\MAILSLOT\\Mailslot_PDFCreator", "first").ok());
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
  EXPECT_GE(waited, std::chrono::milliseconds(45));
}

TEST(MailslotTest, MessagesOverTheSlotsLimitAreDropped) {
  testing::TestDesktop desktop;
  Result<Mailslot> slot = Mailslot::create(kSlot, 8, 50);
  ASSERT_TRUE(slot.ok());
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
    Result<Mailslot> again = Mailslot::create(kSlot, 0, 0);
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error().code, kErrorMailslotExists);
  }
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
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
  Result<Mailslot> slot = Mailslot::create(kSlot, 0, 100);
  ASSERT_TRUE(slot.ok()) << slot.error().message;
  ASSERT_TRUE(write_mailslot(kSlot, "done").ok());
  EXPECT_EQ(slot.value().read(1024).value(), "done");
}

TEST(MailslotTest, NamesStayInsideTheMailslotFolder) {
  testing::TestDesktop desktop;
  for (const char* bad :
       {"mailslot_pdfcreator", "\\\\.\\pipe\\x", "\\\\.\\mailslot\\", "\\\\.\\mailslot\\a/b"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(Mailslot::create(bad, 0, 0).error().code, kErrorMailslotBadName);
  }
  std::filesystem::path folder =
      std::filesystem::path(std::getenv("ATELION_DESKTOP")) / "mailslots";
  for (const char* odd : {"\\\\.\\mailslot\\..", "\\\\.\\mailslot\\a\\..\\..\\b"}) {
    SCOPED_TRACE(odd);
    Result<std::filesystem::path> path = detail::mailslot_socket_path(odd);
    ASSERT_TRUE(path.ok());
    EXPECT_EQ(path.value().parent_path(), folder);
  }
}

}  // namespace
}  // namespace platform::win
