// The page functions' rules that need no browser: the extension's text, the argument
// box, the placeholders and the control's number reading.
#include "control/download/file_moudle.h"

#include <gtest/gtest.h>

#include "control/download/json_reading.h"
#include "control/module/vistrel_app.h"
#include "platform/ui/users/scripted_user.h"

namespace control {
namespace {

namespace web = platform::web;

TEST(FileMoudleTest, TheExtensionTextDeclaresTheFourFunctions) {
  const std::string code = FileExtensionCode();
  EXPECT_EQ(code.rfind("var FileClient;if (!FileClient)  FileClient = {};(function() {", 0), 0u);
  EXPECT_NE(code.find("FileClient.InsertBlock = function(BlockName, BlockUrl) {    native function "
                      "InsertBlock();    return InsertBlock(BlockName, BlockUrl);  };"),
            std::string::npos);
  for (const char* member : {"FileClient.InsertDWG = function(ClientParam, ServerInfo, FileInfo) {",
                             "FileClient.OpenHttpDwg = function(BlockName, BlockUrl) {",
                             "FileClient.InsertRegulationsStandardAtlas = function(Info) {"})
    EXPECT_NE(code.find(member), std::string::npos) << member;
  // The converter must accept the text and report one native for each row of the function table.
  std::vector<std::string> natives;
  ASSERT_TRUE(web::convert_extension_code(code, kFileExtensionName, &natives).ok());
  EXPECT_EQ(natives.size(), 4u);
}

TEST(FileMoudleTest, AWrongArgumentCountShowsTheArgumentsAndPostsNothing) {
  platform::ui::ScriptedUser user;
  platform::ui::ScopedUser installed(&user);
  // The heading ends in one \r and each argument adds two before its text, hence three before "a".
  // The second call has no arguments, so its text stops after the heading.
  user.answer("InsertBlock参数信息:\r\r\ra", platform::ui::IDOK);
  user.answer("InsertRegulationsStandardAtlas参数信息:\r", platform::ui::IDOK);
  FileV8Handler handler;
  web::Value retval;
  std::string exception;
  // The script's member passes BlockUrl on as undefined: it was not given.
  EXPECT_FALSE(handler.execute("InsertBlock", {web::Value::string("a"), web::Value::undefined()},
                               &retval, &exception, {}));
  EXPECT_FALSE(handler.execute("InsertRegulationsStandardAtlas", {}, &retval, &exception, {}));
  // A refused call leaves both outputs as they were: no value and no exception reach the script.
  EXPECT_TRUE(retval.is_undefined());
  EXPECT_TRUE(exception.empty());
  EXPECT_TRUE(user.unexpected().empty());
  ASSERT_EQ(user.message_lines().size(), 2u);
  // A recorded line starts with the application name and a bar, followed by the box's text.
  EXPECT_EQ(user.message_lines()[0].rfind(std::string(CVistrelApp::kAppName) + "|InsertBlock", 0),
            0u);
}

// Before any control has its frame: a box, nothing downloaded or posted. An atlas entry
// without a value is refused before the frame is looked for.
TEST(FileMoudleTest, WithoutAFrameOrAValueTheCallShowsItsBox) {
  // The calls below depend on there being no frame, so the test stops here if one is already set.
  ASSERT_EQ(theApp().current_frame_window(), platform::win::kNoWindow);
  platform::ui::ScriptedUser user;
  platform::ui::ScopedUser installed(&user);
  user.answer("主窗口丢失！", platform::ui::IDOK);
  // Each placeholder is shown as it came: "null" follows the three \r, and the empty one leaves
  // just the \r.
  for (const char* placeholder : {"", "\"\"", "null"})
    user.answer(std::string("InsertRegulationsStandardAtlas参数信息:\r\r\r") + placeholder,
                platform::ui::IDOK);
  user.answer("OpenFile参数信息:\r\r\r{}\r\r{}\r\r{}", platform::ui::IDOK);
  FileV8Handler handler;
  web::Value retval;
  std::string exception;
  const auto text = [](const char* t) { return web::Value::string(t); };
  // The missing frame ends this call before the dialog is made, so the address is not contacted.
  EXPECT_FALSE(handler.execute("OpenHttpDwg", {text("门"), text("http://127.0.0.1:9/Door.DWG")},
                               &retval, &exception, {}));
  // This entry has a value, so it passes the placeholder check and gets as far as the frame
  // lookup.
  EXPECT_FALSE(handler.execute("InsertRegulationsStandardAtlas", {text("{\"Code\":\"A1\"}")},
                               &retval, &exception, {}));
  for (const char* placeholder : {"", "\"\"", "null"})
    EXPECT_FALSE(handler.execute("InsertRegulationsStandardAtlas", {text(placeholder)}, &retval,
                                 &exception, {}));
  EXPECT_FALSE(
      handler.execute("InsertDWG", {text("{}"), text("{}"), text("{}")}, &retval, &exception, {}));
  EXPECT_TRUE(user.unexpected().empty()) << ::testing::PrintToString(user.message_lines());
  // Six boxes: the missing frame for OpenHttpDwg, the A1 entry and InsertDWG, and one argument box
  // for each of the three placeholders.
  EXPECT_EQ(user.message_lines().size(), 6u) << ::testing::PrintToString(user.message_lines());
}

TEST(FileMoudleTest, PlaceholdersAreTheEmptyValuesOnly) {
  for (const char* text : {"", "\"\"", "null"}) {
    EXPECT_TRUE(IsJsonPlaceholder(text)) << text;
    EXPECT_TRUE(IsJsonPlaceholder(text, true)) << text;
  }
  // An empty object counts as no value just where the caller asks for it, as HandleInsertDWG does
  // for FileInfo.
  EXPECT_FALSE(IsJsonPlaceholder("{}"));
  EXPECT_TRUE(IsJsonPlaceholder("{}", true));
  // Texts that only hold the letters are values, not nulls.
  for (const char* text : {"{\"FileName\":\"nullify.dwg\"}", "{\"Name\":\"Annulla\"}", "nulls"})
    EXPECT_FALSE(IsJsonPlaceholder(text, true)) << text;
}

TEST(GetJsonIntTest, NumbersOnlyAndNeverAThrow) {
  Json::Value value;
  ASSERT_TRUE(ParseJsonText(R"({"Id":12,"Null":null,"Text":"12","Big":9999999999,)"
                            R"("Real":7.9,"True":true,"List":[1]})",
                            value));
  struct Case {
    const char* key;
    int32_t expected;
  };
  // 7.9 is cut toward zero to 7 and true reads as 1. 9999999999 does not fit in 32 bits and gives
  // 0 rather than a wrapped number; the text "12" gives 0 although it holds digits.
  for (const Case& c : {Case{"Id", 12}, Case{"Null", 0}, Case{"Missing", 0}, Case{"Text", 0},
                        Case{"Big", 0}, Case{"Real", 7}, Case{"True", 1}, Case{"List", 0}}) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(GetJsonInt(value, c.key), c.expected);
  }
  // A root that is a text has no members; asking for one must give 0 and not throw.
  EXPECT_EQ(GetJsonInt(Json::Value("text"), "Id"), 0);
}

}  // namespace
}  // namespace control
