// The CAD extension's calls and its process message, without a browser.
#include "client/pageext/cad_moudle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "client/app/atelion_app.h"
#include "platform/fs/test_folder.h"
#include "platform/shell/shell.h"
#include "platform/ui/users/scripted_user.h"

namespace pageext {
namespace {

namespace web = platform::web;
using web::Value;

TEST(CadMoudleTest, TheTextDeclaresItsThreeFunctionsAndTheGlobalsStandInBindingOrder) {
  const std::string code = CadExtensionCode();
  // The whole text is compared, spaces included; adjacent literals join into one line without
  // breaks.
  EXPECT_EQ(code,
            "var cadMoudle;if (!cadMoudle)  cadMoudle = {};(function() {"
            "  cadMoudle.openCADFile = function(val1) {    native function openCADFile();    "
            "return openCADFile(val1);  };"
            "  cadMoudle.runCAD = function(val1) {    native function runCAD();    "
            "return runCAD(val1);  };"
            "  cadMoudle.runCADMark = function(val1) {    native function runCADMark();    "
            "return runCADMark(val1);  };"
            "})();");
  // Stands in for the engine's registrar and keeps what the module registers, so the name and the
  // globals can be read back.
  struct Registrar final : web::ExtensionRegistrar {
    void register_extension(web::Extension extension) override { got.push_back(extension); }
    std::vector<web::Extension> got;
  } registrar;
  CAtelionApp app;
  CCADMoudle module(app);
  module.RegisterExtension(registrar);
  ASSERT_EQ(registrar.got.size(), 1u);
  EXPECT_EQ(registrar.got[0].name, "v8/cadMoudle");
  // This order differs from that of the members in the text above, where openCADFile comes first.
  EXPECT_EQ(registrar.got[0].globals,
            (std::vector<std::string>{"runCAD", "runCADMark", "openCADFile"}));
}

TEST(CadMoudleTest, CallsAnswerWithoutABoxAndRunCadOpensASampleDrawing) {
  // The scripted user and the shell recorder are in place before the first call, so boxes and
  // openings are recorded and can be checked at the end.
  platform::ui::ScriptedUser user;
  platform::ui::ScopedUser installed(&user);
  platform::shell::ShellRecorder shell;
  platform::fs::ScratchFolder program("cadext");
  std::filesystem::create_directories(program.path() / "sample");
  for (const char* drawing : {"tmp.dwg", "tztest.dwg"})
    std::ofstream(program.path() / "sample" / drawing) << "0\nEOF\n";
  CAtelionApp app;
  // The sample folder is found from the program's path, so this points the handler at the scratch
  // folder; no program file is created there.
  app.m_exeFilePath = program.path() / "nimbrel";
  const std::string samples = (program.path() / "sample").string();
  CADV8Handler handler(app);
  struct Case {
    const char* name;
    std::vector<Value> arguments;
    bool handled;
    Value answer;
  };
  // Each row is one call: name, arguments, whether it is handled, and the answer. The rows cover
  // both openCADFile answers, missing and surplus arguments, a runCADMark argument that is no
  // text, and a name in the wrong letter case.
  const Case cases[] = {
      {"openCADFile", {Value::string("x")}, true, Value::string("ok")},
      {"openCADFile", {Value::integer(5)}, true, Value::string("true")},
      {"openCADFile", {}, false, Value()},
      {"runCADMark", {Value::string("")}, true, Value::string("ok")},
      {"runCADMark", {Value::integer(5)}, false, Value()},
      {"runCADMark", {Value::string("a"), Value::string("b")}, false, Value()},
      {"runCAD", {}, false, Value()},
      {"runCAD", {Value::string("")}, true, Value::string("ok")},
      {"runCAD", {Value::string("mark")}, true, Value::string("ok")},
      {"runCAD", {Value::integer(5)}, true, Value::string("ok")},
      {"runcad", {Value::string("")}, false, Value()},
  };
  for (const Case& c : cases) {
    // A fresh value for each call, so a refused call must leave it undefined and cannot pass on
    // the answer of the row before.
    Value retval;
    std::string exception;
    EXPECT_EQ(handler.execute(c.name, c.arguments, &retval, &exception, {}), c.handled) << c.name;
    EXPECT_EQ(retval.to_wire(), c.answer.to_wire()) << c.name;
    EXPECT_TRUE(exception.empty());
  }
  // Refused calls show no box either, since the rows with wrong arguments ran as well.
  EXPECT_TRUE(user.message_lines().empty());
  const auto opens = shell.opens();
  // Four rows name runCAD, but the one without arguments is refused before the shell is reached,
  // which leaves three openings in row order: "", "mark" and 5.
  ASSERT_EQ(opens.size(), 3u);
  // The first opening is compared in full, the other two by their file alone.
  EXPECT_EQ(opens[0], (platform::shell::ShellOpen{"open", samples + "/tmp.dwg", "", "", 1}));
  EXPECT_EQ(opens[1].file, samples + "/tztest.dwg");
  EXPECT_EQ(opens[2].file, samples + "/tmp.dwg");  // a number has no text
}

}  // namespace
}  // namespace pageext
