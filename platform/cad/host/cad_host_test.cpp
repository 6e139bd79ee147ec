/*
 * These tests drive a CadHost as a person at the command line would: they type text into it and
 * then look for the expected pieces in its transcript. The fixture first writes the plug-in
 * entries and two drawings, because a host is started only after they exist. Each test starts its
 * own host, opens the drawings it needs and usually clears the transcript before the step under
 * test, so that earlier output cannot satisfy a check. Results that the transcript cannot prove
 * are read from the host's variables and documents, from the files on disk or from the windows.
 */
#include "platform/cad/host/cad_host.h"

#include <gtest/gtest.h>

#include "platform/cad/host/host_test_support.h"
#include "platform/win/windows.h"

namespace platform::cad {
namespace {

using testing::in_order;

class CadHostTest : public testing::HostFixture {
 protected:
  void SetUp() override {
    // The base set-up comes first, since the entries and the drawing paths below are built from
    // its install_ and work_.
    HostFixture::SetUp();
    // Each entry stands for a different outcome at start: a plug-in that loads, a managed
    // application that is only reported, a file that does not exist, and one that start() leaves
    // alone. The clash test later loads the OnDemand file by hand.
    add_entries({{"TestPlugin", TEST_PLUGIN, 2, false},
                 {"AcadSolvane", (install_ / "Solvane2014.dll").string(), 14, true},
                 {"Missing", (work_ / "Missing.arx").string(), 2, false},
                 {"OnDemand", CLASH_PLUGIN_FILE, 4, false}});
    a_ = work_ / "a.dxf";
    b_ = work_ / "b.dxf";
    handles_ = testing::make_drawing(a_);
    testing::make_drawing(b_);
  }
  std::unique_ptr<CadHost> start_host() {
    auto host = std::make_unique<CadHost>(HostOptions{});
    host->start();
    return host;
  }

  std::filesystem::path a_, b_;
  // What make_drawing answered for a_. The selection test needs at least three: its window takes
  // the first two and leaves out the third.
  std::vector<std::string> handles_;
};

TEST_F(CadHostTest, RegisteredPluginLoadsAndItsCommandRuns) {
  auto host = start_host();
  const std::string& log = host->transcript();
  EXPECT_NE(log.find("Managed application AcadSolvane"), std::string::npos) << log;
  EXPECT_NE(log.find("Unable to load " + (work_ / "Missing.arx").string() + ": file not found.\n"),
            std::string::npos)
      << log;
  // A missing file is reported without stopping the start, and neither it, the managed application
  // nor the OnDemand entry counts as a loaded module.
  EXPECT_EQ(host->modules().names(), (std::vector<std::string>{"TestPlugin.arx"}));
  EXPECT_EQ(host->install_folder(), install_);

  std::vector<const Command*> group = host->commands().group("TESTGROUP");
  // This has to be an ASSERT, because the indexes below would read past the end of a shorter
  // group.
  ASSERT_EQ(group.size(), 6u);
  EXPECT_EQ(group[0]->global_name, "TestHello");
  EXPECT_EQ(group[2]->flags, kCmdTransparent);
  EXPECT_EQ(group[3]->flags, kCmdUsePickSet);
  EXPECT_NE(host->classes().find("TestReactorClass"), nullptr);

  host->clear_transcript();
  // The name is typed in lower case on purpose: the echo keeps it as typed, while the reactor and
  // the unknown-command message show it in upper case.
  host->type("testhello\nNoSuchThing\n");
  EXPECT_TRUE(in_order(
      host->transcript(),
      {"Command: testhello", "[reactor] will start TESTHELLO", "hello from the plug-in",
       "[reactor] ended TESTHELLO", "Unknown command \"NOSUCHTHING\".  Press F1 for help."}));
}

TEST_F(CadHostTest, QueuedStringRunsInTheOtherDocumentAfterTheCommand) {
  auto host = start_host();
  ASSERT_TRUE(host->documents().open(b_).ok());
  // a_ is opened last so that it is the active drawing when TestSend is typed, which makes b.dxf
  // the other one.
  ASSERT_TRUE(host->documents().open(a_).ok());
  host->clear_transcript();
  host->type("TestSend\n");
  // The sent command may start only after TESTSEND has ended, so the order of these pieces is the
  // point of the check.
  EXPECT_TRUE(in_order(host->transcript(), {"[send] queued", "[reactor] ended TESTSEND",
                                            "[reactor] will start TESTWHERE", "[where] b.dxf",
                                            "[reactor] ended TESTWHERE"}));
  // It was sent without echo: its name is not shown.
  EXPECT_EQ(host->transcript().find("Command: TestWhere"), std::string::npos);
  // It ran there without activating it; typed input goes back to the active one.
  EXPECT_EQ(host->documents().active()->name(), "a.dxf");
  host->clear_transcript();
  host->type("TestWhere\n");
  EXPECT_NE(host->transcript().find("[where] a.dxf"), std::string::npos);
}

TEST_F(CadHostTest, ScriptedAnswersReachTheCommand) {
  auto host = start_host();
  ASSERT_TRUE(host->documents().open(a_).ok());
  host->clear_transcript();
  // A space ends the command name and the point, but the string prompt keeps its spaces and reads
  // "a b c" as one answer. The selection is a window from 0,0 to 40,40, and the empty line ends
  // it.
  host->type("TESTPOINT 3,4\nTESTSTRING a b c\nTESTSELECT\nW\n0,0\n40,40\n\n");
  EXPECT_TRUE(in_order(host->transcript(),
                       {"[point] status 5100", "[point] 3.000000,4.000000", "[string] <a b c>",
                        "[select] status 5100", "[select] " + handles_[0],
                        "[select] " + handles_[1], "[reactor] ended TESTSELECT"}));
  EXPECT_EQ(host->transcript().find("[select] " + handles_[2]), std::string::npos);

  host->clear_transcript();
  // The \x03 is the Ctrl+C character. It ends the open prompt with another status than 5100, and
  // the command is then reported as cancelled, not ended.
  host->type("TESTPOINT\n\x03");
  EXPECT_TRUE(
      in_order(host->transcript(), {"[point] status -5002", "[reactor] cancelled TESTPOINT"}));
}

TEST_F(CadHostTest, TransparentCommandsRunAtPromptsAndThePromptComesBack) {
  auto host = start_host();
  ASSERT_TRUE(host->documents().open(a_).ok());
  host->clear_transcript();
  host->type("TESTPOINT 'zoom W 0,0 40,10 3,4\n");
  EXPECT_TRUE(
      in_order(host->transcript(),
               {"[reactor] will start TESTPOINT", "Pick a point: 'zoom",
                "[reactor] will start ZOOM", "[reactor] ended ZOOM", "Resuming command.",
                "Pick a point: 3,4", "[point] 3.000000,4.000000", "[reactor] ended TESTPOINT"}));
  // The window is 40 wide and only 10 high, so its width decides the view: at 4 to 3, a width of
  // 40 needs a height of 40 * 3 / 4 = 30.
  EXPECT_EQ(host->get_variable("VIEWSIZE"), "30.0");

  // A modal command cannot run there; at a text prompt the quote is text.
  host->clear_transcript();
  // The refusal leaves the point prompt open, so 1,2 still answers it and gives status 5100.
  host->type("TESTPOINT 'TESTHELLO 1,2 TESTSTRING 'ZOOM\n");
  EXPECT_TRUE(in_order(host->transcript(), {"** That command may not be invoked transparently **",
                                            "[point] status 5100", "[string] <'ZOOM>"}));
  EXPECT_EQ(host->transcript().find("hello from the plug-in"), std::string::npos);
}

// A plug-in's string sent without echo shows its prompts but not its answers; each answer
// still ends its prompt's line, so that the prompts do not run together.
TEST_F(CadHostTest, AnswersSentWithoutEchoStillEndTheirPromptsLines) {
  auto host = start_host();
  ASSERT_TRUE(host->documents().open(a_).ok());
  host->clear_transcript();
  host->send_string_to_execute(host->documents().current(), "ZOOM W 0,0 40,10\n", false, false,
                               false);
  // Nothing is typed in this test, so this call is what runs the string that was sent.
  host->run_pending();
  // The three prompts must follow each other directly, each with its own line end and no answer
  // between them.
  EXPECT_NE(host->transcript().find("<real time>: \nSpecify first corner: \n"
                                    "Specify opposite corner: \n"),
            std::string::npos)
      << host->transcript();
  EXPECT_EQ(host->transcript().find("0,0"), std::string::npos) << host->transcript();
  // The answers were hidden but still used: the same window as in the transparent zoom gives the
  // same height.
  EXPECT_EQ(host->get_variable("VIEWSIZE"), "30.0");
}

// With no drawing open, a command that needs one says so and drops the input typed after
// it, which would otherwise run as commands; one that needs none runs.
TEST_F(CadHostTest, ACommandThatNeedsADrawingRefusesAndDropsTheInputAfterIt) {
  auto host = start_host();
  for (const char* command : {"LINE", "ZOOM", "QSAVE", "SAVEAS", "CLOSE", "INSERT", "XREF"}) {
    SCOPED_TRACE(command);
    host->clear_transcript();
    // The points would be looked up as commands if they were not dropped, so the absence of
    // "Unknown command" below shows that they were.
    host->type(std::string(command) + "\n0,0\n5,5\n\n");
    EXPECT_TRUE(in_order(host->transcript(),
                         {std::string(command) + " needs an open drawing, and none is open.",
                          "The input typed after it is not run."}))
        << host->transcript();
    EXPECT_EQ(host->transcript().find("Unknown command"), std::string::npos) << host->transcript();
  }
  host->clear_transcript();
  // REGEN also shows that the dropping ended with the refused input: what is typed later runs
  // again.
  host->type("REGEN\n");
  EXPECT_NE(host->transcript().find("Regenerating model."), std::string::npos);
}

TEST_F(CadHostTest, SaveAndCloseReactorsComeInOrder) {
  auto host = start_host();
  ASSERT_TRUE(host->documents().open(a_).ok());
  host->clear_transcript();
  // QSAVE goes first so that CLOSE finds no unsaved change, as the input holds no answer to a
  // question about one.
  host->type("qsave\nclose\n");
  EXPECT_TRUE(in_order(
      host->transcript(),
      {"[reactor] will start QSAVE", "[reactor] begin save a.dxf", "[reactor] save complete a.dxf",
       "[reactor] ended QSAVE", "[reactor] will start CLOSE",
       "[reactor] to be destroyed a.dxf open=1", "[reactor] ended CLOSE"}));
  EXPECT_EQ(host->documents().count(), 0u);
  // What the reactor changed at begin save is in the file; the old one is the .bak.
  Database saved;
  // The drawing is closed by now, so the file is read back into a database of its own, which
  // proves what reached the disk.
  ASSERT_TRUE(saved.read_dxf_file(a_).ok());
  EXPECT_EQ(saved.header_integer("$USERI1"), 42);
  EXPECT_TRUE(std::filesystem::exists(work_ / "a.bak"));
}

TEST_F(CadHostTest, NewSaveAsAndVariables) {
  auto host = start_host();
  // The empty line takes the default at NEW's prompt. The path is quoted because the file name
  // holds a space, and the quotes must not become part of the name.
  host->type("NEW\n\nSAVEAS\n2004\n\"" + (work_ / "new one.dxf").string() + "\"\n");
  // Without a document, current() below would give nothing to ask for a name, so the test stops
  // here.
  ASSERT_EQ(host->documents().count(), 1u) << host->transcript();
  EXPECT_EQ(host->documents().current()->name(), "new one.dxf") << host->transcript();
  EXPECT_TRUE(std::filesystem::exists(work_ / "new one.dxf"));
  // The format asked for is not the one written, and the host says so.
  EXPECT_NE(host->transcript().find("stored as DXF AC1018"), std::string::npos)
      << host->transcript();
  Database saved;
  ASSERT_TRUE(saved.read_dxf_file(work_ / "new one.dxf").ok());
  EXPECT_EQ(saved.header_text("$ACADVER", ""), "AC1018");

  // TI is the short name of TILEMODE. SDI takes 0 to 3, so set_variable refuses the 5,
  // run_variable prints the message and the value stays 0.
  host->type("TI\n0\nINSUNITS\n6\nSDI 5\n");
  EXPECT_EQ(host->get_variable("TILEMODE"), "0");
  EXPECT_EQ(host->get_variable("insunits"), "6");
  EXPECT_EQ(host->get_variable("SDI"), "0");
  EXPECT_NE(host->transcript().find("Invalid value for SDI."), std::string::npos);
}

// What a person asks for at the command line: the commands there are, the modules loaded
// and what they registered.
TEST_F(CadHostTest, HelpAndArxListWhatTheHostAndItsModulesRegistered) {
  auto host = start_host();
  struct Case {
    const char* typed;
    std::vector<std::string> shown;
  };
  // The pieces of a row must appear in the order given. The row with '? asks inside a point
  // prompt, which must come back afterwards and take 1,2.
  const Case cases[] = {
      {"HELP\n", {"ACAD: OPEN NEW", " QUIT", "TESTGROUP (TestPlugin.arx): TestHello TestPoint"}},
      {"?\n", {"ACAD: OPEN", "TESTGROUP (TestPlugin.arx): TestHello"}},
      {"TESTPOINT '?\n1,2\n", {"Pick a point: '?", "TESTGROUP", "Resuming command.", "[point] 1"}},
      {"ARX ?\n", {"Loaded ObjectARX applications:", "  TestPlugin.arx"}},
      {"ARX C\n", {"TESTGROUP (TestPlugin.arx): TestHello"}},
      {"ARX O G\n", {"[Group/CLasses]", "ACAD: OPEN", "TESTGROUP (TestPlugin.arx)"}},
      {"ARX O CL\n",
       {"[Group/CLasses]", "AcDbEntity : AcDbObject",
        "TestReactorClass : AcEditorReactor (TestPlugin.arx)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    host->clear_transcript();
    host->type(c.typed);
    EXPECT_TRUE(in_order(host->transcript(), c.shown)) << host->transcript();
    EXPECT_EQ(host->transcript().find("Unknown command"), std::string::npos) << host->transcript();
  }
  // ARX C lists only what modules registered.
  host->clear_transcript();
  host->type("ARX C\n");
  EXPECT_EQ(host->transcript().find("ACAD:"), std::string::npos) << host->transcript();

  // Unloading must also take the module's commands out of the lists, so both questions then have
  // nothing to show.
  host->modules().unload(TEST_PLUGIN);
  host->clear_transcript();
  host->type("ARX ?\nARX C\n");
  EXPECT_TRUE(in_order(host->transcript(), {"No ObjectARX applications are loaded.",
                                            "No commands were registered by ObjectARX"}))
      << host->transcript();
}

// QUIT asks about every modified drawing as CLOSE does; the answers decide what is saved and
// whether the host ends at all.
TEST_F(CadHostTest, QuitAsksAboutEachModifiedDrawing) {
  struct Case {
    const char* what;
    std::string answers;
    bool quits;
    // Whether a.dxf on disk differs from what it was before the host opened it.
    bool a_saved;
  };
  // b.dxf was opened last and is asked about first, so "N, C" refuses to save b.dxf and cancels at
  // a.dxf. Input that runs out at the question counts as a cancel.
  const Case cases[] = {
      {"yes to both", "Y\nY\n", true, true},
      {"no to both", "N\nN\n", true, false},
      {"cancel at the first", "C\n", false, false},
      {"no answer at all", "", false, false},
      {"cancel at the second", "N\nC\n", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An earlier row may have saved over the files, so each row starts from new drawings, and the
    // text to compare with is read after that.
    testing::make_drawing(a_);
    testing::make_drawing(b_);
    const std::string before = testing::read_text(a_);
    auto host = start_host();
    // The empty line after the points ends LINE. The new line is what makes each drawing modified.
    host->type("OPEN\n" + a_.string() + "\nLINE 0,0 5,5\n\nOPEN\n" + b_.string() +
               "\nLINE 1,1 2,2\n\n");
    host->clear_transcript();
    host->type("QUIT\n" + c.answers);
    EXPECT_TRUE(in_order(host->transcript(), {"Save changes to b.dxf? [Yes/No/Cancel] <Yes>: "}))
        << host->transcript();
    EXPECT_EQ(host->quit_requested(), c.quits) << host->transcript();
    EXPECT_EQ(testing::read_text(a_) != before, c.a_saved) << host->transcript();
    // QUIT only records the request: both drawings are still open even when the host is to end.
    EXPECT_EQ(host->documents().count(), 2u);
  }
  // Nothing modified: QUIT asks nothing.
  auto host = start_host();
  host->type("OPEN\n" + a_.string() + "\nQUIT\n");
  EXPECT_TRUE(host->quit_requested());
  EXPECT_EQ(host->transcript().find("Save changes"), std::string::npos) << host->transcript();
}

TEST_F(CadHostTest, ClashingClassAbortsAndAFailedInitLeavesNothing) {
  auto host = start_host();
  std::vector<std::string> aborts;
  // The default handler ends the process, so it has to be replaced before the clashing plug-in is
  // loaded.
  host->classes().set_abort_handler([&](std::string_view m) { aborts.emplace_back(m); });
  host->type("ARX\nL\n" + std::string(CLASH_PLUGIN_FILE) + "\n");
  EXPECT_EQ(aborts, (std::vector<std::string>{"Class mismatch"}));

  ::setenv("TEST_PLUGIN_FAIL_INIT", "1", 1);
  // The second host must start while the variable is set, and the variable is removed right after
  // so that it does not reach later tests in this process.
  CadHost second(HostOptions{});
  second.start();
  ::unsetenv("TEST_PLUGIN_FAIL_INIT");
  EXPECT_NE(second.transcript().find("TestPlugin.arx: failed to initialise."), std::string::npos);
  EXPECT_EQ(second.commands().find("TestOrphan"), nullptr);
}

TEST_F(CadHostTest, ShuttingDownUnloadsAndRemovesWhatThePluginLeft) {
  auto host = start_host();
  const win::Hwnd set = win::find_window(std::nullopt, std::string_view("Test ATELION-STANDARD"));
  // With no window found, the is_window check at the end would pass without proving anything.
  ASSERT_NE(set, win::kNoWindow);
  EXPECT_EQ(win::get_owner(set), host->main_window());
  // The host is shut down by hand, not by its destructor, so that its transcript and registries
  // can still be examined.
  host->shut_down();
  EXPECT_NE(host->transcript().find(
                "TestPlugin.arx left 0 command(s), 1 reactor(s) and 1 palette set(s); removed."),
            std::string::npos)
      << host->transcript();
  EXPECT_FALSE(win::is_window(set));
  EXPECT_TRUE(host->commands().group("TESTGROUP").empty());
  EXPECT_TRUE(host->modules().names().empty());
}

}  // namespace
}  // namespace platform::cad
