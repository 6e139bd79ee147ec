// The road of one request across real processes: the client `nimbrel` with Chromium on the
// test platform's road page, a drawing from FTP and one from the object store opened in
// `cadhost` with the plug-in, a line drawn and saved in each, the pending uploads through
// the sync dialog, the close and the end of the session. Every boundary is read back as the
// other side would read it: INI files by Python's configparser, drawings by ezdxf, the
// command record from the host's palette trace, requests from the platform's record, keys
// from the registry. With ROAD_KEEP=FOLDER (scripts/demo) each step is printed and what it
// left is kept there.
#include "testkit/file_bytes.h"
#include "tests/road/road_fixture.h"

namespace {

using namespace road_testing;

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

class RoadTest : public RoadFixture {};

TEST_F(RoadTest, OneRequestFromThePageToTheDrawingAndBackToTheServers) {
  // 1. The peers on loopback; the host registered (the fixture) with its launcher.
  ASSERT_NO_FATAL_FAILURE(StartPeers());
  ASSERT_NO_FATAL_FAILURE(ServeArgs());
  Go("wait");
  WriteSettings();

  // 2. The client as its own process, the person from a rules file.
  ASSERT_NO_FATAL_FAILURE(StartClient("nimbrel"));

  ASSERT_TRUE(Step(
      "2 login", [&] { return Answer("login").has_value(); }, "sysMoudle.loginSys answered"));
  EXPECT_EQ(Answer("login").value_or(""), "ok");
  ASSERT_TRUE(Step(
      "2 plug-in registered", [&] { return ApplicationsKeyPresent(); },
      "Applications\\" + std::string(kAcorelEntry) + " written"));
  const std::string user_ini_read = IniAsPython(user_ini_);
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
      [&] { return (plan_copy = FileHolding(work_, plan_bytes_, "平面图.dwg")).has_value(); },
      "平面图.dwg from FTP"));
  EXPECT_EQ(plan_copy->filename(), "平面图.dwg");
  EXPECT_EQ(Checks("sha256 " + Quote(*plan_copy)), Checks("sha256 " + Quote(served_plan_)));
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
  EXPECT_EQ(query_value(references.front().query, "FileId"), "101") << references.front().query;
  EXPECT_EQ(query_value(references.front().query, "FuncType"), "2") << "the owner's writable copy";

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
      [&] { return (section_copy = FileHolding(work_, section_bytes_, "剖面图.dwg")).has_value(); },
      "剖面图.dwg from the object store"));
  EXPECT_EQ(Checks("sha256 " + Quote(*section_copy)), Checks("sha256 " + Quote(served_section_)));
  EXPECT_EQ(ModifiedEpoch(*section_copy), kServerEpoch);
  std::string record;
  ASSERT_TRUE(Step(
      "5 record to the palette",
      [&] {
        for (const auto& entry : fs::directory_iterator(trace_))
          if (entry.path().filename().string().ends_with("-1.bin") &&
              std::find(traced_before.begin(), traced_before.end(), entry.path()) ==
                  traced_before.end())
            record = testkit::ReadFileBytes(entry.path());
        return !record.empty();
      },
      "command record 1"));
  EXPECT_EQ(record, ExpectedOpenRecord(section_copy->string(), 102, 4, 2, "Layout1,0,0,420,297"));
  ASSERT_TRUE(Step(
      "5 answered", [&] { return Answer("opendwg").has_value(); }, "FileClient.OpenDWG"));
  EXPECT_EQ(Answer("opendwg").value_or(""), "undefined");
  // The palette opens the drawing on its timer, on its layout (paper space). The log says
  // why TILEMODE is typed again and again, so that the run of prompts explains itself.
  Say("5 waiting for the palette: TILEMODE asked, an Enter keeping it, until it reads <0> "
      "(the layout) instead of <1> (model space)");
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
    d.saved = testkit::ReadFileBytes(d.copy);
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
    asked.push_back(query_value(status.query, "DirId") + " " +
                    query_value(status.query, "FileName"));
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
  const std::optional<fs::path> uploaded_plan = FileHolding(ftp_root_, drawn[1].saved);
  ASSERT_TRUE(uploaded_section.has_value()) << "the saved 剖面图.dwg is not in the object store";
  ASSERT_TRUE(uploaded_plan.has_value()) << "the saved 平面图.dwg is not on the FTP server";
  Say("7 uploaded " + uploaded_plan->lexically_relative(ftp_root_).string() + " and " +
      uploaded_section->lexically_relative(objects_->root()).string());

  // 8. CLOSE: the notice, the entry gone; then the end of the session.
  fs::remove(handoff / "TmpDwgBackData.ini");
  Type("CLOSE\n");
  // The plug-in wrote the file before the command ended; the client takes it on its notice.
  std::string back_read;
  if (fs::exists(handoff / "TmpDwgBackData.ini"))
    back_read = IniAsPython(handoff / "TmpDwgBackData.ini");
  // The client may take the file before the road has copied it; its content is checked when
  // the road was first.
  const bool kept = !back_read.empty();
  ASSERT_TRUE(Step(
      "8 closed", [&] { return !fs::exists(handoff / "TmpDwgBackData.ini"); },
      kept ? "TmpDwgBackData.ini kept, then taken by the client"
           : "TmpDwgBackData.ini taken by the client before the road could keep a copy"));
  if (kept) {
    EXPECT_EQ(back_read, "CmdData|ClosedDwgFile|" + plan_copy->string() + "\n");
  }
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
  const std::string transcript = testkit::ReadFileBytes(keep_ / "nimbrel.transcript");
  EXPECT_EQ(transcript.find("|unexpected"), std::string::npos) << transcript;
}

}  // namespace
