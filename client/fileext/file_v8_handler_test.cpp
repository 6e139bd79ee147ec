// The extension's text and its dispatch: every name with a wrong count shows the argument
// box verbatim and runs nothing; with the right count each reaches its own handler, told
// by the error name of that handler's box; the answers the page gets.
#include "client/fileext/file_v8_handler.h"

#include <gtest/gtest.h>

#include "client/app/atelion_app.h"
#include "client/exchange/document_opening.h"
#include "client/fileext/file_functions.h"
#include "client/fileext/file_moudle.h"
#include "platform/ui/users/message_box.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/win/test_desktop.h"

namespace fileext {
namespace {

namespace ui = platform::ui;
namespace web = platform::web;

// Equal texts, since most tests care only about how many arguments arrive. The default "x" serves
// the wrong-count calls; tests that want a handler to refuse its arguments pass "" instead.
std::vector<web::Value> Texts(size_t count, const std::string& text = "x") {
  return std::vector<web::Value>(count, web::Value::string(text));
}

// The expected box is spelled out here and not built from kArgumentErrorFormat, so a change to
// that constant or to the brackets in ShowArgumentError makes the tests fail.
std::string ArgumentBox(const std::string& name, const std::vector<web::Value>& arguments) {
  std::string text = "获取[" + name + "]参数错误，参数信息如下:\r";
  for (const web::Value& argument : arguments)
    text += "\r\r【" + argument.as_string() + "】";
  return text;
}

// Calls the handler through execute, as the engine does, with a scripted user answering the boxes.
// TheApp() is shared by the tests, so what they change there has to be put back in TearDown.
class FileHandlerTest : public ::testing::Test {
 public:
  void SetUp() override {
    ui::set_app_caption("Cirranex");
    // A box or question without a scripted answer fails the test, so each test must give its
    // answers before the call that asks.
    m_user.on_unexpected([](const std::string& what) { ADD_FAILURE() << "unexpected: " << what; });
  }
  void TearDown() override {
    TheApp().m_bNeedRefreshList = 1;
    TheApp().UpdateSession([](SessionValues& session) { session.m_strWorkFolder.clear(); });
  }
  // The texts of the message boxes alone, in the order of the transcript; other kinds of entry are
  // left out, so counting the result counts boxes.
  std::vector<std::string> Boxes() const {
    std::vector<std::string> texts;
    for (const auto& box : m_user.transcript())
      if (box.kind == "message")
        texts.push_back(box.text);
    return texts;
  }
  bool Call(const std::string& name, const std::vector<web::Value>& arguments) {
    std::string exception;
    // A fresh value for each call: an answer left from the call before would otherwise pass for
    // this one's.
    m_retval = web::Value();
    const bool handled = m_handler.execute(name, arguments, &m_retval, &exception, {});
    // Bad arguments are reported by a box and a false result, so a script exception is a failure
    // in every test that calls through here.
    EXPECT_TRUE(exception.empty());
    return handled;
  }

  platform::win::testing::TestDesktop m_desktop;
  ui::ScriptedUser m_user;
  // Declared after m_user because it points to it: members are destroyed in reverse order, so the
  // user is uninstalled before it goes away.
  ui::ScopedUser m_installed{&m_user};
  FileV8Handler m_handler{TheApp()};
  web::Value m_retval;
};

TEST(FileFunctionsTest, TheExtensionTextHoldsTheFunctionsInOrderAndTheGlobalsInBindingOrder) {
  const std::string code = FileExtensionCode();
  // rfind from position 0 can match only at the start, so this tests the prefix of the text.
  EXPECT_EQ(code.rfind("var FileClient;if (!FileClient)  FileClient = {};(function() {", 0), 0u);
  EXPECT_TRUE(code.ends_with("})();"));
  EXPECT_NE(code.find("  FileClient.ReferenceDWG = function(ClientParam, ServerInfo, FileInfo, "
                      "RefRelationInfo, IsNotReadonly) {    native function ReferenceDWG();    "
                      "return ReferenceDWG(ClientParam, ServerInfo, FileInfo, RefRelationInfo, "
                      "IsNotReadonly);  };"),
            std::string::npos);
  EXPECT_NE(code.find("FileClient.GetCurrFileSpeal = function() {    native function "
                      "GetCurrFileSpeal();    return GetCurrFileSpeal();  };"),
            std::string::npos);
  // The natives come out in the order of the extension text, which differs from the binding order
  // of the globals. Both orders are pinned by position, then the names are compared as sets.
  std::vector<std::string> natives;
  ASSERT_TRUE(web::convert_extension_code(code, kFileExtensionName, &natives).ok());
  ASSERT_EQ(natives.size(), 37u);
  EXPECT_EQ(natives.front(), "UploadFile");
  EXPECT_EQ(natives.back(), "setIsNeedRereshList");
  const std::vector<std::string> globals = FileGlobalsInBindingOrder();
  ASSERT_EQ(globals.size(), 37u);
  EXPECT_EQ(globals[23], "InsertDWG");
  EXPECT_EQ(globals.back(), "FileRename");
  // Sorted copies, so that only the names count: one that is missing, doubled or spelled
  // differently on either side fails the comparison.
  std::vector<std::string> a = natives, b = globals;
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  EXPECT_EQ(a, b);
}

TEST_F(FileHandlerTest, AWrongCountShowsTheBoxVerbatimAndRunsNoHandler) {
  // The cases come from the table itself, so a function added there is tested here without a new
  // entry. Functions that take any count have no wrong one and are skipped.
  for (const FileFunction& function : FileFunctions()) {
    if (function.rule == CountRule::kAny)
      continue;
    SCOPED_TRACE(function.name);
    // A counted function must require at least one argument: with 0 the subtraction would turn
    // into a huge size_t.
    std::vector<std::vector<web::Value>> wrong = {Texts(function.required - 1)};
    // Too many is wrong only under the exact rule. An exact function that requires 4 is called
    // with 3 and then 5; under another counted rule only the 3 are tried.
    if (function.rule == CountRule::kExactly)
      wrong.push_back(Texts(function.required + 1));
    for (const auto& arguments : wrong) {
      const std::string box = ArgumentBox(function.name, arguments);
      m_user.answer(box, ui::IDOK);
      // Exactly one box may be added. A second one would mean that the handler ran after the
      // dispatch had refused the count.
      const size_t before = Boxes().size();
      EXPECT_FALSE(Call(function.name, arguments));
      ASSERT_EQ(Boxes().size(), before + 1);
      EXPECT_EQ(Boxes().back(), box);
      // PasteFileEx answers "false" even when its count is wrong. The others, FileRename among
      // them, leave the value undefined, which reads as "".
      EXPECT_EQ(m_retval.as_string(), function.name == std::string("PasteFileEx") ? "false" : "");
    }
  }
  EXPECT_EQ(m_user.transcript().front().caption, "Cirranex");
}

// The members pass every parameter on: undefined ones at the end were not given. So
// ReferenceDWG with three reaches its handler and OpenFile with three does not.
TEST_F(FileHandlerTest, UndefinedArgumentsAtTheEndWereNotGiven) {
  std::vector<web::Value> three = Texts(3, "");
  std::vector<web::Value> passed = three;
  passed.push_back(web::Value::undefined());
  passed.push_back(web::Value::undefined());
  m_user.answer(ArgumentBox("OpenFile", three), ui::IDOK);
  EXPECT_FALSE(Call("ReferenceDWG", passed));  // its own box: ClientParam is empty
  // Four values are passed but the last is undefined, so three count, and the dispatch refuses the
  // call before the handler.
  EXPECT_FALSE(Call("OpenFile", {three[0], three[1], three[2], web::Value::undefined()}));
  // Both boxes list three arguments, so the undefined ones are gone before a handler sees them.
  // They also share a name: the handler of ReferenceDWG reports as OpenFile, while a refused count
  // would have named ReferenceDWG.
  EXPECT_EQ(Boxes(), std::vector<std::string>(2, ArgumentBox("OpenFile", three)));
}

// Empty texts in the right number pass the count test and are then refused by the handler, whose
// box carries its own error name. Functions that share a handler share that name: CutFile is
// refused as CopyFile, DownloadFileInFlow as DownSomeFiles.
TEST_F(FileHandlerTest, EachNameReachesItsOwnHandler) {
  struct Case {
    const char* name;
    const char* box;  // the error name of the handler's box, or the question it asks
  } cases[] = {
      {"OpenFile", "OpenFile"},
      {"InsertDWG", "OpenFile"},
      {"ReferenceDWG", "OpenFile"},
      {"OpenDWG", "OpenFile"},
      {"OpenLocalFile", "OpenLocalFile"},
      {"OpenFileForViewInTmpFolder", "OpenFile"},
      {"OpenDWGForViewInTmpFolder", "OpenFile"},
      {"GetFileNewVerOnFile", "GetFileNewVerOnFile"},
      {"GetFileNewVerForDownLoadFont", "GetFileNewVerOnFile"},
      {"GetFileNewVerForDownLoadStyle", "GetFileNewVerOnFile"},
      {"GetXrefFiles", "GetXrefFiles"},
      {"DownloadFile", "DownSomeFiles"},
      {"DownloadFileInFlow", "DownSomeFiles"},
      {"DownloadHttpFileAndOpen", "DownloadHttpFileAndOpen"},
      {"LocationFolder", "LocationFolder"},
      {"DeleteFile", "DeleteFile"},
      {"CopyFile", "CopyFile"},
      {"CutFile", "CopyFile"},
      {"PasteFile", "PasteFile"},
      {"PasteFileEx", "PasteFile"},
      {"SetFileReadOrWrite", "OpenFile"},
      {"FileRename", "FileRename"},
      {"GetLocalFiles", "GetLocalFiles"},
      {"GetLocalFileInfo", "GetLocalFileInfo"},
      {"DrawVerification", "DrawVerification"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FileFunction* function = FindFileFunction(c.name);
    ASSERT_NE(function, nullptr);
    // The count is taken from the table, so a box that appears now comes from the handler and not
    // from the count test.
    const std::vector<web::Value> arguments = Texts(function->required, "");
    const std::string box = ArgumentBox(c.box, arguments);
    m_user.answer(box, ui::IDOK);
    EXPECT_FALSE(Call(c.name, arguments));
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back(), box);
    // These two turn the handler's result into a text for the page. PasteFile runs into the same
    // box as PasteFileEx but gives the page no answer.
    const bool answers =
        std::string(c.name) == "FileRename" || std::string(c.name) == "PasteFileEx";
    EXPECT_EQ(m_retval.as_string(), answers ? "false" : "");
  }
  // BindDownloadFile asks for AutoCAD first; No starts nothing.
  m_user.answer(kStartAutoCadQuestion, ui::IDNO);
  // Declining to start AutoCAD counts as handled, so the call gives true although nothing was
  // downloaded. The empty arguments raise no box before the question.
  EXPECT_TRUE(Call("BindDownloadFile", Texts(3, "")));
  EXPECT_EQ(Boxes().back(), kStartAutoCadQuestion);
  for (const char* name : {"FileCompare", "EditDwgTQ"}) {
    m_user.answer(kStartAutoCadQuestion, ui::IDNO);
    EXPECT_TRUE(Call(name, Texts(static_cast<size_t>(FindFileFunction(name)->required), "")));
    EXPECT_EQ(Boxes().back(), kStartAutoCadQuestion) << name;
  }
  // DwgMarkup makes the user the annotations' author first: without a reader it asks.
  m_user.answer(kPdfReaderPromptText, ui::IDNO);
  // Unlike the AutoCAD question, a No to this one makes the call fail.
  EXPECT_FALSE(Call("DwgMarkup", Texts(4, "")));
  EXPECT_EQ(Boxes().back(), kPdfReaderPromptText);
}

TEST_F(FileHandlerTest, FunctionsWithoutCountsAndTheRefreshFlag) {
  // Without AutoCAD there is no drawing to name; an empty clipboard holds no files.
  EXPECT_TRUE(Call("GetCurrFileSpeal", Texts(2)));
  // An undefined value also reads as "", so the type is tested too: the page gets an empty string
  // when there is no drawing.
  EXPECT_TRUE(m_retval.is_string());
  EXPECT_EQ(m_retval.as_string(), "");
  EXPECT_TRUE(Call("CheckHasCopyFile", Texts(1)));
  EXPECT_EQ(m_retval.as_string(), "false");
  EXPECT_TRUE(Call("setIsNeedRereshList", {web::Value::integer(0)}));
  EXPECT_EQ(TheApp().m_bNeedRefreshList, 0);
  // The setter has no way to answer; its result shows only in the application's flag. The value 0
  // is tried first because TearDown leaves 1, which alone would prove nothing.
  EXPECT_TRUE(m_retval.is_undefined());
  EXPECT_TRUE(Call("setIsNeedRereshList", {web::Value::integer(1)}));
  EXPECT_EQ(TheApp().m_bNeedRefreshList, 1);
  // Unknown names end after the lookup.
  EXPECT_FALSE(Call("openFile", Texts(4)));
  // Names match whole and by exact case. Four arguments are a valid count for OpenFile, so only
  // the name can be the reason for the refusal.
  EXPECT_FALSE(Call("OpenFileX", Texts(4)));
  // An unknown name is refused silently, without the argument box, and none of the calls above
  // showed one either.
  EXPECT_TRUE(Boxes().empty());
}

TEST(FileMoudleTest, TheModuleRegistersTheExtensionAndTakesOnlyTheUploadMessage) {
  CFileMoudle module(TheApp());
  const web::Extension extension = module.MakeExtension();
  EXPECT_EQ(extension.name, "v8/FileClient");
  // The module must publish the globals in the binding order, not in that of the extension text.
  EXPECT_EQ(extension.globals, FileGlobalsInBindingOrder());
  EXPECT_NE(extension.handler, nullptr);
  struct Case {
    const char* name;
    size_t arguments;
    bool taken;
  } cases[] = {{"UploadFile", 4, true},
               {"UploadFile", 3, false},
               {"UploadFile", 5, false},
               {"uploadfile", 4, false},
               {"openCADFile", 4, false}};
  // Only the exact name with exactly four arguments is taken; one more, one fewer or another case
  // leaves the message to others.
  for (const Case& c : cases) {
    web::ProcessMessage message{c.name, Texts(c.arguments)};
    EXPECT_EQ(IsUploadFileMessage(message), c.taken) << c.name << " " << c.arguments;
  }
}

}  // namespace
}  // namespace fileext
