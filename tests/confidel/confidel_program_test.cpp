// The real installer over a machine root whose Revit add-ins folder holds three version
// folders, a plain file and another add-in's manifest; run without a terminal, as a setup
// program runs it, and at one, as a person does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "installer/confidel_app.h"
#include "platform/fs/folders.h"
#include "platform/win/test_desktop.h"
#include "testkit/child_process.h"
#include "testkit/file_bytes.h"
#include "testkit/terminal_child.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

constexpr int kRunTimeoutMs = 30000;
constexpr std::chrono::milliseconds kScreenTimeout{30000};

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Runs `program` with the arguments, without a terminal, and waits for it; its exit code
// (-1 when it had not ended in time). Its standard error goes to `errors` when given.
int RunProgram(const std::string& program, const std::vector<std::string>& arguments,
               const fs::path& errors = {}) {
  testkit::ChildOptions options;
  options.input = testkit::ChildInput::kNull;
  options.error_file = errors;
  auto child = testkit::ChildProcess::Start(program, arguments, options);
  if (!child.ok()) {
    ADD_FAILURE() << child.error().message;
    return -1;
  }
  return child.value().Wait(kRunTimeoutMs);
}

// Every file below the add-ins root with its bytes.
std::map<std::string, std::string> Snapshot() {
  std::map<std::string, std::string> files;
  const fs::path root = GetRevitAddinsRoot();
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), root).string()] = testkit::ReadFileBytes(entry.path());
  }
  return files;
}

// True when Python's strict XML reader takes every file.
bool ParsesAsXml(const std::vector<fs::path>& files) {
  auto python = testkit::FindSystemProgram("python3");
  if (!python.ok()) {
    ADD_FAILURE() << python.error().message;
    return false;
  }
  std::vector<std::string> arguments = {
      "-c", "import sys, xml.etree.ElementTree as E\nfor p in sys.argv[1:]: E.parse(p)"};
  for (const fs::path& file : files)
    arguments.push_back(file.string());
  return RunProgram(python.value(), arguments) == 0;
}

class ConfidelProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = GetRevitAddinsRoot();
    for (const char* version : {"2014", "2015", "2016"})
      fs::create_directories(root_ / version);
    WriteFile(root_ / "readme.txt", "not a version folder");
    WriteFile(root_ / "2015" / "Other.addin", "<RevitAddIns/>");
  }

  std::string ExpectedManifest(const fs::path& programFolder) const {
    return RevitAddinManifest((programFolder / kAddinLibraryName).string());
  }

  // What the program said on standard error in one run.
  std::string RunSaying(const std::vector<std::string>& arguments, int* exit_code) {
    const fs::path errors = desktop_.folder() / "errors.txt";
    fs::remove(errors);
    *exit_code = RunProgram(CONFIDEL, arguments, errors);
    return testkit::ReadFileBytes(errors);
  }

  platform::win::testing::TestDesktop desktop_;
  fs::path root_;
};

TEST_F(ConfidelProgramTest, OnlyTheExactCommandLinesInstallOrRemove) {
  const auto before = Snapshot();
  // Anything but the two exact texts shows the settings dialog and writes nothing; with
  // nobody at a terminal to close it, it takes its default button and the program ends.
  const std::vector<std::string> cases[] = {{"/INSTALL"}, {"/install "}, {}, {"/install", "x"}};
  for (const std::vector<std::string>& arguments : cases) {
    SCOPED_TRACE(arguments.empty() ? "(none)" : arguments.front());
    EXPECT_EQ(RunProgram(CONFIDEL, arguments), 0);
    EXPECT_EQ(Snapshot(), before);
  }

  const std::string manifest = ExpectedManifest(fs::path(CONFIDEL).parent_path());
  EXPECT_EQ(RunProgram(CONFIDEL, {"/install"}), 0);
  auto installed = before;
  for (const char* version : {"2014", "2015", "2016"})
    installed[std::string(version) + "/" + kAddinManifestName] = manifest;
  EXPECT_EQ(Snapshot(), installed);

  EXPECT_EQ(RunProgram(CONFIDEL, {"/install"}), 0);  // again: the same bytes, one copy
  EXPECT_EQ(Snapshot(), installed);
  EXPECT_TRUE(ParsesAsXml({root_ / "2014" / kAddinManifestName}));

  EXPECT_EQ(RunProgram(CONFIDEL, {"/uninstall"}), 0);
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(RunProgram(CONFIDEL, {"/uninstall"}), 0);  // folders without one are passed over
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(ConfidelProgramTest, AFolderThatCannotTakeTheManifestDoesNotStopTheWalk) {
  fs::create_directories(root_ / "2015" / kAddinManifestName);  // a folder in its place
  EXPECT_EQ(RunProgram(CONFIDEL, {"/install"}), 0);
  const std::string manifest = ExpectedManifest(fs::path(CONFIDEL).parent_path());
  EXPECT_EQ(testkit::ReadFileBytes(root_ / "2014" / kAddinManifestName), manifest);
  EXPECT_EQ(testkit::ReadFileBytes(root_ / "2016" / kAddinManifestName), manifest);
  EXPECT_TRUE(fs::is_directory(root_ / "2015" / kAddinManifestName));

  EXPECT_EQ(RunProgram(CONFIDEL, {"/uninstall"}), 0);  // and the folder of that name stays
  EXPECT_TRUE(fs::is_directory(root_ / "2015" / kAddinManifestName));
  EXPECT_FALSE(fs::exists(root_ / "2014" / kAddinManifestName));
}

TEST_F(ConfidelProgramTest, AProgramFolderWithMarkupCharactersIsEscaped) {
  const fs::path folder = desktop_.folder() / "R&D <tools>";
  fs::create_directories(folder);
  const fs::path program = folder / "confidel";
  fs::copy_file(CONFIDEL, program);
  EXPECT_EQ(RunProgram(program.string(), {"/install"}), 0);
  const std::string written = testkit::ReadFileBytes(root_ / "2016" / kAddinManifestName);
  EXPECT_EQ(written, ExpectedManifest(folder));
  EXPECT_NE(written.find("R&amp;D &lt;tools&gt;"), std::string::npos);
  EXPECT_TRUE(ParsesAsXml({root_ / "2014" / kAddinManifestName, root_ / "2015" / kAddinManifestName,
                           root_ / "2016" / kAddinManifestName}));
}

TEST_F(ConfidelProgramTest, AVersionFolderThatIsALinkIsNotFollowed) {
  // Someone else's folder, linked in as a version folder, with a manifest of that name.
  const fs::path elsewhere = desktop_.folder() / "elsewhere";
  fs::create_directories(elsewhere);
  WriteFile(elsewhere / kAddinManifestName, "someone else's");
  fs::create_directory_symlink(elsewhere, root_ / "2017");
  EXPECT_EQ(RunProgram(CONFIDEL, {"/install"}), 0);
  EXPECT_EQ(testkit::ReadFileBytes(elsewhere / kAddinManifestName), "someone else's");
  EXPECT_EQ(testkit::ReadFileBytes(root_ / "2016" / kAddinManifestName),
            ExpectedManifest(fs::path(CONFIDEL).parent_path()));
  EXPECT_EQ(RunProgram(CONFIDEL, {"/uninstall"}), 0);
  EXPECT_EQ(testkit::ReadFileBytes(elsewhere / kAddinManifestName), "someone else's");
  EXPECT_FALSE(fs::exists(root_ / "2016" / kAddinManifestName));
}

// A setup program that starts it with nothing to install learns why from standard error;
// the exit code stays 0.
TEST_F(ConfidelProgramTest, AWalkWithoutAVersionFolderSaysWhereItLooked) {
  const std::string said = "confidel: no Revit version folder found in " + root_.string() + "\n";
  for (const char* version : {"2014", "2015", "2016"})
    fs::remove_all(root_ / version);
  for (const char* command : {"/install", "/uninstall"}) {
    SCOPED_TRACE(command);
    int exit_code = -1;
    EXPECT_THAT(RunSaying({command}, &exit_code), HasSubstr(said));
    EXPECT_EQ(exit_code, 0);
  }
  EXPECT_EQ(testkit::ReadFileBytes(root_ / "readme.txt"), "not a version folder");

  fs::remove_all(root_);
  int exit_code = -1;
  EXPECT_THAT(RunSaying({"/install"}, &exit_code), HasSubstr(said));
  EXPECT_EQ(exit_code, 0);
  EXPECT_FALSE(fs::exists(root_));
}

// An add-ins folder, or a folder on the way to it, that is a link may lead to folders that
// are not Revit's: nothing is written or deleted through it, and standard error says so.
TEST_F(ConfidelProgramTest, ALinkedAddinsFolderIsNotFollowed) {
  const fs::path revit = root_.parent_path();
  for (const fs::path& linked : {root_, revit}) {
    SCOPED_TRACE(linked.string());
    // Someone else's folders, with a version folder that holds a manifest of that name.
    const fs::path elsewhere = desktop_.folder() / "elsewhere";
    const fs::path version = elsewhere / root_.lexically_relative(linked) / "2014";
    fs::create_directories(version);
    WriteFile(version / kAddinManifestName, "someone else's");
    fs::remove_all(revit);
    fs::create_directories(linked.parent_path());
    fs::create_directory_symlink(elsewhere, linked);
    for (const char* command : {"/install", "/uninstall"}) {
      SCOPED_TRACE(command);
      int exit_code = -1;
      EXPECT_THAT(RunSaying({command}, &exit_code),
                  HasSubstr("confidel: " + linked.string() +
                            " is a link; nothing is written or deleted through it\n"));
      EXPECT_EQ(exit_code, 0);
      EXPECT_EQ(testkit::ReadFileBytes(version / kAddinManifestName), "someone else's");
      EXPECT_EQ(fs::directory_iterator(version.parent_path())->path(), version);
    }
    fs::remove(linked);
    fs::remove_all(elsewhere);
  }
}

// With nobody to answer the settings dialog, it takes 确定 at once and says so.
TEST_F(ConfidelProgramTest, WithoutATerminalTheDialogTakesItsDefaultButtonAndSaysSo) {
  int exit_code = -1;
  EXPECT_THAT(RunSaying({}, &exit_code),
              HasSubstr("[软件设置] dialog, nobody to answer it => IDOK\n"));
  EXPECT_EQ(exit_code, 0);
}

// At a terminal the dialog is asked there: its caption and buttons are shown, and Enter,
// cancel or the end of input closes it; nothing is installed.
TEST_F(ConfidelProgramTest, AtATerminalTheSettingsDialogIsAskedThere) {
  const auto before = Snapshot();
  for (const char* typed : {"\n", "cancel\n", "\x04"}) {
    SCOPED_TRACE(typed);
    auto started = testkit::TerminalChild::Start(CONFIDEL, {});
    ASSERT_TRUE(started.ok()) << started.error().message;
    testkit::TerminalChild confidel = std::move(started).value();
    const std::string shown = confidel.ReadUntil("[软件设置] (Enter: 确定) > ", kScreenTimeout);
    for (const char* line : {"[软件设置] dialog", "  1 button 确定 (default)", "  2 button 取消"})
      EXPECT_NE(shown.find(line), std::string::npos) << line << "\n" << shown;
    ASSERT_TRUE(confidel.Type(typed).ok());
    EXPECT_EQ(confidel.Wait(kScreenTimeout), 0);
    EXPECT_EQ(Snapshot(), before);
  }
}

}  // namespace
