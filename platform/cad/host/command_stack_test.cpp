/*
 * Exercises the command stack and the class registry on their own, with no host around them. Each
 * test builds a fresh object, so nothing carries over from one to the next. The commands are added
 * with empty functions because only registration, lookup and removal are checked; none is run.
 */
#include "platform/cad/host/command_stack.h"

#include <gtest/gtest.h>

#include "platform/cad/host/class_registry.h"

namespace platform::cad {
namespace {

TEST(CommandStackTest, FindsByEitherNameIgnoringCaseAndKeepsGroupOrder) {
  CommandStack stack;
  ASSERT_TRUE(stack.add_command("Acorel", "CADOpenDwgFile", "CADOpenDwgFile", kCmdModal, {}).ok());
  ASSERT_TRUE(stack.add_command("Acorel", "AcorelVantorPlot", "VPLOT", kCmdTransparent, {}).ok());
  ASSERT_TRUE(stack.add_command("Other", "PickIt", "", kCmdUsePickSet, {}).ok());

  // Stops the test on a failed lookup; the lines below dereference what find returns.
  ASSERT_NE(stack.find("cadopendwgfile"), nullptr);
  EXPECT_EQ(stack.find("vplot")->global_name, "AcorelVantorPlot");
  EXPECT_EQ(stack.find("PICKIT")->flags, kCmdUsePickSet);
  EXPECT_EQ(stack.find("PICKIT")->local_name, "PickIt");
  // These pointers lead into the stack's own storage, so they are read before remove_group erases
  // the commands.
  std::vector<const Command*> group = stack.group("ACOREL");
  ASSERT_EQ(group.size(), 2u);
  EXPECT_EQ(group[0]->global_name, "CADOpenDwgFile");
  EXPECT_EQ(group[1]->flags, kCmdTransparent);

  EXPECT_TRUE(stack.remove_group("acorel"));
  EXPECT_EQ(stack.find("VPLOT"), nullptr);
  EXPECT_NE(stack.find("PickIt"), nullptr);
  EXPECT_FALSE(stack.remove_group("acorel"));
}

TEST(CommandStackTest, RefusesTakenAndMalformedNames) {
  CommandStack stack;
  ASSERT_TRUE(stack.add_command("A", "ZOOM", "ZOOM", kCmdModal, {}).ok());
  // The first two rows clash with ZOOM by global and then by local name, though the group is "B"
  // and not "A". In the third the local name falls back to an empty global one; the fourth has a
  // space.
  const struct {
    const char* global;
    const char* local;
    int code;
  } cases[] = {{"zoom", "Z2", kCommandDuplicate},
               {"Z2", "Zoom", kCommandDuplicate},
               {"", "", kCommandBadName},
               {"TWO WORDS", "", kCommandBadName}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.global);
    Result<void> added = stack.add_command("B", c.global, c.local, kCmdModal, {});
    ASSERT_FALSE(added.ok());
    EXPECT_EQ(added.error().code, c.code);
  }
}

TEST(CommandStackTest, RemovesWhatAModuleLeft) {
  CommandStack stack;
  stack.set_current_module("One.arx");
  ASSERT_TRUE(stack.add_command("G", "A1", "", kCmdModal, {}).ok());
  // The module is stamped on a command when it is added, so A1 stays with One.arx after this
  // change.
  stack.set_current_module("");
  ASSERT_TRUE(stack.add_command("G", "HOSTS", "", kCmdModal, {}).ok());
  EXPECT_EQ(stack.remove_module("One.arx"), 1u);
  EXPECT_EQ(stack.find("A1"), nullptr);
  EXPECT_NE(stack.find("HOSTS"), nullptr);
}

TEST(ClassRegistryTest, SameClassAgainIsFineAnotherUnderTheNameAborts) {
  ClassRegistry classes;
  std::vector<std::string> aborts;
  // Only records the message, so the test runs on past each refusal and can count them.
  classes.set_abort_handler([&](std::string_view message) { aborts.emplace_back(message); });
  ASSERT_NE(classes.register_class("ArxDbgEditorReactor1", "AcEditorReactor", "K.arx"), nullptr);
  EXPECT_NE(classes.register_class("ArxDbgEditorReactor1", "AcEditorReactor", "K.arx"), nullptr);
  EXPECT_TRUE(aborts.empty());
  // The parent given was AcEditorReactor, so this answer needs the walk further up the ancestors.
  EXPECT_TRUE(classes.is_kind_of("ArxDbgEditorReactor1", "AcRxObject"));
  EXPECT_FALSE(classes.is_kind_of("ArxDbgEditorReactor1", "AcDbObject"));

  // A mismatch in either the parent or the module is enough; the two calls vary one each.
  EXPECT_EQ(classes.register_class("ArxDbgEditorReactor1", "AcDbObject", "K.arx"), nullptr);
  EXPECT_EQ(classes.register_class("ArxDbgEditorReactor1", "AcEditorReactor", "Other.arx"),
            nullptr);
  EXPECT_EQ(aborts, (std::vector<std::string>{"Class mismatch", "Class mismatch"}));

  // Removal frees the name: a parent and module that were refused above are now accepted.
  EXPECT_TRUE(classes.remove_class("ArxDbgEditorReactor1"));
  EXPECT_NE(classes.register_class("ArxDbgEditorReactor1", "AcDbObject", "Other.arx"), nullptr);
}

}  // namespace
}  // namespace platform::cad
