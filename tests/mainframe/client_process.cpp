/*
 * Runs the real client as a child process against a test platform served from the test's own
 * process, and learns what the client did from the requests recorded there, its output files and
 * the process list. A test starts the platform, sets the page's calls, writes the settings, starts
 * the client and then lets the calls go. The settings need the running server's address, and the
 * client needs the settings. The desktop folder ties a run together: it holds the client's files,
 * and its path is how the run's processes are found.
 */
#include "tests/mainframe/client_process.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "common/json/json_text.h"
#include "platform/fs/folders.h"
#include "platform/text/base64.h"
#include "platform/text/percent.h"
#include "testkit/file_bytes.h"
#include "testkit/process_list.h"
#include "tests/mainframe/client_platform.h"

namespace mainframe::testing {

namespace fs = std::filesystem;
using testpeers::test_platform::query_value;
using testpeers::test_platform::RecordedRequest;

namespace {

constexpr int kEventTimeoutMs = kClientEventTimeoutMs;

}  // namespace

// Takes off the one newline the writer may leave at the end, so the text can stand as a value
// inside other JSON or as a call's argument.
std::string JsonText(const Json::Value& value) {
  std::string text;
  WriteJsonText(value, text);
  if (!text.empty() && text.back() == '\n')
    text.pop_back();
  return text;
}

void ClientProcessTest::SetUp() {
  ::setenv("ATELION_USER", "designer", 1);
  work_ = desktop_.folder() / "work";
  fs::create_directories(work_);
}

void ClientProcessTest::TearDown() {
  // The client goes first and the server last, so the client still has its platform while it
  // closes.
  client_.reset();
  // What is still running then is killed just below.
  (void)testkit::WaitFor([&] { return RunProcesses().empty(); }, kEventTimeoutMs);
  for (pid_t pid : RunProcesses())
    ::kill(pid, SIGKILL);
  server_.reset();
  ::unsetenv("ATELION_USER");
}

void ClientProcessTest::StartPlatform(const fs::path& start, const std::vector<fs::path>& more) {
  testpeers::test_platform::ServerOptions options;
  // Beside the run's folder: the server is no process of the client's.
  const fs::path& pages = pages_.path();
  // copy_file throws when the name is taken, so a second start in the same test fails here, and
  // `more` cannot hold another index.html.
  fs::copy_file(start, pages / "index.html");
  for (const fs::path& page : more)
    fs::copy_file(page, pages / page.filename());
  options.pages = pages;
  auto server = testpeers::test_platform::PlatformServer::start(options);
  ASSERT_TRUE(server.ok()) << server.error().message;
  server_.emplace(std::move(server).value());
  // These replies stand before any client starts: answers are accepted, no call is let go and the
  // list of calls is empty until the test sets its own.
  Reply("/__requests/answer", "ok");
  Go(0);
  SetCalls(Json::Value(Json::arrayValue));
  Json::Value user;
  user["SessionKey"] = "S-END";
  user["LoginName"] = kLoginName;
  user["UserName"] = "张三";
  user["UserId"] = 7;
  user["LoginPass"] = "secret";
  user["UserCode"] = "U1";
  user["IsSavedPass"] = 0;
  Json::Value app;
  app["AtelionAppVer"] = "1.0.0.1";
  app["SynStandardDocumentFileVerNum"] = 0;
  Json::Value login;
  // `user` and `app` go in as JSON texts, not as nested objects, so whoever reads the login reply
  // parses twice.
  login["user"] = JsonText(user);
  login["app"] = JsonText(app);
  Reply("/__requests/login", JsonText(login));
}

void ClientProcessTest::Reply(const std::string& path, const std::string& body) {
  testpeers::test_platform::Reply reply;
  reply.body = body;
  ASSERT_TRUE(server_->set_reply("GET", path, reply).ok());
}

void ClientProcessTest::SetCalls(const Json::Value& calls) {
  Reply("/__requests/calls", JsonText(calls));
}

// The count is served as plain text: Go(2) makes the body "2", in place of the 0 that
// StartPlatform set.
void ClientProcessTest::Go(size_t calls) {
  Reply("/__requests/go", std::to_string(calls));
}

// Gives the first answer recorded for the step, or nothing while there is none, so an answer with
// an empty value still counts as one. Tests poll it to wait for a step such as "login" or "0".
std::optional<std::string> ClientProcessTest::Answer(const std::string& step) {
  std::vector<std::string> answers = Answers(step);
  if (answers.empty())
    return std::nullopt;
  return answers.front();
}

std::vector<std::string> ClientProcessTest::Answers(const std::string& step) {
  std::vector<std::string> answers;
  for (const std::string& query : QueriesOf("/__requests/answer"))
    if (query_value(query, "step") == step)
      answers.push_back(query_value(query, "value"));
  return answers;
}

std::vector<std::string> ClientProcessTest::QueriesOf(const std::string& path) {
  std::vector<std::string> queries;
  auto all = server_->requests();
  // An error from the server reads the same as no requests.
  if (!all.ok())
    return queries;
  for (const RecordedRequest& request : all.value())
    if (request.path == path)
      queries.push_back(request.query);
  return queries;
}

void ClientProcessTest::WriteSettings() {
  const fs::path settings = platform::fs::atelion_folder();
  fs::create_directories(settings);
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // a client can be started.
  std::ofstream(settings / "ClientUser.ini", std::ios::binary)
      << "[Setting]\r\nHomeUrl=" << server_->url("/") << "\r\nWorkPath=" << work_.string()
      << "\r\n";
}

void ClientProcessTest::StartClient(const std::vector<std::string>& rules,
                                    const std::vector<std::pair<std::string, std::string>>& set) {
  // Every box the client shows goes to the transcript.
  const fs::path file = desktop_.folder() / "nimbrel";
  {
    // The inner block closes the file, so the rules are on disk before the client starts.
    std::ofstream out(file);
    out << "transcript " << file.string() << ".transcript\n";
    for (const std::string& rule : rules)
      out << rule << "\n";
  }
  StartProgram({"--user", file.string()}, testkit::ChildInput::kInherit, set);
}

void ClientProcessTest::StartClientWithNobody(
    const std::vector<std::pair<std::string, std::string>>& set) {
  // Without "--user" and with null input, neither rules nor a terminal can answer the client's
  // boxes.
  StartProgram({}, testkit::ChildInput::kNull, set);
}

void ClientProcessTest::StartProgram(const std::vector<std::string>& arguments,
                                     testkit::ChildInput input,
                                     const std::vector<std::pair<std::string, std::string>>& set) {
  std::vector<std::pair<std::string, std::string>> variables = set;
  // Added last, so it wins over an entry of the same name in `set`.
  variables.emplace_back("ATELION_BROWSER_CONTAINMENT", "1");
  // The test's own values come back once the client has started.
  std::vector<std::pair<std::string, std::optional<std::string>>> before;
  for (const auto& [name, value] : variables) {
    const char* old = std::getenv(name.c_str());
    // The old value is copied because setenv may invalidate the pointer getenv gave. An unset
    // variable is kept apart from an empty one, so it can be unset again.
    before.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  testkit::ChildOptions child;
  child.end = testkit::ChildEnd::kTerminate;
  child.exit_grace = std::chrono::milliseconds(kEventTimeoutMs);
  child.error_file = desktop_.folder() / "nimbrel.stderr";
  child.input = input;
  auto started = testkit::ChildProcess::Start(NIMBREL_PATH, arguments, child);
  // Going backwards matters when a name comes twice. With X unset and X=1, X=2 given, the saved
  // values are "none" and "1"; backwards, X becomes 1 and is then unset, while forwards it would
  // stay 1.
  for (auto it = before.rbegin(); it != before.rend(); ++it) {
    if (it->second)
      ::setenv(it->first.c_str(), it->second->c_str(), 1);
    else
      ::unsetenv(it->first.c_str());
  }
  // Checked only after the variables are back, since a failed ASSERT leaves the function at once.
  ASSERT_TRUE(started.ok()) << started.error().message;
  client_.emplace(std::move(started).value());
}

// Gives -1 when no client was started, which no test can take for the clean exit code 0.
int ClientProcessTest::WaitForClient() {
  return client_ ? client_->Wait(kEventTimeoutMs) : -1;
}

bool ClientProcessTest::ClientEnded() const {
  if (!client_)
    return true;
  std::ifstream stat("/proc/" + std::to_string(client_->pid()) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The line reads like "42 (name) Z 1 ...", and the name may itself hold parentheses, so the
  // state is looked for after the last one. A process that is gone has no file, which leaves the
  // line empty and counts as ended; so does a zombie, which has exited but was not yet waited for.
  const size_t name_end = line.rfind(')');
  return name_end == std::string::npos || line.compare(name_end + 1, 3, " Z ") == 0;
}

std::string ClientProcessTest::Transcript() const {
  return testkit::ReadFileBytes(desktop_.folder() / "nimbrel.transcript");
}

std::string ClientProcessTest::Stderr() const {
  return testkit::ReadFileBytes(desktop_.folder() / "nimbrel.stderr");
}

pid_t ClientProcessTest::BrowserProcess() const {
  for (pid_t pid :
       testkit::ProcessesNaming({desktop_.folder().string(), "--remote-debugging-pipe"}))
    if (::getpgid(pid) == pid)
      return pid;
  return -1;
}

std::vector<pid_t> ClientProcessTest::RunProcesses() const {
  std::vector<pid_t> found = testkit::ProcessesNaming({desktop_.folder().string()});
  // The test's own process is taken out because TearDown sends SIGKILL to what this list still
  // holds.
  std::erase(found, ::getpid());
  return found;
}

fs::path ClientProcessTest::LocalCopy(const std::string& name, const std::string& folder) const {
  // The work folder is the work path joined with the login name.
  return work_ / kLoginName / kBucket / folder / name;
}

std::string ClientProcessTest::ClientParam() const {
  Json::Value param;
  param["EngineService"] = server_->url(kEngineService);
  return JsonText(param);
}

std::string ClientProcessTest::FtpServerInfo(int port, const std::string& user,
                                             const std::string& password) {
  Json::Value store;
  store["FTPType"] = 1;
  store["FileServer"] = platform::text::base64_encode("127.0.0.1");
  store["FileBucket"] = "";
  // The same name LocalCopy uses as a folder, so the two must stay in step.
  store["FileBucketCHName"] = kBucket;
  store["FileUserId"] = platform::text::base64_encode(user);
  store["FileUserPWD"] = platform::text::base64_encode(password);
  store["FileServerPort"] = port;
  store["Id"] = 5;
  return JsonText(store);
}

}  // namespace mainframe::testing
