// What the tests of the road share: the peers on loopback (the test platform serving the
// road page, an FTP server, the object store) with the two drawings they serve, the page's
// arguments, the user's settings, the client started as its own process with a person's
// rules, and the readers of what each side left. With ROAD_KEEP=FOLDER each step is printed
// and what it left is kept there. Test-only code.
#pragma once

#include <gtest/gtest.h>
#include <json/json.h>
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
#include "testkit/file_bytes.h"
#include "testkit/process_list.h"
#include "testpeers/objstore/objstore_server.h"
#include "testpeers/platform/platform_server.h"

namespace road_testing {

namespace fs = std::filesystem;
namespace cad = platform::cad;
namespace win = platform::win;
using testpeers::test_platform::query_value;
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

inline std::string Base64(const std::string& text) {
  return platform::text::base64_encode(text);
}

inline std::string JsonText(const Json::Value& value) {
  std::string text;
  WriteJsonText(value, text);
  return text;
}

inline std::string Checks(const std::string& arguments) {
  const cad::testing::CommandRun run = cad::testing::run_command(
      cad::testing::python() + "'" ATELION_SOURCE_DIR "/tests/road/road_checks.py' " + arguments);
  return run.exit_code == 0 ? run.output
                            : "<failed " + std::to_string(run.exit_code) + ">\n" + run.output;
}

inline std::string Quote(const fs::path& path) {
  return "'" + path.string() + "'";
}

inline std::int64_t ModifiedEpoch(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<std::int64_t>(info.st_mtime) : -1;
}

// The first file below `folder` whose bytes are `bytes` (and whose name is `name`, when
// given).
inline std::optional<fs::path> FileHolding(const fs::path& folder, const std::string& bytes,
                                           const std::string& name = "") {
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(folder, ec))
    if (entry.is_regular_file() && (name.empty() || entry.path().filename() == name) &&
        entry.file_size() == bytes.size() && testkit::ReadFileBytes(entry.path()) == bytes)
      return entry.path();
  return std::nullopt;
}

// The desktop alerts up now (the client's change reminders among them).
inline std::vector<win::Hwnd> Alerts() {
  std::vector<win::Hwnd> alerts;
  for (win::Hwnd hwnd : win::enum_windows())
    if (auto info = win::get_window_info(hwnd);
        info && info->class_name == platform::ui::kDesktopAlertClass)
      alerts.push_back(hwnd);
  return alerts;
}

class RoadFixture : public cad::testing::HostFixture {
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
    seen += "the client's transcript:\n" + testkit::ReadFileBytes(rules_.string() + ".transcript");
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
      if (query_value(request.query, "step") == step)
        return query_value(request.query, "value");
    return std::nullopt;
  }
  int Callbacks() { return Answers("callback"); }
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
    // What is still running then is killed just below.
    (void)testkit::WaitFor([&] { return RunProcesses().empty(); }, kEndTimeoutMs);
    for (pid_t pid : RunProcesses())
      ::kill(pid, SIGKILL);
  }

  // The test platform serving the road page, an FTP server (pure-ftpd as root, else
  // pyftpdlib; pyftpdlib with `ftp_faults`, the options of its test server, when there are
  // any) and the object store, with the two drawings they serve: the plan on FTP in a
  // Chinese folder, the section in the object store.
  void StartPeers(const std::vector<std::string>& ftp_faults = {}) {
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

    ftp_root_ = desktop_.folder() / "ftp-root";
    const fs::path ftp_work = desktop_.folder() / "ftp-work";
    fs::create_directories(ftp_root_);
    fs::create_directories(ftp_work);
    std::string why;
    const bool as_root = ::geteuid() == 0;
    if (as_root && ftp_faults.empty())
      ftp_ = nsFTP::testing::StartPureFtpd(ftp_root_, ftp_work, why);
    if (!ftp_ && !ftp_faults.empty()) {
      ftp_ = nsFTP::testing::StartPyftpdlib(ftp_root_, ftp_work, ftp_faults);
      ASSERT_TRUE(ftp_) << "pyftpdlib did not start";
    }
    if (!ftp_) {
      // pure-ftpd needs root; on CI it must run.
      ASSERT_FALSE(nsFTP::testing::OnCi()) << "pure-ftpd did not start on CI: " << why;
      ftp_ = nsFTP::testing::StartPyftpdlib(ftp_root_, ftp_work);
      ASSERT_TRUE(ftp_) << "pyftpdlib did not start";
      Say("FTP: pyftpdlib (pure-ftpd needs root" + (why.empty() ? "" : ": " + why) + ")");
    } else {
      Say(std::string(ftp_faults.empty() ? "FTP: pure-ftpd" : "FTP: pyftpdlib with faults") +
          " on port " + std::to_string(ftp_->port));
    }
    objects_.emplace(keys_);
    ASSERT_TRUE(objects_->started()) << objects_->error();
    server_folders_ = {ftp_root_, objects_->root()};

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
    plan_bytes_ = testkit::ReadFileBytes(made_plan);
    section_bytes_ = testkit::ReadFileBytes(made_section);
    served_plan_ = ftp_root_ / "建筑" / "一层" / "平面图.dwg";
    fs::create_directories(served_plan_.parent_path());
    fs::copy_file(made_plan, served_plan_);
    for (const fs::path& p : {served_plan_, served_plan_.parent_path(),
                              served_plan_.parent_path().parent_path(), ftp_root_})
      // Only root gives files away, and only root runs pure-ftpd; pyftpdlib serves ours.
      (void)::chown(p.c_str(), kServedUid, kServedUid);
    served_section_ = objects_->object_path(kObjectBucket, "建筑/二层/剖面图.dwg");
    fs::create_directories(served_section_.parent_path());
    fs::copy_file(made_section, served_section_);
  }
  // The page's arguments, the plan as the server offers it (its version and its last edit
  // time); the page takes them at each load.
  void ServeArgs(int plan_version = 1, const std::string& plan_time = kServerTime) {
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
    store_info["FileUserId"] = Base64(keys_.key_id);
    store_info["FileUserPWD"] = Base64(keys_.secret);
    store_info["Id"] = 6;
    auto file_info = [](const std::string& folder, const std::string& name, int id, int dir,
                        int version, const std::string& time) {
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
      info["LastEditTime"] = time;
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
    args["openFile"].append(
        JsonText(file_info("建筑/一层", "平面图.dwg", 101, 11, plan_version, plan_time)));
    args["openFile"].append(1);
    args["newVer"].append(JsonText(client_param));
    args["newVer"].append(JsonText(ftp_info));
    Json::Value plan_list(Json::arrayValue);
    plan_list.append(file_info("建筑/一层", "平面图.dwg", 101, 11, plan_version, plan_time));
    args["newVer"].append(JsonText(plan_list));
    args["openDwg"].append(JsonText(client_param));
    args["openDwg"].append(JsonText(store_info));
    args["openDwg"].append(JsonText(file_info("建筑/二层", "剖面图.dwg", 102, 12, 2, kServerTime)));
    args["openDwg"].append(JsonText(view));
    args["openDwg"].append(1);
    Reply200("GET", "/__road/args", JsonText(args));
    Reply200("GET", "/__road/answer", "ok");
  }
  // The user's settings: the platform, the work folder, the launcher as the AutoCAD.
  void WriteSettings() {
    const fs::path settings = platform::fs::atelion_folder();
    fs::create_directories(settings);
    user_ini_ = settings / "ClientUser.ini";
    std::ofstream(user_ini_, std::ios::binary)
        << "[Setting]\r\nHomeUrl=" << server_->url("/") << "\r\nWorkPath=" << work_.string()
        << "\r\nCurCADIndex=0\r\nCurCADPath=" << (install_ / "acad.exe").string() << "\r\n";
    Say("1 peers: platform " + server_->url("/") + ", FTP " + std::to_string(ftp_->port) +
        ", object store " + objects_->ip_endpoint() + "; cadhost registered as R19.1");
  }
  // The client as its own process, the person from the rules file `name`.rules (with the
  // rules `more_rules` besides); its transcript and standard error are kept beside it.
  void StartClient(const std::string& name, const std::string& more_rules = "") {
    const fs::path rules = keep_ / (name + ".rules");
    std::ofstream(rules) << "transcript " << (keep_ / (name + ".transcript")).string() << "\n"
                         << "dialog " << kSyncCaption << " => wait 1 同步完成 | picture "
                         << (keep_ / "sync-%n.png").string() << " | click 2\n"
                         << more_rules;
    rules_ = keep_ / name;  // LastSeen reads rules_ + ".transcript"
    socket_ = desktop_.folder() / "cadhost.sock";
    ::setenv("ATELION_BROWSER_CONTAINMENT", "1", 1);
    ::setenv("CADHOST_CONTROL", socket_.c_str(), 1);
    ::setenv("CADHOST_PALETTE_TRACE", trace_.c_str(), 1);
    testkit::ChildOptions child;
    child.end = testkit::ChildEnd::kTerminate;
    child.exit_grace = std::chrono::milliseconds(kEndTimeoutMs);
    child.error_file = keep_ / (name + ".stderr");
    auto started = testkit::ChildProcess::Start(NIMBREL_PATH, {"--user", rules.string()}, child);
    ::unsetenv("CADHOST_PALETTE_TRACE");
    ::unsetenv("CADHOST_CONTROL");
    ::unsetenv("ATELION_BROWSER_CONTAINMENT");
    ASSERT_TRUE(started.ok()) << started.error().message;
    client_.emplace(std::move(started).value());
  }
  // How often the page reported `step`.
  int Answers(const std::string& step) {
    int count = 0;
    for (const RecordedRequest& request : Requests("/__road/answer"))
      count += query_value(request.query, "step") == step ? 1 : 0;
    return count;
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
  testpeers::objstore::ServerOptions keys_;
  fs::path ftp_root_;
  fs::path served_plan_;
  fs::path served_section_;
  std::string plan_bytes_;
  std::string section_bytes_;
  fs::path user_ini_;
};

}  // namespace road_testing
