// The real installer over a machine root whose Revit add-ins folder holds three version
// folders, a plain file and another add-in's manifest.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "installer/confidel_app.h"
#include "platform/fs/folders.h"
#include "platform/win/test_desktop.h"
#include "testkit/child_process.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRunTimeoutMs = 30000;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Runs `program` with the arguments, without a terminal, and waits for it; its exit code
// (-1 when it had not ended in time).
int RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
  testkit::ChildOptions options;
  options.input = testkit::ChildInput::kNull;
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
      files[fs::relative(entry.path(), root).string()] = ReadFile(entry.path());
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
  EXPECT_EQ(ReadFile(root_ / "2014" / kAddinManifestName), manifest);
  EXPECT_EQ(ReadFile(root_ / "2016" / kAddinManifestName), manifest);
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
  const std::string written = ReadFile(root_ / "2016" / kAddinManifestName);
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
  EXPECT_EQ(ReadFile(elsewhere / kAddinManifestName), "someone else's");
  EXPECT_EQ(ReadFile(root_ / "2016" / kAddinManifestName),
            ExpectedManifest(fs::path(CONFIDEL).parent_path()));
  EXPECT_EQ(RunProgram(CONFIDEL, {"/uninstall"}), 0);
  EXPECT_EQ(ReadFile(elsewhere / kAddinManifestName), "someone else's");
  EXPECT_FALSE(fs::exists(root_ / "2016" / kAddinManifestName));
}

TEST_F(ConfidelProgramTest, AMissingAddinsRootDoesNothing) {
  fs::remove_all(root_);
  EXPECT_EQ(RunProgram(CONFIDEL, {"/install"}), 0);
  EXPECT_FALSE(fs::exists(root_));
}

}  // namespace
