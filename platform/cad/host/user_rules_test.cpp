// The rules file of cadhost --user: what it answers and what its transcript says.
#include "platform/cad/host/user_rules.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/fs/test_folder.h"
#include "platform/ui/users/message_box.h"

namespace cad = platform::cad;
namespace ui = platform::ui;

namespace {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The first rule matches the whole message and the second a part of it. The third holds a
// backslash and an n in the file, yet matches a real line break; the transcript writes it escaped
// again, so each box stays on one line.
TEST(RulesUserTest, BoxesAreAnsweredByTextAndWrittenToTheTranscript) {
  platform::fs::ScratchFolder folder("rules");
  const auto rules = folder.path() / "user.rules";
  std::ofstream(rules) << "# the person\n"
                          "box 保存修改吗？ => IDNO\n"
                          "box-containing 失败 => IDRETRY\n"
                          "box two\\nlines => IDOK\n";
  auto user = cad::RulesUser::load(rules);
  ASSERT_TRUE(user.ok()) << user.error().message;
  // Declared after `user`, so it is destroyed first and never outlives the object it points to.
  ui::ScopedUser scoped(user.value().get());
  EXPECT_EQ(ui::message_box(ui::kNoWindow, "保存修改吗？", "A", ui::MB_YESNOCANCEL), ui::IDNO);
  EXPECT_EQ(ui::message_box(ui::kNoWindow, "写入失败", "A", ui::MB_RETRYCANCEL), ui::IDRETRY);
  EXPECT_EQ(ui::message_box(ui::kNoWindow, "two\nlines", "A", ui::MB_OK), ui::IDOK);
  // No rule fits this text: the box still gets an answer, IDOK, and its transcript line ends in
  // "unexpected".
  EXPECT_EQ(ui::message_box(ui::kNoWindow, "nobody said", "A", ui::MB_OKCANCEL), ui::IDOK);
  // Read while the user is still alive, so each line must have reached the file by the time its
  // box returns.
  EXPECT_EQ(ReadFile(rules.string() + ".transcript"),
            "message|A|保存修改吗？|IDNO\n"
            "message|A|写入失败|IDRETRY\n"
            "message|A|two\\nlines|IDOK\n"
            "message|A|nobody said|IDOK|unexpected\n");
}

TEST(RulesUserTest, ALineThatIsNoRuleIsRefusedWithItsNumber) {
  platform::fs::ScratchFolder folder("rules");
  const auto rules = folder.path() / "user.rules";
  struct Case {
    const char* line;
  } cases[] = {{"box no arrow"}, {"box x => MAYBE"}, {"dialog #5 => press 1"}, {"shout x => 1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::ofstream(rules) << "transcript " << (folder.path() / "t").string() << "\n"
                         << c.line << "\n";
    auto user = cad::RulesUser::load(rules);
    ASSERT_FALSE(user.ok());
    EXPECT_NE(user.error().message.find(":2: no rule"), std::string::npos) << user.error().message;
  }
  EXPECT_FALSE(cad::RulesUser::load(folder.path() / "missing").ok());
}

}  // namespace
