/*
 * Checks a PlatformServer by the raw bytes that cross a loopback socket and by the requests it
 * recorded. The tests that talk to it start their own server, script replies with set_reply, send
 * hand-written HTTP through exchange, and compare the first or last bytes of the answer. exchange
 * reads until the peer closes, which suits HTTP/1.0 requests that ask for no keep-alive. One table
 * test covers query_value alone, and the last test watches the server's process instead of its
 * answers.
 */
#include "testpeers/platform/platform_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

namespace testpeers::test_platform {
namespace {

// Every raw exchange in these tests ends well within this.
constexpr int kSocketTimeoutS = 5;

// Sends `raw` to the server and returns all it answers until it closes.
std::string exchange(int port, const std::string& raw) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // A server that stalls cannot hang a test: a timed-out recv returns -1, which ends the read loop
  // below just as a close (0) does, and the caller gets whatever arrived before.
  timeval timeout{kSocketTimeoutS, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  // MSG_NOSIGNAL turns a write to a closed connection into an error return, where SIGPIPE would
  // end the whole test process. A failed connect or a partial send leaves the answer empty.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::send(fd, raw.data(), raw.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(raw.size())) {
    char buffer[4096];
    ssize_t n;
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
      answer.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return answer;
}

TEST(QueryValueTest, ReadsAFormQueryAsTheClientWritesIt) {
  struct Case {
    const char* query;
    const char* name;
    const char* value;
  };
  // The first of two equal names wins, and a missing name reads the same as an empty value. "%zz"
  // has no hex digits after the percent sign, so the marker text comes back instead of a
  // half-decoded value.
  const Case cases[] = {
      {"a=1&b=2", "b", "2"},
      {"FileName=%E5%9B%BE+1.dwg", "FileName", "图 1.dwg"},  // '+' is a space, %2B a plus
      {"x=a%2Bb", "x", "a+b"},
      {"ab=1&a=2", "a", "2"},  // a longer name that begins alike is another pair
      {"a=1&a=2", "a", "1"},
      {"a=", "a", ""},
      {"b=1", "a", ""},
      {"", "a", ""},
      {"a=%zz", "a", "<undecodable>"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(query_value(c.query, c.name), c.value) << c.query << " " << c.name;
}

TEST(PlatformServerTest, RecordsRequestsByteForByte) {
  auto server = PlatformServer::start();
  ASSERT_TRUE(server.ok()) << server.error().message;
  // The explicit length keeps the final zero byte, which a plain literal would lose: 7 characters
  // of JSON, a newline and the zero make the 9 that Content-Length announces.
  std::string body("{\"a\":1}\n\0", 9);
  std::string head =
      "POST /Some/Path?x=1&y=%20 HTTP/1.0\r\nHost: here\r\nX-Two:  spaced \r\n"
      "Content-Length: 9\r\n\r\n";
  std::string answer = exchange(server.value().port(), head + body);
  EXPECT_EQ(answer.substr(0, 22), "HTTP/1.1 404 Not Found");

  auto requests = server.value().requests();
  ASSERT_TRUE(requests.ok()) << requests.error().message;
  ASSERT_EQ(requests.value().size(), 1u);
  const RecordedRequest& request = requests.value()[0];
  EXPECT_EQ(request.seq, 1);
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/Some/Path?x=1&y=%20");
  EXPECT_EQ(request.path, "/Some/Path");
  EXPECT_EQ(request.query, "x=1&y=%20");
  EXPECT_EQ(request.version, "HTTP/1.0");
  EXPECT_EQ(request.head, head);
  EXPECT_EQ(request.body, body);
  // Lookup ignores the case of the name and drops the spaces around the value, while request.head
  // still holds them as sent.
  EXPECT_EQ(request.header("x-two").value_or("?"), "spaced");
  EXPECT_FALSE(request.header("Accept").has_value());

  ASSERT_TRUE(server.value().clear_requests().ok());
  EXPECT_TRUE(server.value().requests().value().empty());
}

TEST(PlatformServerTest, AnswersFixturesAndSetRepliesWithoutRegardToCase) {
  auto server = PlatformServer::start();
  ASSERT_TRUE(server.ok()) << server.error().message;
  int port = server.value().port();
  // The double slash and the odd case of "tlweb/API" must still reach the built-in answer, "true".
  std::string answer =
      exchange(port, "GET //tlweb/API/Organ/CheckSessionIsTimeout?SessionKey=k HTTP/1.0\r\n\r\n");
  EXPECT_EQ(answer.substr(answer.size() - 6), "\r\ntrue");

  Reply down;
  down.status = 500;
  down.body = "down";
  down.times = 1;
  ASSERT_TRUE(server.value().set_reply("GET", "/TLWeb/api/Organ/CheckSessionIsTimeout", down).ok());
  // The scripted path has no query, yet a request with a bare '?' has to match it. With times at
  // 1, this request takes the 500 and the next falls back to the built-in 200.
  answer = exchange(port, "GET /TLWeb/api/Organ/CheckSessionIsTimeout? HTTP/1.0\r\n\r\n");
  EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 500");
  EXPECT_EQ(answer.substr(answer.size() - 6), "\r\ndown");
  answer = exchange(port, "GET /TLWeb/api/Organ/CheckSessionIsTimeout? HTTP/1.0\r\n\r\n");
  EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 200") << "the one-time reply is used up";
}

TEST(PlatformServerTest, AHeldReplyComesOnceReleasedAndAReleasedNameHoldsNoMore) {
  auto server = PlatformServer::start();
  ASSERT_TRUE(server.ok()) << server.error().message;
  const int port = server.value().port();
  Reply held;
  held.body = "late";
  held.hold = "h";
  ASSERT_TRUE(server.value().set_reply("GET", "/held", held).ok());
  // exchange blocks until the answer comes, so it needs a thread of its own while this one calls
  // release. Without launch::async the call could be deferred until get(), and no request would
  // arrive to be seen. The wait below lasts up to 1000 x 5 ms.
  auto answer =
      std::async(std::launch::async, [&] { return exchange(port, "GET /held HTTP/1.0\r\n\r\n"); });
  // The request is in, and its answer waits.
  for (int i = 0; i < 1000 && !server.value().saw_request("/held"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(server.value().saw_request("/held"));
  // A zero wait only polls: timeout means the exchange is still running, so the reply is indeed
  // held back.
  EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  ASSERT_TRUE(server.value().release("h").ok());
  const std::string released = answer.get();
  EXPECT_EQ(released.substr(released.size() - 6), "\r\nlate");
  // The reply still carries hold "h", but that name was released once, so this exchange returns
  // without a second release.
  const std::string again = exchange(port, "GET /held HTTP/1.0\r\n\r\n");
  EXPECT_EQ(again.substr(again.size() - 6), "\r\nlate");
}

TEST(PlatformServerTest, RepliesScriptedPerFileMatchTheQueryOrTheJsonBody) {
  auto server = PlatformServer::start();
  ASSERT_TRUE(server.ok()) << server.error().message;
  const int port = server.value().port();
  const std::string status = "/tlweb/api/DesignEngine/GetFileStatus";
  Reply plan;
  plan.body = "plan";
  // Both pairs must match, and they are compared with the decoded query:
  // %E5%B9%B3%E9%9D%A2%E5%9B%BE is 平面图. With DirId=8 or another file name the built-in status
  // answer comes instead.
  plan.match = {{"FileName", "平面图.dwg"}, {"DirId", "7"}};
  ASSERT_TRUE(server.value().set_reply("GET", status, plan).ok());
  Reply synced;
  synced.status = 500;
  synced.body = "refused";
  synced.match = {{"FileName", "a.png"}, {"NewVer", "4"}};
  ASSERT_TRUE(server.value().set_reply("POST", "/tlweb/api/DesignEngine/SynFileInfo", synced).ok());

  const struct {
    const char* name;
    std::string request;
    std::string ending;
  } cases[] = {
      {"the scripted file", "GET " + status + "?FileName=%E5%B9%B3%E9%9D%A2%E5%9B%BE.dwg&DirId=7",
       "\r\nplan"},
      {"another folder", "GET " + status + "?FileName=%E5%B9%B3%E9%9D%A2%E5%9B%BE.dwg&DirId=8",
       "\"DwgXrefInfo\":\"\"}"},
      {"another file", "GET " + status + "?FileName=b.dwg&DirId=7", "\"DwgXrefInfo\":\"\"}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The parentheses switch off argument-dependent lookup. The std::string argument would
    // otherwise bring in std::exchange, which binds this temporary better than the helper's const
    // reference does.
    const std::string answer = (exchange)(port, c.request + " HTTP/1.0\r\n\r\n");
    // On an answer shorter than the ending the unsigned subtraction would wrap and substr would
    // throw, so the test stops here first.
    ASSERT_GE(answer.size(), c.ending.size());
    EXPECT_EQ(answer.substr(answer.size() - c.ending.size()), c.ending);
  }

  const auto post = [&](const std::string& body) {
    return (exchange)(port,
                      "POST /tlweb/api/DesignEngine/SynFileInfo HTTP/1.0\r\nContent-Length: " +
                          std::to_string(body.size()) + "\r\n\r\n" + body)
        .substr(0, 12);
  };
  // NewVer is a number in the JSON but the text "4" in the match, so the two have to compare equal
  // across types.
  EXPECT_EQ(post(R"({"FileName":"a.png","NewVer":4})"), "HTTP/1.1 500");
  EXPECT_EQ(post(R"({"FileName":"a.png","NewVer":3})"), "HTTP/1.1 200");
  // The client's posts end in one zero byte.
  EXPECT_EQ(post(std::string(R"({"FileName":"a.png","NewVer":4})") + '\0'), "HTTP/1.1 500");
  // A body that does not parse matches no scripted pair. It gets the ordinary 200 and is still
  // recorded as sent.
  EXPECT_EQ(post("not json"), "HTTP/1.1 200");
  auto requests = server.value().requests();
  ASSERT_TRUE(requests.ok());
  EXPECT_EQ(requests.value().back().body, "not json");
}

TEST(PlatformServerTest, AnswersWronglyOnPurpose) {
  auto server = PlatformServer::start();
  ASSERT_TRUE(server.ok()) << server.error().message;
  PlatformServer& s = server.value();
  Reply short_body;
  short_body.body = "0123456789";
  short_body.fault = Fault::kShortBody;
  // Content-Length still announces all 10 bytes while only "012" follows the blank line, as a
  // transfer cut off midway would look.
  short_body.short_bytes = 3;
  ASSERT_TRUE(s.set_reply("GET", "/short", short_body).ok());
  Reply no_length;
  no_length.body = "abc";
  no_length.fault = Fault::kNoLength;
  ASSERT_TRUE(s.set_reply("GET", "/nolength", no_length).ok());
  Reply close;
  close.fault = Fault::kClose;
  ASSERT_TRUE(s.set_reply("GET", "/close", close).ok());
  Reply huge;
  huge.body = "abc";
  // The ull suffix makes the shift 64 bits wide; shifting a 32-bit int by 40 is undefined. The
  // result, 1099511627776, is announced over a body of three bytes.
  huge.announced_length = 1ull << 40;
  ASSERT_TRUE(s.set_reply("GET", "/huge", huge).ok());

  std::string answer = exchange(s.port(), "GET /short HTTP/1.0\r\n\r\n");
  EXPECT_NE(answer.find("Content-Length: 10\r\n"), std::string::npos);
  EXPECT_EQ(answer.substr(answer.size() - 7), "\r\n\r\n012");
  answer = exchange(s.port(), "GET /nolength HTTP/1.0\r\n\r\n");
  EXPECT_EQ(answer.find("Content-Length"), std::string::npos);
  EXPECT_EQ(answer.substr(answer.size() - 7), "\r\n\r\nabc");
  EXPECT_EQ(exchange(s.port(), "GET /close HTTP/1.0\r\n\r\n"), "");
  answer = exchange(s.port(), "GET /huge HTTP/1.0\r\n\r\n");
  EXPECT_NE(answer.find("Content-Length: 1099511627776\r\n"), std::string::npos);
}

TEST(PlatformServerTest, ServesPagesOnlyFromInsideTheirFolder) {
  // The process id in the name keeps test processes that run at the same time out of each other's
  // folder.
  auto folder =
      std::filesystem::temp_directory_path() / ("platform-pages-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "pages");
  // Each temporary stream closes at the end of its statement, so both files are complete before
  // the server starts.
  std::ofstream(folder / "pages" / "index.html") << "<p>hi</p>";
  std::ofstream(folder / "secret.txt") << "secret";
  {
    // This inner scope destroys the server before remove_all deletes the folder it serves from.
    ServerOptions options;
    options.pages = folder / "pages";
    auto server = PlatformServer::start(options);
    ASSERT_TRUE(server.ok()) << server.error().message;
    std::string answer = exchange(server.value().port(), "GET /index.html HTTP/1.0\r\n\r\n");
    EXPECT_NE(answer.find("Content-Type: text/html; charset=utf-8"), std::string::npos);
    EXPECT_EQ(answer.substr(answer.size() - 9), "<p>hi</p>");
    // exchange sends the path as written, where many HTTP clients would resolve the ".." first.
    // The file does exist beside "pages", so a 404 shows the folder's limit and not a missing
    // file.
    answer = exchange(server.value().port(), "GET /../secret.txt HTTP/1.0\r\n\r\n");
    EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 404");
  }
  std::filesystem::remove_all(folder);
}

TEST(PlatformServerTest, EndsItsProcessWhenDestroyed) {
  pid_t pid;
  {
    auto server = PlatformServer::start();
    ASSERT_TRUE(server.ok()) << server.error().message;
    pid = server.value().pid();
    // Signal 0 delivers nothing and only asks whether the process exists.
    EXPECT_EQ(::kill(pid, 0), 0);
  }
  // A child that has exited but was not waited for still answers signal 0, so this failure needs
  // the destructor to have ended and reaped it.
  EXPECT_NE(::kill(pid, 0), 0) << "the server process was reaped";
}

}  // namespace
}  // namespace testpeers::test_platform
