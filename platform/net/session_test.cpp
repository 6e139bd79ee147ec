/*
 * Drives a session against a local HTTP server and checks three things: the bytes the server
 * received, the response handed to the reader, and the error code each failure gives. The fixture
 * starts one server per test. A test scripts the reply for a path first, then opens that address
 * and reads the body, or asks the server what it recorded. Failure cases rest on the client's
 * time-outs being far shorter than the server's delays, so a quick result proves that the client
 * ended the wait. The TLS test stands outside the fixture because its server must start with a
 * certificate.
 */
#include "platform/net/session.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "testpeers/platform/platform_server.h"
#include "testpeers/platform/test_certificates.h"

namespace platform::net {
namespace {

using testpeers::test_platform::Fault;
using testpeers::test_platform::PlatformServer;
using testpeers::test_platform::Reply;

// Short time-outs, so the failure cases end quickly.
constexpr std::chrono::milliseconds kTestConnectTimeoutMs{5000};
// Has to stay above the pauses of the trickling replies (200 to 500 ms), or those bodies would
// fail as stalled instead of at the limit under test.
constexpr std::chrono::milliseconds kTestReceiveTimeoutMs{2000};
// What "bounded" means in these tests: well above the time-outs, far below a hang.
constexpr std::chrono::milliseconds kBoundMs{10000};
// How long a deliberately slow server waits: far beyond the bound.
constexpr int kSlowServerDelayMs = 30000;

// No whole-request limit is set here; a test that needs one sets request_timeout on its own copy.
// The agent text appears literally in the expected request heads.
SessionOptions test_options() {
  SessionOptions options;
  options.agent = "NetTest";
  options.connect_timeout = kTestConnectTimeoutMs;
  options.receive_timeout = kTestReceiveTimeoutMs;
  return options;
}

class SessionTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps gtest from running the test body, which is why the tests can use
  // server_ without checking that it holds a value.
  void SetUp() override {
    auto started = PlatformServer::start();
    ASSERT_TRUE(started.ok()) << started.error().message;
    server_.emplace(std::move(started.value()));
  }

  // The "*" stands where a method would, so one helper serves both the GET and the POST tests. An
  // ASSERT in a helper leaves only the helper: the test is marked failed but runs on.
  void reply(const std::string& path, const Reply& r) {
    ASSERT_TRUE(server_->set_reply("*", path, r).ok());
  }

  Reply body_reply(int status, const std::string& body) {
    Reply r;
    r.status = status;
    r.body = body;
    return r;
  }

  // ASSERT macros need a function that returns void, so this one records the failure with EXPECT
  // and gives back an empty list, which the caller's size check then catches.
  std::vector<testpeers::test_platform::RecordedRequest> requests() {
    auto recorded = server_->requests();
    EXPECT_TRUE(recorded.ok());
    return recorded.ok() ? recorded.value()
                         : std::vector<testpeers::test_platform::RecordedRequest>{};
  }

  // The port is known only once the server runs, so the expected Host header is put together at
  // run time.
  std::string host() const { return "127.0.0.1:" + std::to_string(server_->port()); }

  // Declared before session_, so it is destroyed after it: the session never outlives the server
  // it talks to.
  std::optional<PlatformServer> server_;
  Session session_{test_options()};
};

TEST_F(SessionTest, SendsExactlyTheRequestAsked) {
  reply("/get", body_reply(200, "ok"));
  reply("/post", body_reply(200, ""));
  // The raw blank has to arrive as %20, because a blank ends the target in a request line; "&" and
  // "=" must arrive unchanged.
  auto get = session_.open_url(server_->url("/get?a=1&b= c"));
  ASSERT_TRUE(get.ok()) << get.error().message;

  Request post;
  post.method = "POST";
  post.url = server_->url("/post");
  post.version = HttpVersion::kHttp10;
  post.headers = {{"Content-Type", "application/json"}};
  // The length is given because the text ends in a NUL byte. Without it the string would stop at 3
  // bytes, and neither the Content-Length of 4 nor the recorded body would match.
  post.body = std::string("{}\n\0", 4);
  post.follow_redirects = false;
  auto posted = session_.open(post);
  ASSERT_TRUE(posted.ok()) << posted.error().message;

  auto recorded = requests();
  ASSERT_EQ(recorded.size(), 2u);
  // The whole head is compared, so a header that the session adds by itself, such as Accept, fails
  // the test, and so does a change in their order.
  EXPECT_EQ(recorded[0].head,
            "GET /get?a=1&b=%20c HTTP/1.1\r\nHost: " + host() + "\r\nUser-Agent: NetTest\r\n\r\n");
  // The request names no Content-Length; the session has to derive it from the body's 4 bytes.
  EXPECT_EQ(recorded[1].head, "POST /post HTTP/1.0\r\nHost: " + host() +
                                  "\r\nUser-Agent: NetTest\r\nContent-Type: application/json\r\n"
                                  "Content-Length: 4\r\n\r\n");
  EXPECT_EQ(recorded[1].body, std::string("{}\n\0", 4));
}

TEST_F(SessionTest, GivesStatusHeadersAndTheBodyInBlocks) {
  Reply r = body_reply(404, std::string(2500, 'x'));
  // Two headers whose names differ only in case: the lookup must ignore case and give the first
  // one, "one".
  r.headers = {{"X-Thing", "one"}, {"x-thing", "two"}};
  reply("/missing", r);
  auto response = session_.open_url(server_->url("/missing"));
  ASSERT_TRUE(response.ok()) << response.error().message;
  EXPECT_EQ(response.value().status(), 404);
  EXPECT_EQ(response.value().header("X-THING").value_or(""), "one");
  EXPECT_EQ(response.value().header("Content-Length").value_or(""), "2500");
  EXPECT_FALSE(response.value().header("Location").has_value());

  char block[1024];
  std::vector<size_t> counts;
  while (true) {
    auto count = response.value().read(block, sizeof block);
    ASSERT_TRUE(count.ok()) << count.error().message;
    // A successful read of 0 bytes is the end of the body; a failure comes as an error instead, so
    // the two cannot be confused.
    if (count.value() == 0)
      break;
    counts.push_back(count.value());
  }
  size_t total = 0;
  for (size_t count : counts) {
    EXPECT_LE(count, sizeof block);
    total += count;
  }
  EXPECT_EQ(total, 2500u);
  // 2500 bytes through a 1024-byte block take at least three reads (1024 + 1024 + 452). More are
  // allowed, since a read may give fewer bytes than it was asked for.
  EXPECT_GE(counts.size(), 3u);
}

TEST_F(SessionTest, FollowsRedirectsOnlyWhenAsked) {
  Reply moved;
  moved.status = 302;
  // The target is relative, so effective_url further down also shows that it was resolved against
  // the server's address.
  moved.headers = {{"Location", "/target"}};
  reply("/moved", moved);
  reply("/target", body_reply(200, "here"));
  Reply loop;
  loop.status = 302;
  // Points back at itself, so only a limit on the number of redirects can end the request.
  loop.headers = {{"Location", "/loop"}};
  reply("/loop", loop);

  auto followed = session_.open_url(server_->url("/moved"));
  ASSERT_TRUE(followed.ok()) << followed.error().message;
  EXPECT_EQ(followed.value().status(), 200);
  EXPECT_EQ(followed.value().read_all(100).value(), "here");
  EXPECT_EQ(followed.value().effective_url(), server_->url("/target"));

  Request request;
  request.url = server_->url("/moved");
  // With following switched off a 302 is an ordinary response: the open succeeds and the caller
  // gets the Location to act on.
  request.follow_redirects = false;
  auto kept = session_.open(request);
  ASSERT_TRUE(kept.ok()) << kept.error().message;
  EXPECT_EQ(kept.value().status(), 302);
  EXPECT_EQ(kept.value().header("Location").value_or(""), "/target");

  auto looping = session_.open_url(server_->url("/loop"));
  ASSERT_FALSE(looping.ok());
  EXPECT_EQ(looping.error().code, kErrorHttpRedirectFailed);
}

// Two groups of failures share one table: those that open_url itself reports, and those that show
// up only after a good head, while the body is read. For the second group the bytes that arrived
// before the failure must still reach the reader.
TEST_F(SessionTest, FailsWithTheInternetLayersCodesInBoundedTime) {
  Reply slow_head;
  slow_head.delay_ms = kSlowServerDelayMs;
  reply("/slow-head", slow_head);
  Reply slow_body = body_reply(200, "abcdef");
  // The first 2 bytes come at once and the next only after 30 s, so the reader gets "ab" and then
  // runs into the receive time-out of 2 s.
  slow_body.chunk_bytes = 2;
  slow_body.chunk_delay_ms = kSlowServerDelayMs;
  reply("/slow-body", slow_body);
  Reply closed;
  closed.fault = Fault::kClose;
  reply("/close", closed);
  Reply short_body = body_reply(200, "0123456789");
  short_body.fault = Fault::kShortBody;
  // Only 4 of the 10 bytes are sent. The reader must get "0123" and then an error, not the count
  // of 0 that would pass a cut body off as complete.
  short_body.short_bytes = 4;
  reply("/short", short_body);

  struct Case {
    std::string url;
    int open_error;  // 0: the open succeeds and reading fails with read_error
    int read_error;
    std::string read_before_error;
  } cases[] = {
      {"http://127.0.0.1:1/refused", kErrorInternetCannotConnect, 0, ""},
      {server_->url("/slow-head"), kErrorInternetTimeout, 0, ""},
      {server_->url("/close"), kErrorHttpInvalidServerResponse, 0, ""},
      {"nothing://here", kErrorInternetUnrecognizedScheme, 0, ""},
      {server_->url("/slow-body"), 0, kErrorInternetTimeout, "ab"},
      {server_->url("/short"), 0, kErrorInternetConnectionAborted, "0123"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto start = std::chrono::steady_clock::now();
    auto response = session_.open_url(c.url);
    if (c.open_error != 0) {
      ASSERT_FALSE(response.ok());
      EXPECT_EQ(response.error().code, c.open_error) << response.error().message;
      EXPECT_FALSE(response.error().message.empty());
    } else {
      ASSERT_TRUE(response.ok()) << response.error().message;
      std::string got;
      char block[64];
      // Declared outside the loop because the read that ends it is examined afterwards. The
      // starting value is only a placeholder that the first read replaces.
      Result<size_t> count = size_t{0};
      while ((count = response.value().read(block, sizeof block)).ok() && count.value() > 0)
        got.append(block, count.value());
      ASSERT_FALSE(count.ok());
      EXPECT_EQ(count.error().code, c.read_error) << count.error().message;
      EXPECT_EQ(got, c.read_before_error);
    }
    // Timed for each case separately. Even a full connect time-out followed by a full receive
    // time-out (5 s + 2 s) stays under the 10 s bound.
    EXPECT_LT(std::chrono::steady_clock::now() - start, kBoundMs);
  }
}

// Each byte comes well within the receive time-out, the whole body far past the request's.
TEST_F(SessionTest, ABodyThatTricklesFailsAtTheRequestTimeOut) {
  // 60 bytes at 250 ms each need about 15 s, while the request may take 3 s, so roughly a dozen
  // bytes arrive. The receive time-out of 2 s cannot be the cause, as no pause comes near it.
  Reply trickle = body_reply(200, std::string(60, 't'));
  trickle.chunk_bytes = 1;
  trickle.chunk_delay_ms = 250;
  reply("/trickle", trickle);
  SessionOptions options = test_options();
  options.request_timeout = std::chrono::milliseconds(3000);
  // The session is a temporary that is gone after this statement, so the response has to stay
  // readable without it.
  auto response = Session(options).open_url(server_->url("/trickle"));
  ASSERT_TRUE(response.ok()) << response.error().message;
  std::string got;
  char block[64];
  Result<size_t> count = size_t{0};
  while ((count = response.value().read(block, sizeof block)).ok() && count.value() > 0)
    got.append(block, count.value());
  ASSERT_FALSE(count.ok()) << "the whole body came: " << got.size() << " bytes";
  EXPECT_EQ(count.error().code, kErrorInternetTimeout);
  EXPECT_LT(got.size(), 60u);
}

// A streamed transfer has no whole-request limit: a body that keeps coming is read to its
// end however long it takes, while the same body fails a short request at its limit.
TEST_F(SessionTest, AStreamedBodyIsNeverCutForItsTotalTime) {
  // 10 bytes at 200 ms each take about 2 s: twice the request limit of 1 s set below, yet each
  // pause is far inside the receive time-out.
  Reply trickle = body_reply(200, std::string(10, 's'));
  trickle.chunk_bytes = 1;
  trickle.chunk_delay_ms = 200;
  reply("/streamed", trickle);
  SessionOptions defaults = test_options();
  defaults.request_timeout = std::chrono::milliseconds(1000);
  // The defaults are shared by the whole process, and both option sets in the loop are fetched
  // after this call so that they reflect it.
  set_default_session_options(defaults);
  for (bool streamed : {true, false}) {
    SCOPED_TRACE(streamed ? "streamed" : "short request");
    SessionOptions options = streamed ? streamed_session_options() : default_session_options();
    // The streamed options must drop only the whole-request limit; the limit on a stall has to
    // carry over from the defaults.
    EXPECT_EQ(options.receive_timeout, kTestReceiveTimeoutMs);
    auto response = Session(options).open_url(server_->url("/streamed"));
    ASSERT_TRUE(response.ok()) << response.error().message;
    auto body = response.value().read_all(100);
    if (streamed) {
      ASSERT_TRUE(body.ok()) << body.error().message;
      EXPECT_EQ(body.value(), std::string(10, 's'));
    } else {
      ASSERT_FALSE(body.ok());
      EXPECT_EQ(body.error().code, kErrorInternetTimeout);
    }
  }
  // Puts default-constructed options back, so that the 1 s limit does not reach tests that run
  // later in the same process.
  set_default_session_options(SessionOptions{});
}

// A streamed body many times what the transfer holds ahead for its reader: taken in
// place, in small pieces and in large, with pauses while the reader is busy, every byte
// comes once and in order, and the body ends where its length says.
TEST_F(SessionTest, AStreamedBodyReadInPlaceComesWholeAndInOrder) {
  // The odd 333 bytes keep the size from being a multiple of any usual block size, so the body
  // ends in a partly filled block.
  std::string body(3 * 1024 * 1024 + 333, '\0');
  // i * 7 alone repeats every 256 bytes, so swapped blocks would look alike. The term i / 4093
  // shifts the pattern at a step that matches no power of two: byte 0 is 0, while byte 4096 is 1
  // (28672 & 0xFF is 0, plus 1).
  for (size_t i = 0; i < body.size(); ++i)
    body[i] = static_cast<char>((i * 7 + i / 4093) & 0xFF);
  reply("/large", body_reply(200, body));
  auto response = Session(streamed_session_options()).open_url(server_->url("/large"));
  ASSERT_TRUE(response.ok()) << response.error().message;
  std::string got;
  for (size_t look = 0;; ++look) {
    // Small and large takes by turns; now and then the reader is busy, the sender is not.
    const size_t limit = look % 3 == 0 ? 1024 : 3 * 1024 * 1024;
    if (look % 50 == 0)
      ::usleep(2000);
    // An empty result means the end of the body, so the call has to wait when the sender is
    // behind; an early empty result would end the loop and fail the size check.
    auto held = response.value().read_buffered(limit);
    ASSERT_TRUE(held.ok()) << held.error().message;
    if (held.value().empty())
      break;
    ASSERT_LE(held.value().size(), limit);
    got.append(held.value());
  }
  EXPECT_EQ(got.size(), body.size());
  // Compared inside EXPECT_TRUE so that a failure prints the short message and not two strings of
  // 3 MiB.
  EXPECT_TRUE(got == body) << "the bytes came out of order";
}

TEST_F(SessionTest, ReadsABodyWithoutLengthToTheEnd) {
  Reply r = body_reply(200, "until close");
  // Without a length the closing of the connection is the normal end of the body, so it must not
  // be reported as an aborted transfer.
  r.fault = Fault::kNoLength;
  reply("/nolength", r);
  auto response = session_.open_url(server_->url("/nolength"));
  ASSERT_TRUE(response.ok()) << response.error().message;
  EXPECT_FALSE(response.value().header("Content-Length").has_value());
  EXPECT_EQ(response.value().read_all(100).value(), "until close");
}

TEST_F(SessionTest, ReadAllRefusesMoreThanItsLimit) {
  reply("/big", body_reply(200, std::string(5000, 'b')));
  auto response = session_.open_url(server_->url("/big"));
  ASSERT_TRUE(response.ok());
  // One byte below the body's size: the call has to fail as a whole rather than hand back the
  // first 4999 bytes as if they were everything.
  auto body = response.value().read_all(4999);
  ASSERT_FALSE(body.ok());
  EXPECT_EQ(body.error().code, kErrorInsufficientBuffer);
}

TEST_F(SessionTest, IgnoresProxyEnvironmentVariables) {
  reply("/direct", body_reply(200, "direct"));
  // A proxy that refuses everything: a request that used it would fail.
  ::setenv("http_proxy", "http://127.0.0.1:1", 1);
  ::setenv("HTTP_PROXY", "http://127.0.0.1:1", 1);
  ::setenv("all_proxy", "http://127.0.0.1:1", 1);
  // The variables are in force only around the open. They are removed before the first ASSERT,
  // because a failed one returns at once and would leave them set for later tests.
  auto response = session_.open_url(server_->url("/direct"));
  ::unsetenv("http_proxy");
  ::unsetenv("HTTP_PROXY");
  ::unsetenv("all_proxy");
  ASSERT_TRUE(response.ok()) << response.error().message;
  EXPECT_EQ(response.value().read_all(100).value(), "direct");
}

TEST_F(SessionTest, StoppingMidBodyEndsTheTransfer) {
  // 64 blocks of 1 KiB at 500 ms each would take about 32 s, more than three times the bound.
  Reply r = body_reply(200, std::string(64 * 1024, 'z'));
  r.chunk_bytes = 1024;
  r.chunk_delay_ms = 500;
  reply("/long", r);
  auto start = std::chrono::steady_clock::now();
  {
    // Lives only in this inner block, so its destructor runs before the clock is read and its cost
    // is part of the measured time.
    auto response = session_.open_url(server_->url("/long"));
    ASSERT_TRUE(response.ok());
    char block[1024];
    // Reading some bytes first makes sure that the transfer is under way, with most of the body
    // still to come, when the response is destroyed.
    ASSERT_GT(response.value().read(block, sizeof block).value(), 0u);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, kBoundMs)
      << "destroying the response does not wait for the rest of the body";
}

TEST(SessionTlsTest, ChecksCertificatesAgainstTheTrustedAuthorities) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  auto folder = std::filesystem::temp_directory_path() / ("net-tls-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  auto certificates = testpeers::test_platform::make_test_certificates(folder);
  ASSERT_TRUE(certificates.ok()) << certificates.error().message;
  testpeers::test_platform::ServerOptions options;
  options.tls_cert = certificates.value().cert_file;
  options.tls_key = certificates.value().key_file;
  auto server = PlatformServer::start(options);
  ASSERT_TRUE(server.ok()) << server.error().message;
  Reply r;
  r.body = "secret";
  ASSERT_TRUE(server.value().set_reply("GET", "/tls", r).ok());

  SessionOptions trusted = test_options();
  trusted.extra_ca_file = certificates.value().ca_file;
  // The certificate has to match both an IP address and a name, so the host check is covered for
  // either form.
  for (const char* host : {"127.0.0.1", "localhost"}) {
    SCOPED_TRACE(host);
    std::string url =
        "https://" + std::string(host) + ":" + std::to_string(server.value().port()) + "/tls";
    auto response = Session(trusted).open_url(url);
    ASSERT_TRUE(response.ok()) << response.error().message;
    EXPECT_EQ(response.value().read_all(100).value(), "secret");
  }

  SessionOptions other = test_options();
  other.extra_ca_file = certificates.value().untrusted_ca;
  // One session knows no extra authority and the other knows a wrong one. The second shows that
  // naming an extra file does not simply switch the check off.
  for (const SessionOptions& options_without_ca : {test_options(), other}) {
    auto refused = Session(options_without_ca).open_url(server.value().url("/tls"));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, kErrorInternetInvalidCa) << refused.error().message;
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace platform::net
