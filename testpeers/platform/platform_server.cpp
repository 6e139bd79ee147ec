/*
 * Drives the Python test platform over a line protocol: one JSON object per line goes to the
 * child's stdin, and one JSON line comes back on its stdout. start() launches the script and takes
 * the port from the first line; after that, the control methods go through command(), which writes
 * a line, waits for the answer and turns a refusal into an error. Bodies and request heads cross
 * as hex, because raw bytes need not be valid JSON text. The calls share one pipe pair, so each
 * answer has to be read before the next command is sent.
 */
#include "testpeers/platform/platform_server.h"

#include <json/json.h>

#include <cerrno>
#include <memory>

#include "platform/text/case.h"
#include "platform/text/percent.h"

namespace testpeers::test_platform {
namespace {

// The server is driven over its stdin and stdout, ends when its stdin closes, and dies
// with the thread that started it, so a crashed test leaves no server behind.
testkit::ChildOptions server_process_options() {
  testkit::ChildOptions options;
  options.input = testkit::ChildInput::kPipe;
  options.pipe_output = true;
  options.end = testkit::ChildEnd::kCloseInput;
  options.end_with_starter = true;
  return options;
}

std::string to_hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  // The bytes are taken as unsigned: a negative char would give a negative index into kDigits.
  // Byte 0xAB splits into 10 and 11 and becomes "ab".
  for (unsigned char c : bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

std::string from_hex(const std::string& hex) {
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9')
      return c - '0';
    if (c >= 'a' && c <= 'f')
      return c - 'a' + 10;
    return c - 'A' + 10;
  };
  std::string bytes;
  bytes.reserve(hex.size() / 2);
  // Two digits make one byte: "4a" is 4 * 16 + 10 = 74, the letter J. The bound i + 1 leaves out a
  // lone last digit. The input must be hex digits, since nibble() does not check for others.
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(nibble(hex[i]) * 16 + nibble(hex[i + 1]));
  return bytes;
}

std::string compact(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  // An empty indentation makes the writer put the whole value on one line, which the protocol
  // needs: a line break inside a command would cut it in two.
  builder["indentation"] = "";
  return Json::writeString(builder, value);
}

platform::Result<Json::Value> parse(const std::string& text) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value value;
  std::string errors;
  if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors))
    return platform::Error{platform::ErrorDomain::kErrno, EPROTO,
                           "test platform sent bad JSON: " + errors};
  return value;
}

// These words are what the server is sent for each fault. The return after the switch serves a
// value outside the enumerators; without a default case, compilers can still warn when a new fault
// is not handled.
const char* fault_name(Fault fault) {
  switch (fault) {
    case Fault::kNone:
      return "none";
    case Fault::kNoLength:
      return "no_length";
    case Fault::kShortBody:
      return "short_body";
    case Fault::kClose:
      return "close";
    case Fault::kEndless:
      return "endless";
  }
  return "none";
}

Json::Value reply_json(const Reply& reply) {
  Json::Value out(Json::objectValue);
  out["status"] = reply.status;
  out["body_hex"] = to_hex(reply.body);
  // Headers go as an array of pairs rather than an object, which keeps their order and lets a name
  // appear twice.
  Json::Value headers(Json::arrayValue);
  for (const auto& [name, value] : reply.headers) {
    Json::Value pair(Json::arrayValue);
    pair.append(name);
    pair.append(value);
    headers.append(pair);
  }
  out["headers"] = headers;
  out["fault"] = fault_name(reply.fault);
  // Tested as an optional and not against 0, so a test can announce a length of 0 for a body that
  // has bytes.
  if (reply.announced_length)
    out["announced_length"] = Json::UInt64(*reply.announced_length);
  out["short_bytes"] = Json::UInt64(reply.short_bytes);
  out["delay_ms"] = reply.delay_ms;
  if (!reply.hold.empty())
    out["hold"] = reply.hold;
  out["chunk_bytes"] = reply.chunk_bytes;
  out["chunk_delay_ms"] = reply.chunk_delay_ms;
  // 0 means no limit and is expressed by leaving the field out.
  if (reply.times > 0)
    out["times"] = reply.times;
  if (!reply.match.empty()) {
    Json::Value match(Json::arrayValue);
    for (const auto& [name, value] : reply.match) {
      Json::Value pair(Json::arrayValue);
      pair.append(name);
      pair.append(value);
      match.append(pair);
    }
    out["match"] = match;
  }
  return out;
}

}  // namespace

// Walks the pairs between "&" signs and returns the first match. For "a=1&b=x+y" and "b", the
// first pair is "a=1", then start moves to 4 and "b=x+y" gives "x y". The name is compared as it
// stands in the query, undecoded. After the last pair, start is one past the size, which ends the
// loop.
std::string query_value(const std::string& query, const std::string& name) {
  size_t start = 0;
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string::npos)
      end = query.size();
    const std::string pair = query.substr(start, end - start);
    if (pair.rfind(name + "=", 0) == 0) {
      std::string value = pair.substr(name.size() + 1);
      // Plus signs are replaced before decoding, so an encoded plus survives: "1%2B1+2" becomes
      // "1+1 2".
      for (char& c : value)
        if (c == '+')
          c = ' ';
      return platform::text::percent_decode(value).value_or("<undecodable>");
    }
    start = end + 1;
  }
  return "";
}

std::optional<std::string> RecordedRequest::header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (platform::text::equals_ignore_case(key, name))
      return value;
  }
  return std::nullopt;
}

std::filesystem::path server_script() {
  return ATELION_PLATFORM_SERVER_DIR "/platform_server.py";
}

std::filesystem::path default_fixtures() {
  return ATELION_PLATFORM_SERVER_DIR "/fixtures/webapi.json";
}

platform::Result<PlatformServer> PlatformServer::start(const ServerOptions& options) {
  auto python = testkit::FindSystemProgram("python3");
  if (!python.ok())
    return python.error();
  // With -u Python does not buffer its output, so lines written to the pipe arrive at once instead
  // of waiting for a full buffer.
  std::vector<std::string> argv{"-u", server_script().string()};
  auto fixtures = options.fixtures;
  if (fixtures.empty())
    fixtures.push_back(default_fixtures());
  for (const auto& file : fixtures) {
    argv.push_back("--fixtures");
    argv.push_back(file.string());
  }
  if (!options.pages.empty()) {
    argv.push_back("--pages");
    argv.push_back(options.pages.string());
  }
  // The certificate alone decides on TLS: a key without a certificate is ignored, and the scheme
  // in origin() follows the same flag.
  bool tls = !options.tls_cert.empty();
  if (tls) {
    argv.push_back("--tls-cert");
    argv.push_back(options.tls_cert.string());
    argv.push_back("--tls-key");
    argv.push_back(options.tls_key.string());
  }
  auto process = testkit::ChildProcess::Start(python.value(), argv, server_process_options());
  if (!process.ok())
    return process.error();
  auto line = process.value().ReadLine(kServerControlTimeoutMs);
  if (!line.ok())
    return platform::Error{line.error(), "test platform did not start: " + line.error().message};
  auto hello = parse(line.value());
  if (!hello.ok())
    return hello.error();
  // A missing "port" reads as 0 in JsonCpp, so the check below covers both an absent port and a
  // bad one.
  int port = hello.value()["port"].asInt();
  if (port <= 0)
    return platform::Error{platform::ErrorDomain::kErrno, EPROTO,
                           "test platform gave no port: " + line.value()};
  return PlatformServer(std::move(process.value()), port, tls);
}

std::string PlatformServer::origin() const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

// Takes one line of JSON without its line break, which is added here. On success the raw answer
// line is returned, and requests() parses it again for its data; the other callers only look at
// whether it succeeded.
platform::Result<std::string> PlatformServer::command(const std::string& json_line) {
  auto sent = process_.Write(json_line + "\n");
  if (!sent.ok())
    return sent.error();
  auto line = process_.ReadLine(kServerControlTimeoutMs);
  if (!line.ok())
    return line.error();
  auto answer = parse(line.value());
  if (!answer.ok())
    return answer.error();
  if (!answer.value()["ok"].asBool())
    return platform::Error{platform::ErrorDomain::kErrno, EPROTO,
                           "test platform refused: " + answer.value()["error"].asString()};
  return std::move(line.value());
}

platform::Result<void> PlatformServer::set_reply(const std::string& method, const std::string& path,
                                                 const Reply& reply) {
  Json::Value request(Json::objectValue);
  request["op"] = "reply";
  request["method"] = method;
  request["path"] = path;
  // The reply is nested under its own key, apart from the method and path that select the requests
  // it answers.
  request["reply"] = reply_json(reply);
  auto answer = command(compact(request));
  if (!answer.ok())
    return answer.error();
  return platform::Success{};
}

// Fetches the full record for each call and compares the path exactly; the query is held apart, so
// a request for "/a?x=1" matches "/a".
bool PlatformServer::saw_request(const std::string& path) {
  auto recorded = requests();
  if (!recorded.ok())
    return false;
  for (const auto& request : recorded.value())
    if (request.path == path)
      return true;
  return false;
}

platform::Result<std::vector<RecordedRequest>> PlatformServer::requests() {
  auto answer = command(R"({"op":"requests"})");
  if (!answer.ok())
    return answer.error();
  auto parsed = parse(answer.value());
  if (!parsed.ok())
    return parsed.error();
  std::vector<RecordedRequest> out;
  for (const auto& entry : parsed.value()["requests"]) {
    RecordedRequest request;
    request.seq = entry["seq"].asInt();
    request.method = entry["method"].asString();
    request.target = entry["target"].asString();
    request.path = entry["path"].asString();
    request.query = entry["query"].asString();
    request.has_query = entry["has_query"].asBool();
    request.version = entry["version"].asString();
    for (const auto& pair : entry["headers"])
      request.headers.emplace_back(pair[0].asString(), pair[1].asString());
    // Body and head come back to their original bytes here, so tests can compare them byte for
    // byte, zero bytes included.
    request.body = from_hex(entry["body_hex"].asString());
    request.head = from_hex(entry["head_hex"].asString());
    out.push_back(std::move(request));
  }
  return out;
}

platform::Result<void> PlatformServer::clear_requests() {
  auto answer = command(R"({"op":"clear"})");
  if (!answer.ok())
    return answer.error();
  return platform::Success{};
}

platform::Result<void> PlatformServer::release(const std::string& hold) {
  // The first assignment by key turns this null value into an object. The hold name comes from the
  // test, so the line goes through the JSON writer, which escapes it; commands without such a
  // value are plain literals.
  Json::Value line;
  line["op"] = "release";
  line["hold"] = hold;
  auto answer = command(compact(line));
  if (!answer.ok())
    return answer.error();
  return platform::Success{};
}

platform::Result<void> PlatformServer::reset_replies() {
  auto answer = command(R"({"op":"reset"})");
  if (!answer.ok())
    return answer.error();
  return platform::Success{};
}

}  // namespace testpeers::test_platform
