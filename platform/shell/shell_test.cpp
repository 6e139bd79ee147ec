#include "platform/shell/shell.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/fs/test_folder.h"

namespace {

namespace shell = platform::shell;

TEST(ShellExecuteTest, RecordedOpensAndMissingFiles) {
  platform::fs::TestFolder folder;
  std::string program = (folder / "Nimbrel.exe").native();
  std::ofstream(program) << "x";
  shell::ShellRecorder recorder;
  shell::ShellOpen restart{"open", program, "-clear", "", shell::kShowNormal};
  ASSERT_TRUE(shell::shell_execute(restart).ok());
  shell::ShellOpen page{"open", "https://h/p?a=1", "", "", shell::kShowNormal};
  ASSERT_TRUE(shell::shell_execute(page).ok());
  auto missing = shell::shell_execute({"open", (folder / "none.pdf").native(), "", "", 1});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().code, shell::kErrorFileNotFound);
  // A drive letter is no scheme: the path is looked for and is missing.
  EXPECT_FALSE(shell::shell_execute({"open", "C:\\none.txt", "", "", 1}).ok());
  EXPECT_EQ(recorder.opens(), (std::vector<shell::ShellOpen>{restart, page}));
}

TEST(ShellExecuteTest, StartsAProgramWithItsParameters) {
  platform::fs::TestFolder folder;
  std::filesystem::path out = folder / "out.txt";
  std::filesystem::path script = folder / "tool.sh";
  std::ofstream(script) << "#!/bin/sh\nprintf '%s|' \"$@\" > \"$1\"\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  ASSERT_TRUE(
      shell::shell_execute({"open", script.native(), out.native() + " \"a b\" c", "", 1}).ok());
  std::string text;
  for (int i = 0; i < 200 && text.empty(); ++i) {  // the program runs detached
    std::ifstream in(out);
    std::getline(in, text);
    if (text.empty())
      ::usleep(10'000);
  }
  EXPECT_EQ(text, out.native() + "|a b|c|");
}

TEST(ShellTest, DangerousTypesAndParameters) {
  for (const char* path : {"a.exe", "B.BAT", "x/y.js", "run.Vbs", "setup.msi", "s.ps1"})
    EXPECT_TRUE(shell::is_dangerous_type(path)) << path;
  for (const char* path : {"a.dwg", "b.pdf", "c.png", "README", "exe", "a.exe.txt"})
    EXPECT_FALSE(shell::is_dangerous_type(path)) << path;
  EXPECT_EQ(shell::split_parameters(" -a  \"b c\" \"\" d"),
            (std::vector<std::string>{"-a", "b c", "", "d"}));
}

}  // namespace
