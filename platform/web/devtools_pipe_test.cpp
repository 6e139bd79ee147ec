#include "platform/web/devtools_pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <vector>

#include "platform/web/errors.h"

namespace platform::web {
namespace {

// A fake browser end: the test writes what "Chromium" sends and reads what the host wrote.
class PipePair {
 public:
  PipePair() {
    EXPECT_EQ(::pipe2(to_host_, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(to_browser_, O_CLOEXEC), 0);
  }
  ~PipePair() {
    for (int fd : {to_host_[0], to_host_[1], to_browser_[0], to_browser_[1]})
      if (fd >= 0)
        ::close(fd);
  }
  void browser_writes(const std::string& bytes) {
    ASSERT_EQ(::write(to_host_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // The next NUL-terminated message the host wrote.
  std::string browser_reads() {
    std::string message;
    char c;
    while (::read(to_browser_[0], &c, 1) == 1 && c != '\0')
      message.push_back(c);
    return message;
  }
  void browser_closes() {
    ::close(to_host_[1]);
    to_host_[1] = -1;
  }
  void browser_stops_reading() {
    ::close(to_browser_[0]);
    to_browser_[0] = -1;
  }
  int host_write() const { return to_browser_[1]; }
  int host_read() const { return to_host_[0]; }

 private:
  int to_host_[2];
  int to_browser_[2];
};

TEST(DevToolsPipeTest, RepliesAndEventsSplitOnNulAcrossReads) {
  PipePair pair;
  std::mutex mutex;
  std::vector<std::string> events;
  DevToolsPipe pipe(
      pair.host_write(), pair.host_read(),
      [&](DevToolsEvent e) {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(e.session + "|" + e.method + "|" + e.params["n"].asString());
      },
      nullptr);
  pipe.start();
  auto reply = std::async(std::launch::async, [&] { return pipe.call("S1", "Page.enable"); });
  Json::Value sent;
  ASSERT_TRUE(parse_json(pair.browser_reads(), &sent));
  EXPECT_EQ(sent["method"].asString(), "Page.enable");
  EXPECT_EQ(sent["sessionId"].asString(), "S1");
  int id = sent["id"].asInt();
  // An event and the reply in one write, the event split in the middle of a message.
  std::string event = R"({"method":"Page.loadEventFired","sessionId":"S1","params":{"n":"1"}})";
  pair.browser_writes(event.substr(0, 20));
  pair.browser_writes(event.substr(20) + std::string(1, '\0') + R"({"id":)" + std::to_string(id) +
                      R"(,"result":{"ok":true}})" + std::string(1, '\0'));
  auto result = reply.get();
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_TRUE(result.value()["ok"].asBool());
  pair.browser_closes();
  pipe.join();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], "S1|Page.loadEventFired|1");
}

TEST(DevToolsPipeTest, ErrorsTimeOutsAndTheEndOfTheBrowser) {
  PipePair pair;
  DevToolsPipe pipe(
      pair.host_write(), pair.host_read(), [](DevToolsEvent) {}, nullptr);
  pipe.start();
  auto failing = std::async(std::launch::async, [&] { return pipe.call("", "Bad.method"); });
  Json::Value sent;
  ASSERT_TRUE(parse_json(pair.browser_reads(), &sent));
  pair.browser_writes(R"({"id":)" + std::to_string(sent["id"].asInt()) +
                      R"(,"error":{"code":-32601,"message":"'Bad.method' wasn't found"}})" +
                      std::string(1, '\0'));
  auto failed = failing.get();
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().code, kErrorProtocol);
  EXPECT_EQ(failed.error().message, "'Bad.method' wasn't found");

  auto late = pipe.call("", "Slow.method", {}, std::chrono::milliseconds(50));
  ASSERT_FALSE(late.ok());
  EXPECT_EQ(late.error().code, kErrorTimedOut);

  auto pending = std::async(std::launch::async, [&] { return pipe.call("", "Never.answered"); });
  // Only drains the commands; the call under test is the one that waits.
  (void)pair.browser_reads();
  // Only drains the commands; the call under test is the one that waits.
  (void)pair.browser_reads();
  pair.browser_closes();
  auto gone = pending.get();
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error().code, kErrorEngineGone);
  pipe.join();
  EXPECT_TRUE(pipe.closed());
  EXPECT_FALSE(pipe.call("", "After.end").ok());
}

// A browser that died leaves the pipe without a reader: a command sent then fails instead
// of ending the host with SIGPIPE.
TEST(DevToolsPipeTest, CommandToABrowserThatStoppedReadingEndsNoProcess) {
  PipePair pair;
  DevToolsPipe pipe(
      pair.host_write(), pair.host_read(), [](DevToolsEvent) {}, nullptr);
  pipe.start();
  pair.browser_stops_reading();
  std::promise<bool> failed;
  pipe.send("", "Browser.close", {},
            [&](const Json::Value&, const Error* error) { failed.set_value(error != nullptr); });
  pair.browser_closes();
  auto answer = failed.get_future();
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_TRUE(answer.get());
  pipe.join();
}

}  // namespace
}  // namespace platform::web
