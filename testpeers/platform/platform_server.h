// PlatformServer: starts the loopback test platform (platform_server.py) for one test.
//
// The server binds 127.0.0.1 on a free port, answers the web API from the fixture
// replies (fixtures/webapi.json) and from replies the test sets, and records every
// request byte for byte. The object owns the server process and stops it by its process
// id when it goes away, also when the test fails; the process also dies with the test.
//
//   auto server = testpeers::test_platform::PlatformServer::start();
//   ASSERT_TRUE(server.ok()) << server.error().message;
//   testpeers::test_platform::Reply reply;
//   reply.status = 500;
//   server.value().set_reply("GET", "/a", reply);
//   ... make requests to server.value().url("/a") ...
//   auto requests = server.value().requests();
//
// Thread: the one that started it.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/result.h"
#include "testkit/child_process.h"

namespace testpeers::test_platform {

// How long the server may take to start and to answer a control command.
inline constexpr std::chrono::milliseconds kServerControlTimeoutMs{10000};

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Ways to answer wrongly on purpose.
enum class Fault {
  kNone,
  kNoLength,   // no Content-Length; the body ends when the connection closes
  kShortBody,  // the full length is announced, only `short_bytes` are sent, then close
  kClose,      // the connection is closed without any answer
  kEndless,    // no Content-Length; the body is sent again and again until the client goes
};

struct Reply {
  int status = 200;
  std::string body;    // sent as it stands (bytes)
  HeaderList headers;  // extra headers; Content-Length and Content-Type are added if absent
  Fault fault = Fault::kNone;
  std::optional<uint64_t> announced_length;  // a Content-Length other than the true one
  size_t short_bytes = 0;                    // for kShortBody
  int delay_ms = 0;                          // wait before the status line
  std::string hold;        // when set: wait before the status line until release(hold)
  int chunk_bytes = 0;     // send the body in pieces of this size...
  int chunk_delay_ms = 0;  // ...with this pause after each
  int times = 0;           // answer this many requests, then the previous reply again; 0: always
  // Only for requests whose query (percent-decoded) or JSON object body holds every pair
  // (numbers as decimal text): replies scripted per file. Others get the reply below.
  HeaderList match;
};

// One request as the server received it.
struct RecordedRequest {
  int seq = 0;             // 1 for the first request since start or clear
  std::string method;      // "GET"
  std::string target;      // the request target as sent: "/a/b?x=1"
  std::string path;        // "/a/b"
  std::string query;       // "x=1"; empty also for a lone "?"
  bool has_query = false;  // the target held a "?"
  std::string version;     // "HTTP/1.0"
  HeaderList headers;      // in the order sent
  std::string body;        // the body bytes
  std::string head;        // the request line and headers, bytes as sent, with the blank line

  // The value of the first header of that name (compared without regard to case).
  std::optional<std::string> header(const std::string& name) const;
};

// The value of `name` in a form query ("a=1&b=x+y"): '+' read as a space, then
// percent-decoded; "" without such a pair, "<undecodable>" when it does not decode.
std::string query_value(const std::string& query, const std::string& name);

struct ServerOptions {
  // TLS: the server's certificate chain and key (PEM); empty for plain HTTP.
  std::filesystem::path tls_cert;
  std::filesystem::path tls_key;
  // A folder served for paths that have no reply (test pages); empty for none.
  std::filesystem::path pages;
  // Fixture files of replies; empty: the bundled fixtures/webapi.json.
  std::vector<std::filesystem::path> fixtures;
};

class PlatformServer {
 public:
  static platform::Result<PlatformServer> start(const ServerOptions& options = {});

  PlatformServer(PlatformServer&&) = default;
  PlatformServer& operator=(PlatformServer&&) = default;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>" (or https), without a final "/".
  std::string origin() const;
  // The origin followed by `path` (which starts with "/").
  std::string url(const std::string& path) const { return origin() + path; }

  // Answers `method` ("GET", "POST" or "*" for any) requests for `path` with `reply`
  // from now on (or `reply.times` times).
  platform::Result<void> set_reply(const std::string& method, const std::string& path,
                                   const Reply& reply);
  // Every request received since the start or the last clear, in order.
  platform::Result<std::vector<RecordedRequest>> requests();
  platform::Result<void> clear_requests();
  // Whether a request for `path` is among them (false when the server cannot be asked).
  bool saw_request(const std::string& path);
  // Replies back to the fixtures.
  platform::Result<void> reset_replies();
  // Lets the replies held under `hold` (Reply::hold) go, those waiting and those to come.
  platform::Result<void> release(const std::string& hold);

  pid_t pid() const { return process_.pid(); }

 private:
  PlatformServer(testkit::ChildProcess process, int port, bool tls)
      : process_(std::move(process)), port_(port), tls_(tls) {}
  platform::Result<std::string> command(const std::string& json_line);

  testkit::ChildProcess process_;
  int port_ = 0;
  bool tls_ = false;
};

// Where the server script and its bundled fixtures live.
std::filesystem::path server_script();
std::filesystem::path default_fixtures();

}  // namespace testpeers::test_platform
