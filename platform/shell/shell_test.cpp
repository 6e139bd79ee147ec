#include "platform/shell/shell.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/fs/test_folder.h"
#include "testkit/no_opener.h"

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

// The text of `path` once a detached program has written it; "" when it never does.
std::string ReadWhenWritten(const std::filesystem::path& path) {
  std::string text;
  for (int i = 0; i < 500 && text.empty(); ++i) {
    std::ifstream in(path);
    std::getline(in, text);
    if (text.empty())
      ::usleep(10'000);
  }
  return text;
}

TEST(ShellExecuteTest, AProgramGetsTheEnvironmentItIsGiven) {
  platform::fs::TestFolder folder;
  std::filesystem::path out = folder / "out.txt";
  std::filesystem::path script = folder / "tool.sh";
  std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$ATELION_SHELL_TEST\" > \"$1\"\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  ASSERT_TRUE(shell::shell_execute({"open", script.native(), out.native(), "", 1},
                                   {"ATELION_SHELL_TEST=given"})
                  .ok());
  EXPECT_EQ(ReadWhenWritten(out), "given");
  EXPECT_EQ(std::getenv("ATELION_SHELL_TEST"), nullptr) << "this process's environment changed";
}

// A document goes to the real xdg-open, on a machine without a desktop: what it finds to
// open the document with decides whether the open succeeds.
TEST(ShellExecuteTest, ADocumentOpensOnlyWhenXdgOpenFindsAProgramForIt) {
  platform::fs::TestFolder folder;
  const std::string drawing = (folder / "平面图.dwg").native();
  std::ofstream(drawing) << "0\nEOF\n";
  const std::filesystem::path opened = folder / "opened.txt";
  const std::filesystem::path viewer = folder / "viewer.sh";
  std::ofstream(viewer) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << opened.native() << "'\n";
  std::filesystem::permissions(viewer, std::filesystem::perms::owner_all);
  const std::vector<std::string> nothing = testkit::NoOpenerEnvironment(folder.path().native());

  // Nothing to open it with: the failure is the shell's, with xdg-open's reason.
  auto refused = shell::shell_execute({"open", drawing, "", "", 1}, nothing);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().code, shell::kErrorNoAssociation);
  EXPECT_EQ(refused.error().message, shell::kNoAssociationText);

  // The one program it knows of takes the document.
  std::vector<std::string> one = nothing;
  std::replace(one.begin(), one.end(), std::string("BROWSER=false"), "BROWSER=" + viewer.native());
  auto taken = shell::shell_execute({"open", drawing, "", "", 1}, one);
  ASSERT_TRUE(taken.ok()) << taken.error().message;
  EXPECT_EQ(ReadWhenWritten(opened), drawing);
}

TEST(ShellTest, DangerousTypesAndParameters) {
  for (const char* path : {"a.exe", "B.BAT", "x/y.js", "run.Vbs", "setup.msi", "s.ps1"})
    EXPECT_TRUE(shell::is_dangerous_type(path)) << path;
  for (const char* path : {"a.dwg", "b.pdf", "c.png", "README", "exe", "a.exe.txt"})
    EXPECT_FALSE(shell::is_dangerous_type(path)) << path;
  EXPECT_EQ(shell::split_parameters(" -a  \"b c\" \"\" d"),
            (std::vector<std::string>{"-a", "b c", "", "d"}));
}

TEST(ShellTest, ParametersSplitAsAWindowsProgramReadsItsCommandLine) {
  struct Case {
    const char* line;
    std::vector<std::string> parts;
  } cases[] = {
      {R"("a\"b" c)", {"a\"b", "c"}},
      {R"(a\\"b c" d)", {"a\\b c", "d"}},
      {R"(a\\\"b)", {"a\\\"b"}},
      {R"(C:\dir\x.dwg "D:\y z\")", {"C:\\dir\\x.dwg", "D:\\y z\""}},
      // A page's name that held quotes, quoted as the system did: four arguments.
      {R"("/w/a" "--script" "x.scr" ".dwg")", {"/w/a", "--script", "x.scr", ".dwg"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shell::split_parameters(c.line), c.parts) << c.line;
}

// Every text of up to five characters from the ones that matter to the quoting comes
// back whole and alone.
TEST(ShellTest, AQuotedParameterComesBackAsExactlyItself) {
  const std::string alphabet = "a \"\\\t";
  std::vector<std::string> texts = {""};
  for (size_t length = 0, from = 0; length < 5; ++length) {
    const size_t to = texts.size();
    for (size_t i = from; i < to; ++i)
      for (char c : alphabet)
        texts.push_back(texts[i] + c);
    from = to;
  }
  for (const std::string& text : texts) {
    const std::string quoted = shell::quote_parameter(text);
    ASSERT_EQ(shell::split_parameters(quoted), std::vector<std::string>{text}) << quoted;
    ASSERT_EQ(shell::split_parameters(quoted + " " + quoted),
              (std::vector<std::string>{text, text}))
        << quoted;
  }
  EXPECT_EQ(shell::quote_parameter("/w/项目 库/平面图.dwg"), "\"/w/项目 库/平面图.dwg\"");
}

}  // namespace
