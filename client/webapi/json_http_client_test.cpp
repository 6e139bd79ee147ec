/*
 * Runs the client's three request methods against a test server on the loopback address and checks
 * both the results and the exact bytes the server recorded. The fixture installs short network
 * time-outs as process defaults, starts the server and puts the old defaults back afterwards.
 * Tests script replies by method and path with Set, send through a client, then read the recorded
 * requests. A derived fixture repeats the calls over TLS, and a small socket server supplies a
 * reply without end.
 */
#include "client/webapi/json_http_client.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "client/webapi/server_urls.h"
#include "platform/net/session.h"
#include "testpeers/platform/platform_server.h"
#include "testpeers/platform/test_certificates.h"

namespace {

using testpeers::test_platform::Fault;
using testpeers::test_platform::PlatformServer;
using testpeers::test_platform::RecordedRequest;
using testpeers::test_platform::Reply;

// These limits are far shorter than the slow server's 30 seconds, so a request to it ends by the
// client's receive time-out after about 2 seconds and not by an answer.
constexpr std::chrono::milliseconds kTestConnectTimeoutMs{5000};
constexpr std::chrono::milliseconds kTestReceiveTimeoutMs{2000};
// Failures must come well within this (the time-outs above plus slack).
constexpr std::chrono::milliseconds kBoundMs{10000};
// How long a deliberately slow server waits: far beyond the bound.
constexpr int kSlowServerDelayMs = 30000;

constexpr const char* kSessionPath = "/TLWeb/api/Organ/CheckSessionIsTimeout";
constexpr const char* kEnginePath = "/tlweb/api/DesignEngine";

// The bytes of a literal, zero bytes inside it included.
template <size_t N>
std::string Bytes(const char (&literal)[N]) {
  // N counts the terminator the compiler adds, so N - 1 drops that one and keeps a zero byte
  // written in the literal. Building the string from the pointer alone would stop at the first
  // zero.
  return std::string(literal, N - 1);
}

Reply Answer(int status, const std::string& body) {
  Reply reply;
  reply.status = status;
  reply.body = body;
  return reply;
}

Reply Slow() {
  Reply reply;
  reply.delay_ms = kSlowServerDelayMs;
  return reply;
}

// Server options and the extra CA file are members so that a derived fixture can fill them in
// before this SetUp reads them.
class JsonHttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The defaults belong to the whole process, so they are kept here and restored in TearDown;
    // otherwise later tests would run with these short limits.
    saved_ = platform::net::default_session_options();
    platform::net::SessionOptions options;
    options.connect_timeout = kTestConnectTimeoutMs;
    options.receive_timeout = kTestReceiveTimeoutMs;
    options.extra_ca_file = extra_ca_;
    platform::net::set_default_session_options(options);
    auto started = PlatformServer::start(server_options_);
    ASSERT_TRUE(started.ok()) << started.error().message;
    server_.emplace(std::move(started.value()));
  }

  void TearDown() override { platform::net::set_default_session_options(saved_); }

  // A failed ASSERT leaves just this helper, and the calling test runs on with the failure
  // recorded.
  void Set(const std::string& method, const std::string& path, const Reply& reply) {
    ASSERT_TRUE(server_->set_reply(method, path, reply).ok());
  }

  // Uses EXPECT because ASSERT needs a function returning void; on failure the caller gets an
  // empty list, which its own size check then reports.
  std::vector<RecordedRequest> Requests() {
    auto recorded = server_->requests();
    EXPECT_TRUE(recorded.ok());
    return recorded.ok() ? recorded.value() : std::vector<RecordedRequest>{};
  }

  // The value expected in the Host header, with the port the server was given for this test.
  std::string Host() const { return "127.0.0.1:" + std::to_string(server_->port()); }
  std::string Engine(const std::string& operation) const {
    return BuildEngineUrl(operation, server_->url(kEnginePath));
  }

  // Optional because the server exists only once SetUp has started it.
  std::optional<PlatformServer> server_;
  testpeers::test_platform::ServerOptions server_options_;
  std::filesystem::path extra_ca_;
  platform::net::SessionOptions saved_;
};

TEST_F(JsonHttpClientTest, GetSendsTheAddressAQuestionMarkAndTheQuery) {
  CJsonHttpClient plain;
  EXPECT_EQ(plain.Get(server_->url(kSessionPath)), "true");

  CJsonHttpClient client;
  client.AddParam("SessionKey", "k&1=2 3");
  client.AddParam("CurUserId", "7");
  // Goes into the body alone, so it must not show up in the target of a GET.
  client.AddJsonInt("NotSent", 1);
  EXPECT_EQ(client.Get(server_->url(kSessionPath)), "true");
  EXPECT_EQ(client.Get(server_->url(kSessionPath)), "true");

  auto recorded = Requests();
  ASSERT_EQ(recorded.size(), 3u);
  EXPECT_EQ(recorded[0].head, std::string("GET ") + kSessionPath + "? HTTP/1.1\r\nHost: " + Host() +
                                  "\r\nUser-Agent: Atelion\r\n\r\n");
  // The client joins the value as it stands, so its "&" and "=" reach the server unchanged; the
  // space arrives as %20, although AddParam encodes nothing.
  EXPECT_EQ(recorded[1].target, std::string(kSessionPath) + "?SessionKey=k&1=2%203&CurUserId=7");
  EXPECT_EQ(recorded[1].body, "");
  EXPECT_EQ(recorded[2].target, recorded[1].target) << "parameters are sent again";
}

// A loopback server whose one reply never ends: a head, then blocks for as long as the
// client reads. Ended (and joined) on destruction.
class EndlessReplyServer {
 public:
  // Binds to port 0 so the system picks a free one, which getsockname then reads back. The thread
  // starts last, once port_ is set; if any step fails there is no thread, and the destructor's
  // joinable test covers that.
  EndlessReplyServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 1) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  // The flag ends the sending loop, and the shutdown wakes a thread still waiting in accept4. The
  // listener is closed after the join, so the thread never uses a descriptor number that has been
  // given to something else.
  ~EndlessReplyServer() {
    stop_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    if (thread_.joinable())
      thread_.join();
    ::close(listener_);
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/endless"; }

 private:
  void Serve() {
    const int peer = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0)
      return;
    char head[4096];
    (void)::recv(peer, head, sizeof head, 0);  // the request itself does not matter
    // With neither a Content-Length nor chunked coding, the body lasts until the connection
    // closes, so the client cannot tell its size in advance.
    const std::string start = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n";
    const std::string block(64 * 1024, 'x');
    // MSG_NOSIGNAL makes a send to a client that has hung up return an error; without it SIGPIPE
    // would end the test process.
    bool sending = ::send(peer, start.data(), start.size(), MSG_NOSIGNAL) > 0;
    while (sending && !stop_)
      sending = ::send(peer, block.data(), block.size(), MSG_NOSIGNAL) > 0;
    ::close(peer);
  }

  int listener_ = -1;
  int port_ = 0;
  // Atomic because the destructor sets it while the serving thread reads it.
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Blocks of 64 KiB reach the 32 MiB limit after 512 of them, and the next byte makes Get give up.
// Its hang-up then ends the server's loop.
TEST_F(JsonHttpClientTest, GetGivesUpOnAReplyTooLongForTheMemory) {
  EndlessReplyServer endless;
  CJsonHttpClient client;
  EXPECT_EQ(client.Get(endless.Url()), "");
}

TEST_F(JsonHttpClientTest, GetReturnsTheBodyOfAnyReply) {
  Set("GET", "/error", Answer(500, "server error page"));
  Set("GET", "/missing", Answer(404, "not here"));
  Set("GET", "/chinese", Answer(200, "{\"Version\":\"中文版本\"}"));
  Reply moved = Answer(302, "");
  moved.headers = {{"Location", "/chinese"}};
  Set("GET", "/moved", moved);
  // The byte FF can't occur in UTF-8 and must come back as the replacement character EF BF BD. The
  // literal is split because "\xFFb" would read the b as another hex digit.
  Set("GET", "/bad-utf8",
      Answer(200,
             "a\xFF"
             "b"));
  // The server breaks off after 3 of the 10 bytes. Get drops those 3, unlike GetForm, which keeps
  // what came before a failure.
  Set("GET", "/short", [] {
    Reply r = Answer(200, "0123456789");
    r.fault = Fault::kShortBody;
    r.short_bytes = 3;
    return r;
  }());

  CJsonHttpClient client;
  EXPECT_EQ(client.Get(server_->url("/error")), "server error page");
  EXPECT_EQ(client.Get(server_->url("/missing")), "not here");
  EXPECT_EQ(client.Get(server_->url("/chinese")), "{\"Version\":\"中文版本\"}");
  EXPECT_EQ(client.Get(server_->url("/moved")), "{\"Version\":\"中文版本\"}");
  EXPECT_EQ(client.Get(server_->url("/bad-utf8")),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(client.Get(server_->url("/short")), "") << "a failed read gives the empty text";
}

// No reply is scripted here, so the one expected is the test server's own for this operation. The
// whole head is compared, which fixes the HTTP version and the order of the headers.
TEST_F(JsonHttpClientTest, GetFormSendsAnHttp10FormRequest) {
  CJsonHttpClient client;
  client.AddParam("SessionKey", "key");
  client.AddParam("PMType", "2");
  std::string reply;
  EXPECT_TRUE(client.GetForm(Engine("GetFileReference"), reply));
  EXPECT_EQ(reply, "{\"Result\":1,\"ReferenceFileCol\":[]}");

  auto recorded = Requests();
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].head, std::string("GET ") + kEnginePath +
                                  "/GetFileReference?SessionKey=key&PMType=2 HTTP/1.0\r\n"
                                  "Host: " +
                                  Host() +
                                  "\r\nUser-Agent: Atelion\r\n"
                                  "Content-Type: application/x-www-form-urlencoded;charset=UTF-8"
                                  "\r\n\r\n");
}

TEST_F(JsonHttpClientTest, GetFormLeavesTheReplyForUnusableReplies) {
  Set("GET", "/error", Answer(500, "error page"));
  Reply no_length = Answer(200, "body");
  no_length.fault = Fault::kNoLength;
  Set("GET", "/nolength", no_length);
  Set("GET", "/empty", Answer(200, ""));
  Set("GET", "/slow", Slow());

  // The result tells whether a reply came, not whether it was usable: status 500, no length and an
  // empty body give true, while a bad address, a refused connection and a time-out give false.
  struct Case {
    std::string url;
    bool result;
  } cases[] = {
      {server_->url("/error"), true}, {server_->url("/nolength"), true},
      {server_->url("/empty"), true}, {"127.0.0.1/no-scheme", false},
      {"http:///no-host", false},     {"http://127.0.0.1:1/refused", false},
      {server_->url("/slow"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto start = std::chrono::steady_clock::now();
    CJsonHttpClient client;
    // A marker the client would have to overwrite, so even setting the reply to "" would be
    // noticed.
    std::string reply = "untouched";
    EXPECT_EQ(client.GetForm(c.url, reply), c.result);
    EXPECT_EQ(reply, "untouched");
    EXPECT_LT(std::chrono::steady_clock::now() - start, kBoundMs);
  }
}

// A thread with windows keeps them served while it waits, and its stop ends the wait; a
// request that brings nothing says how it ended.
TEST_F(JsonHttpClientTest, AWaitIsKeptByItsCallerAndEachFailureIsTold) {
  Set("GET", "/slow", Slow());
  Set("POST", "/slow", Slow());
  Set("GET", "/fine", Answer(200, "{}"));
  for (bool post : {false, true}) {
    SCOPED_TRACE(post ? "PostJson" : "Get");
    int kept = 0;
    CJsonHttpClient client;
    // Returns true for calls 1 and 2 and false for call 3. A count of exactly 3 therefore shows
    // that the callback was asked repeatedly and not again after it said stop.
    client.SetKeepWaiting([&] { return ++kept < 3; });
    auto start = std::chrono::steady_clock::now();
    std::string message;
    if (post)
      EXPECT_EQ(client.PostJson(server_->url("/slow"), message), 0);
    else
      EXPECT_EQ(client.Get(server_->url("/slow")), "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, kBoundMs);
    EXPECT_EQ(kept, 3);
    EXPECT_EQ(client.LastFailure(), EWebCallFailure::kStopped);
    if (post)
      EXPECT_EQ(message, kPostStoppedText);
  }
  // No callback is set in these cases, so the slow reply ends by the receive time-out and gives
  // kTimedOut where the loop above gave kStopped.
  const struct {
    std::string url;
    EWebCallFailure failure;
  } cases[] = {
      {server_->url("/fine"), EWebCallFailure::kNone},
      {server_->url("/slow"), EWebCallFailure::kTimedOut},
      {"http://127.0.0.1:1/refused", EWebCallFailure::kNoAnswer},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    CJsonHttpClient client;
    (void)client.Get(c.url);  // the failure is what is looked at
    EXPECT_EQ(client.LastFailure(), c.failure);
  }
}

TEST_F(JsonHttpClientTest, GetFormReadsWhatArrivesNotWhatIsAnnounced) {
  // A reply that announces a terabyte and sends a few bytes: the client must neither
  // allocate the announced length nor wait for it.
  Reply lying = Answer(200, "{\"Result\":1}");
  // 2 to the power 40 bytes. Each read still asks for at most one 16 KiB block, and the 12 bytes
  // that came are kept when the connection ends.
  lying.announced_length = 1ull << 40;
  Set("GET", "/lying", lying);
  Reply longer = Answer(200, "{\"Result\":1}trailing");
  // The length of {"Result":1}; the loop stops there and leaves the 8 bytes of "trailing" unread.
  longer.announced_length = 12;
  Set("GET", "/longer", longer);

  CJsonHttpClient client;
  std::string reply;
  EXPECT_TRUE(client.GetForm(server_->url("/lying"), reply));
  EXPECT_EQ(reply, "{\"Result\":1}");
  // Emptied so that the next check can't pass on the text left by the first call, which is the
  // same.
  reply.clear();
  EXPECT_TRUE(client.GetForm(server_->url("/longer"), reply));
  EXPECT_EQ(reply, "{\"Result\":1}") << "no more than the announced length is read";
}

TEST_F(JsonHttpClientTest, PostJsonSendsTheBodyWithItsZeroByte) {
  CJsonHttpClient client;
  client.AddJsonInt("CADVer", 2013);
  // Old text that must be gone after a success, since callers may reuse one string.
  std::string message = "stale";
  EXPECT_EQ(client.PostJson(Engine("SynDwgInfo"), message), 200);
  EXPECT_EQ(message, "");

  CJsonHttpClient texts;
  texts.AddParam("SessionKey", "key");
  texts.AddJsonString("FileName", "图纸.dwg");
  // Setting a member again replaces it, so just the second name is expected in the body.
  texts.AddJsonString("FileName", "设计.dwg");
  EXPECT_EQ(texts.PostJson(Engine("SynFileInfo"), message), 200);

  auto recorded = Requests();
  ASSERT_EQ(recorded.size(), 2u);
  // 15 characters of JSON, the newline that WriteJsonText ends with and the zero byte make 17, the
  // Content-Length expected below.
  const std::string body = Bytes("{\"CADVer\":2013}\n\0");
  EXPECT_EQ(body.size(), 17u);
  EXPECT_EQ(recorded[0].head, std::string("POST ") + kEnginePath +
                                  "/SynDwgInfo HTTP/1.0\r\nHost: " + Host() +
                                  "\r\nUser-Agent: Atelion\r\nContent-Type: application/json\r\n"
                                  "Content-Length: 17\r\n\r\n");
  EXPECT_EQ(recorded[0].body, body);
  EXPECT_EQ(recorded[1].target, std::string(kEnginePath) + "/SynFileInfo") << "no query";
  // The members come out sorted by name, not in the order added, and the AddParam value is in the
  // body although the query isn't sent.
  EXPECT_EQ(recorded[1].body, Bytes("{\"FileName\":\"设计.dwg\",\"SessionKey\":\"key\"}\n\0"));
}

// The server reads each member by its JSON type: an unsigned id past 2^31 stays
// positive, a flag is a boolean, a nested record keeps its structure.
TEST_F(JsonHttpClientTest, PostJsonWritesEachTypedMemberWithItsJsonType) {
  CJsonHttpClient client;
  // The largest 32-bit unsigned value; read as a signed number it would be -1.
  client.AddJsonUInt("FTPId", 4294967295u);
  client.AddJsonBool("CheckStatus", true);
  Json::Value frames(Json::arrayValue);
  frames.append(Json::Value("A1"));
  client.AddJsonValue("DwgCol", frames);
  // A null value keeps its member: the body must show "Empty":null and not leave the name out.
  client.AddJsonValue("Empty", Json::Value());
  std::string message;
  EXPECT_EQ(client.PostJson(Engine("SynDwgInfo"), message), 200);
  auto recorded = Requests();
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].body, Bytes("{\"CheckStatus\":true,\"DwgCol\":[\"A1\"],\"Empty\":null,"
                                    "\"FTPId\":4294967295}\n\0"));
}

TEST_F(JsonHttpClientTest, PostJsonGivesTheStatusAndTheMessages) {
  Set("POST", "/bad", Answer(400, "bad"));
  Set("POST", "/error", Answer(500, "error"));
  Reply moved = Answer(302, "");
  moved.headers = {{"Location", "/elsewhere"}};
  Set("POST", "/moved", moved);
  Set("POST", "/slow", Slow());
  // The server closes the connection without answering, which must read as a general failure and
  // not as a time-out.
  Reply closed;
  closed.fault = Fault::kClose;
  Set("POST", "/close", closed);

  // Status 0 covers every case without a reply, so the message is what tells a bad address, a
  // time-out and a failed connection apart.
  struct Case {
    std::string url;
    int status;
    std::string message;
  } cases[] = {
      {server_->url("/bad"), 400, "提交数据错误"},
      // Every status the callers take for a refusal says so.
      {server_->url("/error"), 500, "服务器拒绝了提交的数据（HTTP 500）"},
      {server_->url("/moved"), 302, "服务器拒绝了提交的数据（HTTP 302）"},
      {"no address", 0, "URL解析错误"},
      {"http://127.0.0.1:1/refused", 0, "异常错误"},
      {server_->url("/slow"), 0, "服务器响应超时"},
      {server_->url("/close"), 0, "异常错误"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto start = std::chrono::steady_clock::now();
    CJsonHttpClient client;
    std::string message = "stale";
    EXPECT_EQ(client.PostJson(c.url, message), c.status);
    EXPECT_EQ(message, c.message);
    EXPECT_LT(std::chrono::steady_clock::now() - start, kBoundMs);
  }
  // The 302 status above doesn't prove that the client stayed put; the server's record of paths
  // does.
  for (const auto& request : Requests())
    EXPECT_NE(request.path, "/elsewhere") << "PostJson does not follow redirects";
}

// Both requests share one bound: the refused connection and the 2-second receive time-out together
// must stay under 10 seconds. The client is reused after a failure.
TEST_F(JsonHttpClientTest, GetGivesTheEmptyTextWhenTheServerIsUnreachable) {
  CJsonHttpClient client;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(client.Get("http://127.0.0.1:1/TLWeb/api/Organ/CheckSessionIsTimeout"), "");
  Set("GET", "/slow", Slow());
  EXPECT_EQ(client.Get(server_->url("/slow")), "");
  EXPECT_LT(std::chrono::steady_clock::now() - start, kBoundMs);
}

class JsonHttpClientTlsTest : public JsonHttpClientTest {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's folder.
    folder_ = std::filesystem::temp_directory_path() / ("client-tls-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    auto certificates = testpeers::test_platform::make_test_certificates(folder_);
    ASSERT_TRUE(certificates.ok()) << certificates.error().message;
    server_options_.tls_cert = certificates.value().cert_file;
    server_options_.tls_key = certificates.value().key_file;
    extra_ca_ = certificates.value().ca_file;
    // Must come last: the base SetUp starts the server and installs the defaults from the
    // certificate members set above.
    JsonHttpClientTest::SetUp();
  }
  void TearDown() override {
    // The old defaults return before the folder goes, so the process defaults never name a CA file
    // that has been deleted.
    JsonHttpClientTest::TearDown();
    std::filesystem::remove_all(folder_);
  }
  std::filesystem::path folder_;
};

TEST_F(JsonHttpClientTlsTest, TheSchemeAloneChoosesTls) {
  // Makes sure the server really speaks TLS, as the calls below would also pass over plain HTTP.
  // The client gets no TLS setting; the 8 characters of the scheme are the whole difference.
  ASSERT_EQ(server_->origin().substr(0, 8), "https://");
  CJsonHttpClient client;
  EXPECT_EQ(client.Get(server_->url(kSessionPath)), "true");
  std::string reply;
  EXPECT_TRUE(client.GetForm(Engine("GetFileReference"), reply));
  EXPECT_EQ(reply, "{\"Result\":1,\"ReferenceFileCol\":[]}");
  std::string message;
  EXPECT_EQ(client.PostJson(Engine("SaveDwgFileInfo"), message), 200);
  EXPECT_EQ(Requests().size(), 3u);
}

}  // namespace
