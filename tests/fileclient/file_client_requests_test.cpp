// Every FileClient function that asks something of the main frame, called in turn by the
// platform's page in the real client `nimbrel` (one start, one browser), each on a file of
// its own from pyftpdlib or the test platform: what AutoCAD (a logging program the shell
// starts on the document), the PDF reader (the same logger under the reader's name) and,
// once AutoCAD runs, its palette (palette_peer) got must be that call's own document, path
// and ids, the document as the one argument a program is started with.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "client/transfer/testing/transfer_fixture.h"
#include "common/json/json_text.h"
#include "platform/fs/folders.h"
#include "platform/registry/registry.h"
#include "platform/text/base64.h"
#include "platform/text/percent.h"
#include "platform/win/test_desktop.h"
#include "testkit/child_process.h"
#include "testkit/file_bytes.h"
#include "testkit/process_list.h"
#include "testpeers/platform/platform_server.h"

namespace {

namespace fs = std::filesystem;
namespace reg = platform::registry;
using testpeers::test_platform::query_value;
using testpeers::test_platform::RecordedRequest;
using testpeers::test_platform::Reply;

// Each step's deadline: far above what a step takes on a loaded two-core machine.
constexpr int kStepTimeoutMs = 60000;
// Bounds each wait for processes to end: the client's grace after its end signal, its exit at the
// end of the test, and what still names the run's folder in EndEverything.
constexpr int kEndTimeoutMs = 20000;
constexpr const char* kEngine = "/tlweb/api/DesignEngine";
// This name is a folder of the local copy's path (see LocalCopy), while the server's own
// FileBucket stays empty.
constexpr const char* kBucket = "项目库";
constexpr const char* kLoginName = "zhang";
constexpr int kUserId = 7;
constexpr int kProject = 4;
// Several expected records carry this number as their folder id in place of the file's own DirId:
// 一层.dwg has DirId 11 and SpecialId 2, and its hand-off must say CurrDirId 2.
constexpr int kSpecialty = 2;
constexpr const char* kServerTime = "2024-05-01T10:00:00.000";

// One newline at the end is dropped, so that the text can be put inside another text, such as the
// brackets of a list, or passed as a string argument.
std::string JsonText(const Json::Value& value) {
  std::string text;
  WriteJsonText(value, text);
  if (!text.empty() && text.back() == '\n')
    text.pop_back();
  return text;
}

// A platform file record as the page gives it.
Json::Value FileInfo(const std::string& name, int id, int dir, int version = 1,
                     const std::string& folder = "建筑/平面") {
  Json::Value info;
  info["DisplayPath"] = folder;
  info["Id"] = id;
  info["DirId"] = dir;
  info["PMId"] = kProject;
  info["SpecialId"] = kSpecialty;
  info["NewVer"] = version;
  info["SpecialName"] = "建筑";
  // Must agree with the names seeded on the FTP server: "store/" and the file name.
  info["FTPPath"] = "/store/" + name;
  info["OwnerUserId"] = kUserId;
  info["FileName"] = name;
  info["LastEditTime"] = kServerTime;
  return info;
}

// What one program or the palette must have got for a call: the members given here, each
// as it stands, and members that name a downloaded copy, with the copy's bytes.
struct Expected {
  // Only the members named here are compared; what else the logged line holds is ignored. The
  // comparison includes the JSON type, so "109" and 109 differ.
  Json::Value members;
  // Pairs of a member's name and the bytes expected in the file whose path that member holds. Used
  // where the path cannot be known beforehand, or where the content shows which drawing came.
  std::vector<std::pair<std::string, std::string>> copies;
};

// One function the page calls, with its arguments in order, and the log lines it must cause, also
// in order. The position in the list of calls is the step number the page answers with.
struct Call {
  std::string name;
  Json::Value args;
  std::vector<Expected> lines;
};

// Runs the client as a process of its own and watches it from outside by two ways: the requests
// recorded by the test platform, which carry the page's answers, and one log file to which the
// started programs and the palette add their JSON lines. Go releases the page call by call, and
// Step waits until both ways show that the call is done.
class FileClientRequestsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("ATELION_USER", "designer", 1);
    // The client is a 32-bit program: what it reads of the registry is the 32-bit view.
    reg::set_process_bitness(reg::Bitness::k32);
    work_ = desktop_.folder() / "work";
    fs::create_directories(work_);
    programs_ = desktop_.folder() / "programs";
    fs::create_directories(programs_);
    log_ = desktop_.folder() / "documents.log";
  }
  void TearDown() override {
    EndEverything();
    ::unsetenv("ATELION_USER");
  }

  // Reads the whole log anew each time. A log that does not exist yet gives an empty list, and a
  // line that does not parse, such as one still being written, is not counted, so a waiting caller
  // simply asks again.
  std::vector<Json::Value> Lines() const {
    std::vector<Json::Value> lines;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) {
      Json::Value value;
      if (ParseJsonText(line, value))
        lines.push_back(value);
    }
    return lines;
  }
  // The page reports by requesting /__requests/answer with the step and its value in the query.
  // The first request for the step counts. No value means that the answer has not come or the
  // requests could not be read, which is different from an empty answer.
  std::optional<std::string> Answer(const std::string& step) {
    auto all = server_->requests();
    if (!all.ok())
      return std::nullopt;
    for (const RecordedRequest& request : all.value())
      if (request.path == "/__requests/answer" && query_value(request.query, "step") == step)
        return query_value(request.query, "value");
    return std::nullopt;
  }
  void Reply200(const std::string& path, const std::string& body) {
    Reply reply;
    reply.body = body;
    ASSERT_TRUE(server_->set_reply("GET", path, reply).ok());
  }
  // Sets how many calls the page may have made in all, not how many more: 0 holds it back, and
  // Step(0) raises the number to 1.
  void Go(size_t calls) { Reply200("/__requests/go", std::to_string(calls)); }
  std::string LocalCopy(const std::string& name, const std::string& folder = "建筑/平面") const {
    // The work folder is the work path joined with the login name.
    return (work_ / kLoginName / kBucket / folder / name).string();
  }
  // The programs the shell starts as AutoCAD and the PDF reader: the logger under their names.
  void InstallPrograms() {
    // The logger reports the name it was started under, so a link is enough to tell AutoCAD from
    // the PDF reader in the log.
    for (const char* name : {"acad.exe", "AcroRd32.exe"})
      fs::create_symlink(DOCUMENT_LOGGER, programs_ / name);
    // The shell finds the PDF reader through this command. The quotes round %1 keep a path with
    // spaces together as one argument.
    auto command =
        reg::create_key(reg::Hive::kClassesRoot, "AcroExch.Document\\Shell\\Open\\Command");
    ASSERT_TRUE(command.ok());
    ASSERT_TRUE(command.value()
                    .set_string("", "\"" + (programs_ / "AcroRd32.exe").string() + "\" \"%1\"")
                    .ok());
    ASSERT_TRUE(
        reg::create_key(reg::Hive::kCurrentUser, "SOFTWARE\\Adobe\\Acrobat Reader\\DC").ok());
  }
  // Finds processes by the run's folder in what they name, which also catches those the client
  // started itself. The test's own process is taken out, since EndEverything kills whatever is
  // listed here.
  std::vector<pid_t> RunProcesses() {
    std::vector<pid_t> found = testkit::ProcessesNaming({desktop_.folder().string()});
    std::erase(found, ::getpid());
    return found;
  }
  // The client first, then what still names the run's folder (its browser), then the peers.
  void EndEverything() {
    // Resetting an empty optional does nothing, so this also serves a test that was skipped early
    // or has already let go of the client.
    client_.reset();
    palette_.reset();
    // What is still running then is killed just below.
    (void)testkit::WaitFor([&] { return RunProcesses().empty(); }, kEndTimeoutMs);
    for (pid_t pid : RunProcesses())
      ::kill(pid, SIGKILL);
    server_.reset();
  }
  // Lets the page make call `index` and waits for its answer and its `lines` more lines.
  bool Step(size_t index, size_t lines) {
    // Counted before the page is released: a line written right after Go would otherwise be taken
    // for an old one, and the wait would run to its deadline.
    const size_t before = Lines().size();
    Go(index + 1);
    // Both conditions are needed. The page's answer does not show that the started program has
    // written its line yet, and the line may be there before the answer.
    const bool came = testkit::WaitFor(
        [&] {
          return Answer(std::to_string(index)).has_value() && Lines().size() >= before + lines;
        },
        kStepTimeoutMs);
    if (!came)
      ADD_FAILURE() << "call " << index << " did not come: answer "
                    << Answer(std::to_string(index)).value_or("none") << ", "
                    << Lines().size() - before << " of " << lines << " lines\n"
                    << testkit::ReadFileBytes(log_)
                    << testkit::ReadFileBytes(desktop_.folder() / "nimbrel.transcript");
    return came;
  }

  // Declared first, so it is made before the other members and destroyed after them; the processes
  // and servers below work in its folder.
  platform::win::testing::TestDesktop desktop_;
  fs::path work_;
  fs::path programs_;
  fs::path log_;
  std::optional<testpeers::test_platform::PlatformServer> server_;
  nsFTP::testing::CTransferFixture store_;
  std::optional<testkit::ChildProcess> client_;
  std::optional<testkit::ChildProcess> palette_;
};

// The page gets the list of all calls at once but makes each only when Step lets it. The first
// calls run without a palette and must start a program; then the palette peer is started and the
// rest must reach it. Each call has files and ids of its own, so a document or id left over from
// another call shows up as a mismatch.
TEST_F(FileClientRequestsTest, EachCallsProgramOrPaletteGetsThatCallsOwnDocument) {
  // The platform with the page as its start page, and the files on pyftpdlib.
  testpeers::test_platform::ServerOptions options;
  const fs::path pages = desktop_.folder() / "pages";
  fs::create_directories(pages);
  fs::copy_file(ATELION_SOURCE_DIR "/testpeers/platform/pages/requests.html", pages / "index.html");
  options.pages = pages;
  auto server = testpeers::test_platform::PlatformServer::start(options);
  ASSERT_TRUE(server.ok()) << server.error().message;
  server_.emplace(std::move(server).value());
  std::string why;
  // Without pyftpdlib the test is skipped on a developer's machine, but fails on CI, where a
  // silent skip would hide that nothing was tested.
  if (!store_.Start(nsFTP::testing::EServer::kPyftpdlib, why)) {
    ASSERT_FALSE(nsFTP::testing::OnCi()) << why;
    GTEST_SKIP() << why;
  }
  // The content holds the file's own name, so comparing bytes tells which file was delivered, not
  // just that some file was.
  auto served = [](const std::string& name) { return "served " + name; };
  for (const char* name : {"一层.dwg", "二层.dwg", "图块.dwg", "底图.dwg", "查看.dwg", "检查.dwg",
                           "比较一.dwg", "比较二.dwg"})
    store_.Seed(std::string("store/") + name, served(name));
  store_.Seed("templates/模板.dwg", served("模板.dwg"));
  store_.Seed("markup/审图.pdf", served("审图.pdf"));
  // An empty list of references: each opening has only its own drawing to fetch.
  Reply200(std::string(kEngine) + "/GetFileReference", R"({"Result":1,"ReferenceFileCol":[]})");
  Reply200("/files/download.dwg", served("download.dwg"));
  Reply200("/__requests/answer", "ok");
  // Set before the client starts, so the page finds 0 when it first asks and makes no call until
  // the first Step.
  Go(0);
  InstallPrograms();

  // The page's texts.
  Json::Value clientParam;
  clientParam["EngineService"] = server_->url(kEngine);
  Json::Value store;
  store["FTPType"] = 1;
  store["FileServer"] = platform::text::base64_encode("127.0.0.1");
  store["FileBucket"] = "";
  store["FileBucketCHName"] = kBucket;
  store["FileUserId"] = platform::text::base64_encode(store_.m_peer->user);
  store["FileUserPWD"] = platform::text::base64_encode(store_.m_peer->password);
  store["FileServerPort"] = store_.m_peer->port;
  store["Id"] = 5;
  // A copy that differs only in the bucket's display name; the template comes from the same FTP
  // server as the drawings.
  Json::Value templates = store;
  templates["FileBucketCHName"] = "模板库";
  const std::string client = JsonText(clientParam);
  const std::string server_info = JsonText(store);
  // The three arguments the file calls begin with. Each is a string holding JSON text, not a JSON
  // object.
  auto opening = [&](const Json::Value& file) {
    Json::Value args(Json::arrayValue);
    args.append(client);
    args.append(server_info);
    args.append(JsonText(file));
    return args;
  };
  // Takes the arguments by value, so the list passed in stays as it was, and adds one element even
  // when that element is itself a list.
  auto with = [](Json::Value args, const Json::Value& more) {
    args.append(more);
    return args;
  };
  // The arguments are compared as a whole array, so a second argument, or a path split at a space,
  // fails the test. A null hand-off leaves that member out of the comparison, as for the PDF
  // reader.
  auto program = [](const std::string& name, const std::string& path, Json::Value handoff) {
    Expected e;
    e.members["program"] = name;
    e.members["arguments"].append(path);
    if (!handoff.isNull())
      e.members["handoff"] = handoff;
    return e;
  };
  // The ids are texts because the logger reads them from an ini file as strings.
  auto handoff = [](const std::string& path, int file, int project, int folder) {
    Json::Value fields;
    fields["CurrDwgFile"] = path;
    fields["CurrFileId"] = std::to_string(file);
    fields["CurrPrjId"] = std::to_string(project);
    fields["CurrDirId"] = std::to_string(folder);
    return fields;
  };
  // A record that reached the palette. Unlike the hand-off file's fields, its ids are numbers, and
  // -1 is expected where a call passes none, as for InsertDWG.
  auto record = [](int code, const std::string& path, int file, int project, int folder,
                   const std::string& text = "") {
    Expected e;
    e.members["program"] = "palette";
    e.members["code"] = code;
    e.members["path"] = path;
    e.members["text"] = text;
    e.members["fileId"] = file;
    e.members["prjId"] = project;
    e.members["dirId"] = folder;
    return e;
  };

  // The page gives the name without an extension, 新建图纸, and the client must make it 新建图纸.dwg in
  // the folder given by DisplayPath below.
  const std::string newFile = LocalCopy("新建图纸.dwg");
  Json::Value newFileInfo;
  newFileInfo["FileName"] = "新建图纸";
  newFileInfo["FileTemplate"]["FileName"] = "模板.dwg";
  newFileInfo["FileTemplate"]["FTPPath"] = "/templates/模板.dwg";
  newFileInfo["FileTemplate"]["LastEditTime"] = kServerTime;
  newFileInfo["FileTemplate"]["DisplayPath"] = "标准";
  Json::Value newFileArgs(Json::arrayValue);
  for (const std::string& text :
       {client, server_info, JsonText(templates), std::string(R"({"Id":4})"),
        std::string(R"({"DirName":"建筑","SpecialId":2})"),
        std::string(R"({"Id":13,"PMId":4,"DisplayPath":"建筑/平面","FTPPath":"/prj/建筑"})"),
        std::string(R"([{"FileCode":"PRJNAME"}])"), std::string("A1"), JsonText(newFileInfo)})
    newFileArgs.append(text);
  Json::Value markupArgs(Json::arrayValue);
  markupArgs.append(client);
  markupArgs.append(server_info);
  markupArgs.append(R"({"Id":15,"PMId":4,"DisplayPath":"建筑/批阅"})");
  Json::Value dwgInfo;
  dwgInfo["FileId"] = 101;
  dwgInfo["FileVer"] = 1;
  dwgInfo["IsFirstMarkup"] = 0;
  dwgInfo["FTPPath"] = "/markup/审图.pdf";
  markupArgs.append(JsonText(dwgInfo));
  Json::Value localArgs(Json::arrayValue);
  localArgs.append(server_info);
  localArgs.append(R"({"DisplayPath":"建筑/平面"})");
  // The test puts no file of this name in the work folder; what is checked is the path the palette
  // gets.
  localArgs.append("本地.dwg");
  Json::Value view;
  view["Layout"] = "布局1";
  view["Extent"] = "0,0,420,297";
  // The empty array only fills the third place. The next line replaces it, because
  // DrawVerification takes a list of files there, even for one drawing.
  Json::Value check = opening(Json::Value(Json::arrayValue));
  check[2] = "[" + JsonText(FileInfo("检查.dwg", 109, 19)) + "]";
  Json::Value checkPages;
  ASSERT_TRUE(ParseJsonText(
      testkit::ReadFileBytes(ATELION_SOURCE_DIR "/client/handoff/testdata/handoff_pages.json"),
      checkPages));
  // The order of the keys is the order of the arguments that follow the file list.
  for (const char* key : {"PrintParameter", "StandardCheck", "PrjInfo", "SignPara", "LayersInfo"})
    check.append(JsonText(checkPages[key]));
  Json::Value compare = opening(FileInfo("比较一.dwg", 110, 20, 6));
  compare.append(JsonText(FileInfo("比较二.dwg", 111, 21, 7)));
  // For records of which only the code is fixed here; a caller adds what else must hold.
  auto code = [](int code) {
    Expected e;
    e.members["program"] = "palette";
    e.members["code"] = code;
    return e;
  };
  // A downloaded address opens in AutoCAD straight from the page's thread, without ids.
  Expected downloaded = record(1, "", -1, -1, -1);
  // The place of the copy is not known beforehand, so the path is not compared; instead the file
  // it names must hold the served bytes.
  downloaded.members.removeMember("path");
  downloaded.copies = {{"path", served("download.dwg")}};
  Expected compared = code(13);
  // The first drawing must be in path and the second in text, so an exchange of the two is
  // noticed.
  compared.copies = {{"path", served("比较一.dwg")}, {"text", served("比较二.dwg")}};
  // Here the folder id is the file's own DirId, 14, and not the specialty that the openings carry.
  Expected referenced = record(5, LocalCopy("底图.dwg"), 104, kProject, 14);
  referenced.members["param"] = 5;
  Expected checked = code(41);
  Json::Value drawing;
  drawing["local"] = LocalCopy("检查.dwg");
  drawing["fileId"] = "109";
  checked.members["check"].append(drawing);
  // Viewing goes to the temporary folder, outside the work folder, and its record has 0 for the
  // file and project ids.
  const std::string temporary = (platform::fs::temp_folder() / "Atelion" / "查看.dwg").string();

  // Before AutoCAD runs, then with its palette. The current document's specialty is kept
  // from the call before where a call sets none: the new file's is the first one's (0).
  const std::vector<Call> before = {
      {"NewFile", newFileArgs, {program("acad.exe", newFile, handoff(newFile, 0, kProject, 0))}},
      {"OpenFile",
       with(opening(FileInfo("一层.dwg", 101, 11)), 1),
       {program("acad.exe", LocalCopy("一层.dwg"),
                handoff(LocalCopy("一层.dwg"), 101, kProject, kSpecialty))}},
      {"DwgMarkup", markupArgs, {program("AcroRd32.exe", LocalCopy("审图.pdf", "建筑/批阅"), {})}},
  };
  // OpenDWG's text is the layout and the extent joined by a comma: 布局1 and 0,0,420,297 give
  // 布局1,0,0,420,297. DrawVerification is the one call that causes two lines, and record 999 must
  // come before record 41.
  const std::vector<Call> withPalette = {
      {"OpenDWG",
       with(with(opening(FileInfo("二层.dwg", 102, 12)), JsonText(view)), 1),
       {record(1, LocalCopy("二层.dwg"), 102, kProject, kSpecialty, "布局1,0,0,420,297")}},
      {"InsertDWG",
       opening(FileInfo("图块.dwg", 103, 13)),
       {record(6, LocalCopy("图块.dwg"), -1, -1, -1)}},
      {"ReferenceDWG",
       with(with(opening(FileInfo("底图.dwg", 104, 14, 5)), "[]"), 1),
       {referenced}},
      {"OpenLocalFile", localArgs, {record(1, LocalCopy("本地.dwg"), 0, 0, kSpecialty)}},
      {"OpenFileForViewInTmpFolder",
       opening(FileInfo("查看.dwg", 105, 15)),
       {record(1, temporary, 0, 0, kSpecialty)}},
      {"DownloadHttpFileAndOpen",
       [&] {
         Json::Value args(Json::arrayValue);
         args.append(server_->url("/files/download.dwg?a=1&FileName=download.dwg"));
         return args;
       }(),
       {downloaded}},
      {"DrawVerification", check, {code(999), checked}},
      {"FileCompare", compare, {compared}},
  };
  // The order fixes the step numbers: the three calls without a palette are 0 to 2, the eight with
  // it 3 to 10.
  std::vector<Call> calls = before;
  calls.insert(calls.end(), withPalette.begin(), withPalette.end());
  Json::Value page(Json::arrayValue);
  for (const Call& call : calls) {
    Json::Value entry;
    entry["name"] = call.name;
    entry["args"] = call.args;
    page.append(entry);
  }
  Reply200("/__requests/calls", JsonText(page));
  Json::Value login;
  Json::Value user;
  user["SessionKey"] = "S-REQ";
  // Must be the name LocalCopy uses, since it is a folder of every path expected in the work
  // folder.
  user["LoginName"] = kLoginName;
  user["UserName"] = "张三";
  user["UserId"] = kUserId;
  user["LoginPass"] = "secret";
  user["UserCode"] = "U1";
  user["IsSavedPass"] = 0;
  Json::Value app;
  app["AtelionAppVer"] = "1.0.0.1";
  app["SynStandardDocumentFileVerNum"] = 0;
  // The user and the application data are texts inside the JSON, so they are turned into text
  // first and then packed again.
  login["user"] = JsonText(user);
  login["app"] = JsonText(app);
  Reply200("/__requests/login", JsonText(login));

  // The user's settings: the platform, the work folder, the logger as AutoCAD.
  const fs::path settings = platform::fs::atelion_folder();
  fs::create_directories(settings);
  // The temporary stream closes at the end of the statement, so the settings are complete on disk
  // before the client is started below.
  std::ofstream(settings / "ClientUser.ini", std::ios::binary)
      << "[Setting]\r\nHomeUrl=" << server_->url("/") << "\r\nWorkPath=" << work_.string()
      << "\r\nCurCADIndex=0\r\nCurCADPath=" << (programs_ / "acad.exe").string() << "\r\n";

  // The client as its own process; every box it shows goes to the transcript.
  const fs::path rules = desktop_.folder() / "nimbrel";
  std::ofstream(rules) << "transcript " << rules.string() << ".transcript\n";
  ::setenv("ATELION_BROWSER_CONTAINMENT", "1", 1);
  ::setenv("DOCUMENT_LOGGER_LOG", log_.c_str(), 1);
  testkit::ChildOptions child;
  child.end = testkit::ChildEnd::kTerminate;
  child.exit_grace = std::chrono::milliseconds(kEndTimeoutMs);
  child.error_file = desktop_.folder() / "nimbrel.stderr";
  // The child takes the environment as it is at its start, so the two variables are set just
  // before and cleared right after. The programs the client starts need DOCUMENT_LOGGER_LOG too:
  // the logger ends with code 2 without it.
  auto started = testkit::ChildProcess::Start(NIMBREL_PATH, {"--user", rules.string()}, child);
  ::unsetenv("DOCUMENT_LOGGER_LOG");
  ::unsetenv("ATELION_BROWSER_CONTAINMENT");
  ASSERT_TRUE(started.ok()) << started.error().message;
  client_.emplace(std::move(started).value());
  ASSERT_TRUE(testkit::WaitFor([&] { return Answer("login").has_value(); }, kStepTimeoutMs))
      << testkit::ReadFileBytes(desktop_.folder() / "nimbrel.stderr");
  EXPECT_EQ(Answer("login").value_or(""), "ok");

  // Compares the lines from position first on, which is the log's length before the step. Too few
  // lines end only this lambda, so the test goes on to the next call with the failure recorded.
  auto check_lines = [&](size_t index, size_t first) {
    const std::vector<Json::Value> lines = Lines();
    const Call& call = calls[index];
    SCOPED_TRACE(call.name);
    ASSERT_GE(lines.size(), first + call.lines.size());
    for (size_t i = 0; i < call.lines.size(); ++i) {
      const Json::Value& got = lines[first + i];
      const Expected& expected = call.lines[i];
      for (const std::string& member : expected.members.getMemberNames())
        EXPECT_EQ(got[member], expected.members[member]) << member << " in " << JsonText(got);
      for (const auto& [member, bytes] : expected.copies)
        EXPECT_EQ(testkit::ReadFileBytes(got[member].asString()), bytes)
            << member << " in " << JsonText(got);
    }
  };
  size_t index = 0;
  // No palette window exists during these calls, so a document must be opened by starting its
  // program.
  for (; index < before.size(); ++index) {
    const size_t first = Lines().size();
    ASSERT_TRUE(Step(index, calls[index].lines.size()));
    check_lines(index, first);
  }

  // AutoCAD with the plug-in's palette from now on.
  testkit::ChildOptions peer;
  peer.end = testkit::ChildEnd::kTerminate;
  // The palette peer writes to the same log as the document logger, so Lines, Step and check_lines
  // work for both without change.
  auto palette = testkit::ChildProcess::Start(
      PALETTE_PEER,
      {"--log", (desktop_.folder() / "palette.log").string(), "--documents", log_.string()}, peer);
  ASSERT_TRUE(palette.ok()) << palette.error().message;
  palette_.emplace(std::move(palette).value());
  // The next call must not be released before the palette is ready, or the client could find none
  // and start AutoCAD's program instead.
  ASSERT_TRUE(testkit::WaitFor(
      [&] {
        return testkit::ReadFileBytes(desktop_.folder() / "palette.log").find("READY") !=
               std::string::npos;
      },
      kStepTimeoutMs));
  // Goes on with the index where the first loop stopped, 3, since the page counts its steps
  // through both halves.
  for (; index < calls.size(); ++index) {
    const size_t first = Lines().size();
    ASSERT_TRUE(Step(index, calls[index].lines.size()));
    check_lines(index, first);
  }
  for (size_t i = 0; i < calls.size(); ++i)
    EXPECT_EQ(Answer(std::to_string(i)).value_or(""),
              calls[i].name == "NewFile" ? "true" : "undefined")
        << calls[i].name;
  // Nothing more reached a program or the palette, and no box came up.
  EXPECT_EQ(Lines().size(), [&] {
    // Step is content with at least the expected number of lines, so an extra one is caught here:
    // three lines before the palette and nine with it make 12.
    size_t n = 0;
    for (const Call& call : calls)
      n += call.lines.size();
    return n;
  }());
  const std::string transcript = testkit::ReadFileBytes(rules.string() + ".transcript");
  EXPECT_EQ(transcript.find("|unexpected"), std::string::npos) << transcript;

  // The client must answer the signal by ending in order with code 0, within the time given.
  ASSERT_EQ(::kill(client_->pid(), SIGTERM), 0);
  EXPECT_EQ(client_->Wait(kEndTimeoutMs), 0);
  client_.reset();
}

}  // namespace
