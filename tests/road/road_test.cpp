// The road of one request across real processes: the client `nimbrel` with Chromium on the
// test platform's road page, a drawing from FTP and one from the object store opened in
// `cadhost` with the plug-in, a line drawn and saved in each, the pending uploads through
// the sync dialog, the close and the end of the session. Every boundary is read back as the
// other side would read it: INI files by Python's configparser, drawings by ezdxf, the
// command record from the host's palette trace, requests from the platform's record, keys
// from the registry. With ROAD_KEEP=FOLDER (scripts/demo) each step is printed and what it
// left is kept there.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "client/transfer/testing/ftp_test_peers.h"
#include "common/handoff/work_operate_data.h"
#include "common/json/json_text.h"
#include "platform/cad/host/host_test_support.h"
#include "platform/fs/folders.h"
#include "platform/registry/registry.h"
#include "platform/text/base64.h"
#include "platform/text/case.h"
#include "platform/text/encoding.h"
#include "platform/text/percent.h"
#include "platform/ui/frames/desktop_alert.h"
#include "platform/win/messages.h"
#include "platform/win/windows.h"
#include "testkit/child_process.h"
#include "testkit/process_list.h"
#include "testpeers/objstore/objstore_server.h"
#include "testpeers/platform/platform_server.h"

namespace {

namespace fs = std::filesystem;
namespace cad = platform::cad;
namespace win = platform::win;
using testpeers::test_platform::RecordedRequest;
using testpeers::test_platform::Reply;

// Each step's deadline: far above what a step takes on a loaded two-core machine, so only
// a step that does not come fails here.
constexpr int kStepTimeoutMs = 45000;
constexpr int kEndTimeoutMs = 20000;
constexpr const char* kEngine = "/tlweb/api/DesignEngine";
constexpr const char* kBucketName = "项目库";
constexpr const char* kObjectBucket = "design-files";
constexpr const char* kUserId = "7";
// Served as local time in the client's zone (TZ below): 02:00 UTC.
constexpr const char* kServerTime = "2024-05-01T10:00:00.000";
constexpr std::int64_t kServerEpoch = 1714528800;
constexpr const char* kAcorelEntry = "AcadAtelion";
constexpr const char* kSyncCaption = "文件上传同步";
// The virtual user pure-ftpd runs a session as; the served files must be its own.
constexpr uid_t kServedUid = 65534;

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Base64(const std::string& text) {
  return platform::text::base64_encode(text);
}

std::string JsonText(const Json::Value& value) {
  std::string text;
  WriteJsonText(value, text);
  return text;
}

std::string Checks(const std::string& arguments) {
  const cad::testing::CommandRun run = cad::testing::run_command(
      cad::testing::python() + "'" ATELION_SOURCE_DIR "/tests/road/road_checks.py' " + arguments);
  return run.exit_code == 0 ? run.output
                            : "<failed " + std::to_string(run.exit_code) + ">\n" + run.output;
}

std::string Quote(const fs::path& path) {
  return "'" + path.string() + "'";
}

std::string QueryValue(const std::string& query, const std::string& name) {
  size_t start = 0;
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string::npos)
      end = query.size();
    const std::string pair = query.substr(start, end - start);
    if (pair.rfind(name + "=", 0) == 0) {
      std::string value = pair.substr(name.size() + 1);
      for (char& c : value)
        if (c == '+')
          c = ' ';
      return platform::text::percent_decode(value).value_or("<undecodable>");
    }
    start = end + 1;
  }
  return "";
}

std::int64_t ModifiedEpoch(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<std::int64_t>(info.st_mtime) : -1;
}

// The first file below `folder` whose bytes are `bytes` (and whose name is `name`, when
// given).
std::optional<fs::path> FileHolding(const fs::path& folder, const std::string& bytes,
                                    const std::string& name = "") {
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(folder, ec))
    if (entry.is_regular_file() && (name.empty() || entry.path().filename() == name) &&
        entry.file_size() == bytes.size() && ReadBytes(entry.path()) == bytes)
      return entry.path();
  return std::nullopt;
}

// The desktop alerts up now (the client's change reminders among them).
std::vector<win::Hwnd> Alerts() {
  std::vector<win::Hwnd> alerts;
  for (win::Hwnd hwnd : win::enum_windows())
    if (auto info = win::get_window_info(hwnd);
        info && info->class_name == platform::ui::kDesktopAlertClass)
      alerts.push_back(hwnd);
  return alerts;
}

// The record the client should hand the palette for an OpenDWG: code 1, the path in code
// page 936, the file, project and directory ids, "layout,extent"; the rest as a new record.
std::string ExpectedOpenRecord(const std::string& path, int file, int project, int folder,
                               const std::string& view) {
  std::string bytes(kWorkOperateDataSize, '\0');
  auto put_int = [&](size_t at, std::int32_t value) {
    for (int i = 0; i < 4; ++i)
      bytes[at + i] = static_cast<char>(static_cast<std::uint32_t>(value) >> (8 * i));
  };
  auto put_text = [&](size_t at, const std::string& text) { bytes.replace(at, text.size(), text); };
  put_int(4, 1);
  put_int(8, -1);
  put_text(12, platform::text::utf8_to_ansi(path).text);
  put_int(2080, file);
  put_int(2084, project);
  put_int(2088, folder);
  put_text(2112, view);
  return bytes;
}

class RoadTest : public cad::testing::HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    if (const char* keep = std::getenv("ROAD_KEEP"); keep != nullptr && *keep != '\0') {
      keep_ = keep;
      fs::create_directories(keep_);
    } else {
      keep_ = desktop_.folder() / "kept";
      fs::create_directories(keep_);
    }
    trace_ = desktop_.folder() / "palette-trace";
    fs::create_directories(trace_);
    // The client converts the server's times as a client in China does.
    ::setenv("TZ", "CST-8", 1);
  }
  void TearDown() override {
    EndEverything();
    ::unsetenv("TZ");
    HostFixture::TearDown();
  }

  // One step of the road: `done` is asked until it holds; a step that does not come fails
  // with its name and what was last seen.
  bool Step(const std::string& name, const std::function<bool()>& done, const std::string& told) {
    const bool came = PumpUntil(done, kStepTimeoutMs);
    if (!came) {
      ADD_FAILURE() << "step \"" << name << "\" did not happen within " << kStepTimeoutMs / 1000
                    << " s\n"
                    << LastSeen();
      Say("FAILED " + name);
      return false;
    }
    Say(name + ": " + told);
    return true;
  }
  void Say(const std::string& line) {
    std::printf("road: %s\n", line.c_str());
    std::fflush(stdout);
    std::ofstream(keep_ / "steps.txt", std::ios::app) << line << "\n";
  }
  std::string LastSeen() {
    std::string seen = "requests that reached the platform:\n";
    if (server_) {
      auto requests = server_->requests();
      if (requests.ok()) {
        // The page's polls for its next step say nothing.
        std::vector<std::string> lines;
        for (const RecordedRequest& request : requests.value())
          if (request.path != "/__road/go")
            lines.push_back("  " + request.method + " " + request.target + "\n");
        for (size_t i = lines.size() > 25 ? lines.size() - 25 : 0; i < lines.size(); ++i)
          seen += lines[i];
      }
    }
    seen += "the client's transcript:\n" + ReadBytes(rules_.string() + ".transcript");
    seen += "cadhost's command line:\n" + host_lines_;
    std::error_code ec;
    for (const fs::path& folder : {work_, platform::fs::atelion_folder()}) {
      seen += "\n" + folder.string() + ":\n";
      for (const auto& entry : fs::recursive_directory_iterator(folder, ec))
        seen += "  " + entry.path().string() + "\n";
    }
    seen += std::to_string(testkit::ProcessesNaming({"cadhost"}).size()) + " cadhost processes\n";
    return seen;
  }

  std::vector<RecordedRequest> Requests(const std::string& path) {
    std::vector<RecordedRequest> found;
    auto all = server_->requests();
    if (!all.ok())
      return found;
    for (const RecordedRequest& request : all.value())
      if (platform::text::to_lower(request.path).find(platform::text::to_lower(path)) !=
          std::string::npos)
        found.push_back(request);
    return found;
  }
  // The page's answer of a step, once reported.
  std::optional<std::string> Answer(const std::string& step) {
    for (const RecordedRequest& request : Requests("/__road/answer"))
      if (QueryValue(request.query, "step") == step)
        return QueryValue(request.query, "value");
    return std::nullopt;
  }
  int Callbacks() {
    int runs = 0;
    for (const RecordedRequest& request : Requests("/__road/answer"))
      runs += QueryValue(request.query, "step") == "callback" ? 1 : 0;
    return runs;
  }
  void Go(const std::string& step) {
    Reply reply;
    reply.body = step;
    ASSERT_TRUE(server_->set_reply("GET", "/__road/go", reply).ok());
  }
  void Reply200(const std::string& method, const std::string& path, const std::string& body) {
    Reply reply;
    reply.body = body;
    ASSERT_TRUE(server_->set_reply(method, path, reply).ok());
  }

  std::string Type(const std::string& lines) {
    const std::string reply = cad::testing::send_control(socket_, lines);
    host_lines_ += lines + reply;
    if (host_lines_.size() > 8000)
      host_lines_.erase(0, host_lines_.size() - 8000);
    return reply;
  }

  // The INI file as Python reads it, from a copy taken at once (the reader on the other
  // side deletes some of them); the copy is kept for the demo. Empty when it is gone.
  std::string IniAsPython(const fs::path& file) {
    const fs::path copy = keep_ / file.filename();
    std::error_code ec;
    if (!fs::copy_file(file, copy, fs::copy_options::overwrite_existing, ec))
      return "";
    return Checks("ini " + Quote(copy));
  }

  bool ApplicationsKeyPresent() {
    namespace reg = platform::registry;
    return reg::open_key(reg::Hive::kCurrentUser,
                         std::string("Software\\Autodesk\\AutoCAD\\R19.1\\") + cad::kHostProduct +
                             "\\Applications\\" + kAcorelEntry,
                         reg::kKeyRead)
        .ok();
  }

  std::vector<pid_t> RunProcesses() {
    std::vector<pid_t> found = testkit::ProcessesNaming({desktop_.folder().string()});
    for (const fs::path& folder : server_folders_)
      for (pid_t pid : testkit::ProcessesNaming({folder.string()}))
        found.push_back(pid);
    std::erase(found, ::getpid());
    return found;
  }
  // Ends every process of the run by its id: the client, then whatever still names the
  // run's folders (the browser engine, the host), then the servers.
  void EndEverything() {
    client_.reset();
    for (pid_t pid : RunProcesses())
      ::kill(pid, SIGKILL);
    ftp_.reset();
    objects_.reset();
    server_.reset();
    (void)testkit::WaitFor([&] { return RunProcesses().empty(); }, kEndTimeoutMs);
    for (pid_t pid : RunProcesses())
      ::kill(pid, SIGKILL);
  }

  fs::path keep_;
  fs::path trace_;
  fs::path rules_;
  fs::path socket_;
  std::string host_lines_;
  std::vector<fs::path> server_folders_;
  std::optional<testpeers::test_platform::PlatformServer> server_;
  std::optional<nsFTP::testing::CFtpPeer> ftp_;
  std::optional<testpeers::objstore::ObjstoreServer> objects_;
  std::optional<testkit::ChildProcess> client_;
};

TEST_F(RoadTest, OneRequestFromThePageToTheDrawingAndBackToTheServers) {
  // 1. The peers on loopback; the host registered (the fixture) with its launcher.
  testpeers::test_platform::ServerOptions options;
  // The road page is the platform's start page: the client joins its API paths to the home
  // address, which is the site's root.
  const fs::path pages = desktop_.folder() / "pages";
  fs::create_directories(pages);
  fs::copy_file(ATELION_SOURCE_DIR "/testpeers/platform/pages/road.html", pages / "index.html");
  options.pages = pages;
  auto server = testpeers::test_platform::PlatformServer::start(options);
  ASSERT_TRUE(server.ok()) << server.error().message;
  server_.emplace(std::move(server).value());

  const fs::path ftp_root = desktop_.folder() / "ftp-root";
  const fs::path ftp_work = desktop_.folder() / "ftp-work";
  fs::create_directories(ftp_root);
  fs::create_directories(ftp_work);
  std::string why;
  const bool as_root = ::geteuid() == 0;
  if (as_root)
    ftp_ = nsFTP::testing::StartPureFtpd(ftp_root, ftp_work, why);
  if (!ftp_) {
    // pure-ftpd needs root; on CI it must run.
    ASSERT_FALSE(nsFTP::testing::OnCi()) << "pure-ftpd did not start on CI: " << why;
    ftp_ = nsFTP::testing::StartPyftpdlib(ftp_root, ftp_work);
    ASSERT_TRUE(ftp_) << "pyftpdlib did not start";
    Say("FTP: pyftpdlib (pure-ftpd needs root" + (why.empty() ? "" : ": " + why) + ")");
  } else {
    Say("FTP: pure-ftpd on port " + std::to_string(ftp_->port));
  }
  testpeers::objstore::ServerOptions keys;
  objects_.emplace(keys);
  ASSERT_TRUE(objects_->started()) << objects_->error();
  server_folders_ = {ftp_root, objects_->root()};

  // The two drawings as served: one on FTP in a Chinese folder, one in the object store.
  const fs::path made_plan = desktop_.folder() / "made" / "plan.dwg";
  const fs::path made_section = desktop_.folder() / "made" / "section.dwg";
  fs::create_directories(made_plan.parent_path());
  cad::testing::make_drawing(made_plan);
  cad::testing::make_drawing(made_section);
  // The two served drawings differ, so that each copy is found by its bytes.
  ASSERT_EQ(cad::testing::run_python_code("import ezdxf, sys\n"
                                          "d = ezdxf.readfile(sys.argv[1])\n"
                                          "d.modelspace().add_circle((50, 50), 25)\n"
                                          "d.saveas(sys.argv[1])\n",
                                          {made_section.string()})
                .exit_code,
            0);
  const std::string plan_bytes = ReadBytes(made_plan);
  const std::string section_bytes = ReadBytes(made_section);
  const fs::path served_plan = ftp_root / "建筑" / "一层" / "平面图.dwg";
  fs::create_directories(served_plan.parent_path());
  fs::copy_file(made_plan, served_plan);
  for (const fs::path& p :
       {served_plan, served_plan.parent_path(), served_plan.parent_path().parent_path(), ftp_root})
    (void)::chown(p.c_str(), kServedUid, kServedUid);
  const fs::path served_section = objects_->object_path(kObjectBucket, "建筑/二层/剖面图.dwg");
  fs::create_directories(served_section.parent_path());
  fs::copy_file(made_section, served_section);

  // The page's arguments.
  Json::Value client_param;
  client_param["EngineService"] = server_->url(kEngine);
  Json::Value ftp_info;
  ftp_info["FTPType"] = 1;
  ftp_info["FileServer"] = Base64("127.0.0.1");
  ftp_info["FileBucket"] = "";
  ftp_info["FileBucketCHName"] = kBucketName;
  ftp_info["FileUserId"] = Base64(ftp_->user);
  ftp_info["FileUserPWD"] = Base64(ftp_->password);
  ftp_info["FileServerPort"] = ftp_->port;
  ftp_info["Id"] = 5;
  Json::Value store_info;
  store_info["FTPType"] = 2;
  store_info["FileServer"] = Base64(objects_->ip_endpoint());
  store_info["FileBucket"] = kObjectBucket;
  store_info["FileBucketCHName"] = kBucketName;
  store_info["FileUserId"] = Base64(keys.key_id);
  store_info["FileUserPWD"] = Base64(keys.secret);
  store_info["Id"] = 6;
  auto file_info = [](const std::string& folder, const std::string& name, int id, int dir,
                      int version) {
    Json::Value info;
    info["DisplayPath"] = folder;
    info["Id"] = id;
    info["DirId"] = dir;
    info["PMId"] = 4;
    info["SpecialId"] = 2;
    info["NewVer"] = version;
    info["SpecialName"] = "建筑";
    info["FTPPath"] = "/" + folder + "/" + name;
    info["OwnerUserId"] = std::stoi(kUserId);
    info["FileName"] = name;
    info["LastEditTime"] = kServerTime;
    return info;
  };
  Json::Value view;
  view["Layout"] = "Layout1";
  view["Extent"] = "0,0,420,297";
  Json::Value login;
  login["SessionKey"] = "S-ROAD";
  login["LoginName"] = "zhang";
  login["UserName"] = "张三";
  login["UserId"] = std::stoi(kUserId);
  login["LoginPass"] = "secret";
  login["UserCode"] = "U1";
  login["IsSavedPass"] = 0;
  Json::Value app;
  app["AtelionAppVer"] = "1.0.0.1";
  app["SynStandardDocumentFileVerNum"] = 0;
  app["AcorelUrl"] = "http://127.0.0.1/lib?a=1";
  Json::Value args;
  args["login"] = JsonText(login);
  args["app"] = JsonText(app);
  args["openFile"].append(JsonText(client_param));
  args["openFile"].append(JsonText(ftp_info));
  args["openFile"].append(JsonText(file_info("建筑/一层", "平面图.dwg", 101, 11, 1)));
  args["openFile"].append(1);
  args["openDwg"].append(JsonText(client_param));
  args["openDwg"].append(JsonText(store_info));
  args["openDwg"].append(JsonText(file_info("建筑/二层", "剖面图.dwg", 102, 12, 2)));
  args["openDwg"].append(JsonText(view));
  args["openDwg"].append(1);
  Reply200("GET", "/__road/args", JsonText(args));
  Reply200("GET", "/__road/answer", "ok");
  Go("wait");

  // The user's settings: the platform, the work folder, the launcher as the AutoCAD.
  const fs::path settings = platform::fs::atelion_folder();
  fs::create_directories(settings);
  const fs::path user_ini = settings / "ClientUser.ini";
  std::ofstream(user_ini, std::ios::binary)
      << "[Setting]\r\nHomeUrl=" << server_->url("/") << "\r\nWorkPath=" << work_.string()
      << "\r\nCurCADIndex=0\r\nCurCADPath=" << (install_ / "acad.exe").string() << "\r\n";
  Say("1 peers: platform " + server_->url("/") + ", FTP " + std::to_string(ftp_->port) +
      ", object store " + objects_->ip_endpoint() + "; cadhost registered as R19.1");

  // 2. The client as its own process, the person from a rules file.
  rules_ = keep_ / "nimbrel.rules";
  std::ofstream(rules_) << "transcript " << (keep_ / "nimbrel.transcript").string() << "\n"
                        << "dialog " << kSyncCaption << " => wait 1 同步完成 | picture "
                        << (keep_ / "sync-%n.png").string() << " | click 2\n";
  rules_ = keep_ / "nimbrel";  // LastSeen reads rules_ + ".transcript"
  socket_ = desktop_.folder() / "cadhost.sock";
  ::setenv("ATELION_BROWSER_CONTAINMENT", "1", 1);
  ::setenv("CADHOST_CONTROL", socket_.c_str(), 1);
  ::setenv("CADHOST_PALETTE_TRACE", trace_.c_str(), 1);
  testkit::ChildOptions child;
  child.end = testkit::ChildEnd::kTerminate;
  child.exit_grace = std::chrono::milliseconds(kEndTimeoutMs);
  child.error_file = keep_ / "nimbrel.stderr";
  auto started = testkit::ChildProcess::Start(
      NIMBREL_PATH, {"--user", (keep_ / "nimbrel.rules").string()}, child);
  ::unsetenv("CADHOST_PALETTE_TRACE");
  ::unsetenv("CADHOST_CONTROL");
  ::unsetenv("ATELION_BROWSER_CONTAINMENT");
  ASSERT_TRUE(started.ok()) << started.error().message;
  client_.emplace(std::move(started).value());

  ASSERT_TRUE(Step(
      "2 login", [&] { return Answer("login").has_value(); }, "sysMoudle.loginSys answered"));
  EXPECT_EQ(Answer("login").value_or(""), "ok");
  ASSERT_TRUE(Step(
      "2 plug-in registered", [&] { return ApplicationsKeyPresent(); },
      "Applications\\" + std::string(kAcorelEntry) + " written"));
  const std::string user_ini_read = IniAsPython(user_ini);
  for (const char* line :
       {"UserInfo|SessionKey|S-ROAD", "UserInfo|LoginName|zhang", "UserInfo|UserName|张三",
        "UserInfo|UserId|7", "UserInfo|LoginSaved|0", "UserInfo|LoginPWD|"})
    EXPECT_NE(user_ini_read.find(std::string(line) + "\n"), std::string::npos) << line << " in\n"
                                                                               << user_ini_read;

  // 3. OpenFile: the FTP drawing downloaded, its references asked, AutoCAD started.
  Go("openfile");
  const fs::path handoff = platform::fs::atelion_folder();
  std::string get_msg_read;
  ASSERT_TRUE(Step(
      "3 hand-off written",
      [&] {
        if (!fs::exists(handoff / "TmpDwgGetMsgData.ini"))
          return false;
        get_msg_read = IniAsPython(handoff / "TmpDwgGetMsgData.ini");
        return true;
      },
      "TmpDwgGetMsgData.ini"));
  std::optional<fs::path> plan_copy;
  ASSERT_TRUE(Step(
      "3 downloaded",
      [&] { return (plan_copy = FileHolding(work_, plan_bytes, "平面图.dwg")).has_value(); },
      "平面图.dwg from FTP"));
  EXPECT_EQ(plan_copy->filename(), "平面图.dwg");
  EXPECT_EQ(Checks("sha256 " + Quote(*plan_copy)), Checks("sha256 " + Quote(served_plan)));
  EXPECT_EQ(ModifiedEpoch(*plan_copy), kServerEpoch);
  EXPECT_NE(get_msg_read.find("CmdData|CurrDwgFile|" + plan_copy->string() + "\n"),
            std::string::npos)
      << get_msg_read;
  // The directory field carries the specialty id (2), as the plug-in expects it.
  for (const char* id :
       {"CmdData|CurrFileId|101\n", "CmdData|CurrPrjId|4\n", "CmdData|CurrDirId|2\n"})
    EXPECT_NE(get_msg_read.find(id), std::string::npos) << id << " in\n" << get_msg_read;
  ASSERT_TRUE(Step(
      "3 answered", [&] { return Answer("openfile").has_value(); }, "FileClient.OpenFile"));
  // The extension's functions give the page nothing back.
  EXPECT_EQ(Answer("openfile").value_or(""), "undefined");
  const auto references = Requests(std::string(kEngine) + "/GetFileReference");
  ASSERT_FALSE(references.empty());
  EXPECT_EQ(QueryValue(references.front().query, "FileId"), "101") << references.front().query;
  EXPECT_EQ(QueryValue(references.front().query, "FuncType"), "2") << "the owner's writable copy";

  // 4. cadhost with the plug-in takes over the hand-off file and shows its palette.
  ASSERT_TRUE(Step(
      "4 cadhost up", [&] { return fs::exists(socket_); }, "control socket"));
  ASSERT_TRUE(Step(
      "4 taken over", [&] { return !fs::exists(handoff / "TmpDwgGetMsgData.ini"); },
      "TmpDwgGetMsgData.ini read and removed"));

  // 5. OpenDWG: the object-store drawing downloaded, its record to the palette.
  std::vector<fs::path> traced_before;
  for (const auto& entry : fs::directory_iterator(trace_))
    traced_before.push_back(entry.path());
  Go("opendwg");
  std::optional<fs::path> section_copy;
  ASSERT_TRUE(Step(
      "5 downloaded",
      [&] { return (section_copy = FileHolding(work_, section_bytes, "剖面图.dwg")).has_value(); },
      "剖面图.dwg from the object store"));
  EXPECT_EQ(Checks("sha256 " + Quote(*section_copy)), Checks("sha256 " + Quote(served_section)));
  EXPECT_EQ(ModifiedEpoch(*section_copy), kServerEpoch);
  std::string record;
  ASSERT_TRUE(Step(
      "5 record to the palette",
      [&] {
        for (const auto& entry : fs::directory_iterator(trace_))
          if (entry.path().filename().string().ends_with("-1.bin") &&
              std::find(traced_before.begin(), traced_before.end(), entry.path()) ==
                  traced_before.end())
            record = ReadBytes(entry.path());
        return !record.empty();
      },
      "command record 1"));
  EXPECT_EQ(record, ExpectedOpenRecord(section_copy->string(), 102, 4, 2, "Layout1,0,0,420,297"));
  ASSERT_TRUE(Step(
      "5 answered", [&] { return Answer("opendwg").has_value(); }, "FileClient.OpenDWG"));
  EXPECT_EQ(Answer("opendwg").value_or(""), "undefined");
  // The palette opens the drawing on its timer, on its layout (paper space).
  ASSERT_TRUE(Step(
      "5 opened", [&] { return Type("TILEMODE\n\n").find("<0>") != std::string::npos; },
      "剖面图.dwg current on Layout1"));

  // 6. A line in each drawing, saved: the reactor's file and notice, the watcher's flag.
  struct Drawn {
    fs::path copy;
    std::string saved;
  };
  std::vector<Drawn> drawn = {{*section_copy, ""}, {*plan_copy, ""}};
  for (Drawn& d : drawn) {
    const std::string name = d.copy.filename().string();
    if (d.copy != *section_copy)
      Type("OPEN\n\"" + d.copy.string() + "\"\n");
    fs::remove(handoff / "TmpDwgXrefData.ini");
    const std::vector<win::Hwnd> alerts_before = Alerts();
    Type("LINE\n10,20\n300,200\n\nQSAVE\n");
    std::string xref_read;
    ASSERT_TRUE(Step(
        "6 saved " + name,
        [&] {
          if (!fs::exists(handoff / "TmpDwgXrefData.ini"))
            return false;
          xref_read = IniAsPython(handoff / "TmpDwgXrefData.ini");
          return xref_read.find(d.copy.string()) != std::string::npos;
        },
        "TmpDwgXrefData.ini"));
    EXPECT_NE(xref_read.find("CmdData|DwgFile|" + d.copy.string() + "\n"), std::string::npos)
        << xref_read;
    EXPECT_NE(xref_read.find("CmdData|XrefCount|0\n"), std::string::npos) << xref_read;
    // Each save is the first change of its copy: its reminder (2214) comes, however late
    // a loaded machine delivers the folder's notices.
    const bool reminded = PumpUntil(
        [&] {
          for (win::Hwnd alert : Alerts())
            if (std::find(alerts_before.begin(), alerts_before.end(), alert) == alerts_before.end())
              return true;
          return false;
        },
        kStepTimeoutMs);
    EXPECT_TRUE(reminded) << "no change reminder after saving " << name;
    Say("6 " + std::string(reminded ? "reminded of " : "no reminder for ") + name);
    d.saved = ReadBytes(d.copy);
    std::ofstream(keep_ / ("saved-" + name), std::ios::binary) << d.saved;
    EXPECT_EQ(Checks("line " + Quote(d.copy) + " 10 20 300 200"), "found\naudit 0\n") << name;
  }

  // 7. The sync pane pressed from another process: one dialog per store, each drawing
  //    asked for, uploaded under its versioned name and registered.
  const int callbacks_before = Callbacks();
  const win::Hwnd frame = win::find_window(std::string("AtelionMainFrame"), std::nullopt);
  ASSERT_NE(frame, win::kNoWindow);
  ASSERT_TRUE(win::post_message(frame, win::WM_COMMAND, 32881, 0).ok());
  ASSERT_TRUE(Step(
      "7 registered", [&] { return Requests(std::string(kEngine) + "/SynFileInfo").size() >= 2; },
      "SynFileInfo for both drawings"));
  ASSERT_TRUE(Step(
      "7 dialogs closed",
      [&] { return fs::exists(keep_ / "sync-2.png") && Callbacks() > callbacks_before; },
      "both sync dialogs closed, ClientUI_ImportFile_Callback ran"));
  std::vector<std::string> asked;
  for (const RecordedRequest& status : Requests(std::string(kEngine) + "/GetFileStatus"))
    asked.push_back(QueryValue(status.query, "DirId") + " " + QueryValue(status.query, "FileName"));
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked, (std::vector<std::string>{"11 平面图.dwg", "12 剖面图.dwg"}));
  for (const RecordedRequest& registered : Requests(std::string(kEngine) + "/SynFileInfo")) {
    Json::Value body;
    std::string text = registered.body;
    while (!text.empty() && (text.back() == '\0' || text.back() == '\n'))
      text.pop_back();
    ASSERT_TRUE(ParseJsonText(text, body)) << text;
    EXPECT_EQ(GetJsonString(body, "DwgXrefInfo"), "[]") << text;
  }
  const std::optional<fs::path> uploaded_section =
      FileHolding(objects_->root() / kObjectBucket, drawn[0].saved);
  const std::optional<fs::path> uploaded_plan = FileHolding(ftp_root, drawn[1].saved);
  ASSERT_TRUE(uploaded_section.has_value()) << "the saved 剖面图.dwg is not in the object store";
  ASSERT_TRUE(uploaded_plan.has_value()) << "the saved 平面图.dwg is not on the FTP server";
  Say("7 uploaded " + uploaded_plan->lexically_relative(ftp_root).string() + " and " +
      uploaded_section->lexically_relative(objects_->root()).string());

  // 8. CLOSE: the notice, the entry gone; then the end of the session.
  fs::remove(handoff / "TmpDwgBackData.ini");
  Type("CLOSE\n");
  // The plug-in wrote the file before the command ended; the client takes it on its notice.
  std::string back_read;
  if (fs::exists(handoff / "TmpDwgBackData.ini"))
    back_read = IniAsPython(handoff / "TmpDwgBackData.ini");
  ASSERT_TRUE(Step(
      "8 closed", [&] { return !fs::exists(handoff / "TmpDwgBackData.ini"); },
      "TmpDwgBackData.ini taken by the client"));
  if (!back_read.empty())
    EXPECT_EQ(back_read, "CmdData|ClosedDwgFile|" + plan_copy->string() + "\n");
  else
    Say("8 TmpDwgBackData.ini was gone before it could be read");
  Type("QUIT\n");
  ASSERT_TRUE(Step(
      "8 cadhost ended", [&] { return testkit::ProcessesNaming({plan_copy->string()}).empty(); },
      "QUIT"));
  ASSERT_TRUE(::kill(client_->pid(), SIGTERM) == 0);
  const int exit_code = client_->Wait(kEndTimeoutMs);
  EXPECT_EQ(exit_code, 0);
  client_.reset();
  Say("8 client ended with " + std::to_string(exit_code));
  EXPECT_FALSE(ApplicationsKeyPresent());
  // The servers go last, each ended by its id; then nothing of the run may be left.
  ftp_.reset();
  objects_.reset();
  server_.reset();
  EXPECT_TRUE(testkit::WaitFor([&] { return RunProcesses().empty(); }, kEndTimeoutMs))
      << RunProcesses().size() << " processes of the run left";
  const std::string transcript = ReadBytes(keep_ / "nimbrel.transcript");
  EXPECT_EQ(transcript.find("|unexpected"), std::string::npos) << transcript;
  Say("kept in " + keep_.string());
}

}  // namespace
