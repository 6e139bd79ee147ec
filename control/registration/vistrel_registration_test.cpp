// The module's registration as the registration program and the runtime run it.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "common/vistrelx/vistrel_class.h"
#include "control/module/vistrel_ids.h"
#include "platform/com/runtime.h"
#include "platform/com/type_library.h"
#include "platform/registry/hive.h"
#include "platform/registry/registry.h"
#include "platform/win/test_desktop.h"
#include "testkit/file_bytes.h"

namespace control {
namespace {

namespace reg = platform::registry;
namespace com = platform::com;

// The class id of an invented neighbour, whose keys must survive both registration and
// unregistration.
const std::string kOtherClass = "{0D1E2F30-4152-6374-8596-A7B8C9DAEBFC}";
const std::string kInitCategory = com::to_text(CATID_SafeForInitializing);
const std::string kScriptCategory = com::to_text(CATID_SafeForScripting);

// Tells an absent key ("<missing>") from a key without a default value ("<no value>"), so a check
// against "<missing>" tests for the key alone.
std::string default_of(std::string_view key) {
  platform::Result<reg::Key> open = reg::open_key(reg::Hive::kClassesRoot, key);
  return open.ok() ? open.value().query_string("").value_or("<no value>") : "<missing>";
}

// Runs the registration program through the shell and returns its exit code. Each argument is put
// in single quotes, so a path with spaces works but one with a single quote in it would not.
int run_register(const std::vector<std::string>& args) {
  std::string command = std::string("'") + COM_REGISTER + "'";
  for (const std::string& arg : args)
    command += " '" + arg + "'";
  const int status = std::system(command.c_str());
  // -1 stands for a program that was ended by a signal or a shell that could not be started.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Fills the test desktop's registry with a neighbour's entries, so that the tests can see whether
// the module touches keys that are not its own.
class VistrelRegistrationTest : public ::testing::Test {
 protected:
  // Another control already registered in both categories, with their descriptions.
  void SetUp() override {
    // A failed ASSERT inside the lambda leaves the lambda alone; SetUp goes on with the next key,
    // and the test is still marked as failed.
    auto set = [](const std::string& key, const std::string& name, const std::string& value) {
      platform::Result<reg::Key> made = reg::create_key(reg::Hive::kClassesRoot, key);
      ASSERT_TRUE(made.ok());
      ASSERT_TRUE(made.value().set_string(name, value).ok());
    };
    set("CLSID\\" + kOtherClass, "", "Other Control");
    set("CLSID\\" + kOtherClass + "\\Implemented Categories\\" + kInitCategory, "", "");
    set("CLSID\\" + kOtherClass + "\\Implemented Categories\\" + kScriptCategory, "", "");
    set("Component Categories\\" + kInitCategory, "409",
        "Controls safely initializable from persistent data!");
    set("Component Categories\\" + kScriptCategory, "409", "Controls safely  scriptable!");
    // A machine has other type libraries and interfaces.
    set("TypeLib\\{0D1E2F30-0000-6374-8596-A7B8C9DAEBFC}\\1.0", "", "Other Library");
    set("Interface\\{0D1E2F30-1111-6374-8596-A7B8C9DAEBFC}", "", "_Other");
  }

  platform::win::testing::TestDesktop desktop_;
};

TEST_F(VistrelRegistrationTest, RegistersItsKeysAndUnregistersThemOnly) {
  // Taken after SetUp, so the neighbour's keys are part of the state that has to come back.
  const std::string before = testkit::ReadFileBytes(reg::hive_file(reg::Hive::kLocalMachine));
  ASSERT_EQ(run_register({"/s", VISTREL_OCX}), 0);

  const std::string clsid = "CLSID\\" + com::to_text(CLSID_VistrelX64);
  // This name comes from the string resource IDS_VISTREL_TYPE, not from the coclass text
  // "VistrelX64 Control" in the type library.
  EXPECT_EQ(default_of(clsid), "PlanoraX64 Control");
  // The module registers the path it was loaded from, so the expected path is resolved to its
  // canonical form before the two are compared.
  EXPECT_EQ(std::filesystem::path(default_of(clsid + "\\InprocServer32")),
            std::filesystem::canonical(VISTREL_OCX));
  EXPECT_EQ(reg::open_key(reg::Hive::kClassesRoot, clsid + "\\InprocServer32")
                .value()
                .query_string("ThreadingModel")
                .value_or(""),
            "Apartment");
  EXPECT_EQ(default_of(clsid + "\\ProgID"), "VISTREL.VistrelX64.1");
  // The key's presence is what marks a control; its value does not matter here.
  EXPECT_NE(default_of(clsid + "\\Control"), "<missing>");
  EXPECT_EQ(default_of(clsid + "\\MiscStatus"), "0");
  // 131473 is 0x20191, stored as decimal text. Subkey 1 holds the status for the content aspect,
  // while the 0 above it applies to aspects without a subkey.
  EXPECT_EQ(default_of(clsid + "\\MiscStatus\\1"), "131473");
  EXPECT_EQ(default_of(clsid + "\\TypeLib"), "{1A564638-2ACE-4180-8BEB-E51664E52ED4}");
  EXPECT_EQ(default_of(clsid + "\\Version"), "1.0");
  EXPECT_EQ(default_of(clsid + "\\ToolboxBitmap32"), "<missing>") << "bitmap 3113 does not exist";
  EXPECT_NE(default_of(clsid + "\\Implemented Categories\\" + kInitCategory), "<missing>");
  EXPECT_NE(default_of(clsid + "\\Implemented Categories\\" + kScriptCategory), "<missing>");
  EXPECT_EQ(default_of("VISTREL.VistrelX64.1\\CLSID"), com::to_text(CLSID_VistrelX64));
  EXPECT_EQ(default_of("VISTREL.VistrelX64PropPage.1\\CLSID"), com::to_text(CLSID_VistrelPropPage));
  EXPECT_EQ(default_of("CLSID\\" + com::to_text(CLSID_VistrelPropPage)),
            "PlanoraX64 Property Page");
  EXPECT_EQ(default_of("TypeLib\\{1A564638-2ACE-4180-8BEB-E51664E52ED4}\\1.0"),
            "VistrelX64 ActiveX Control");
  EXPECT_EQ(std::filesystem::path(
                default_of("TypeLib\\{1A564638-2ACE-4180-8BEB-E51664E52ED4}\\1.0\\409\\win64")),
            std::filesystem::canonical(VISTREL_OCX));
  EXPECT_EQ(default_of("Interface\\{664EF1EE-A23A-4EC6-9B26-279D5649BEF5}"), "_VistrelX64");

  // A second run of the program in a new process, so unregistration has nothing to go by but the
  // registry.
  ASSERT_EQ(run_register({"/s", "/u", VISTREL_OCX}), 0);
  // The comparison is byte for byte, so a key left behind, or a neighbour's value rewritten
  // differently, fails the test.
  EXPECT_EQ(testkit::ReadFileBytes(reg::hive_file(reg::Hive::kLocalMachine)), before)
      << "unregistration leaves the hive as it was, the other control's keys and the shared "
         "descriptions in place";
}

TEST_F(VistrelRegistrationTest, AProgIdTakenByAnotherClassStays) {
  ASSERT_EQ(run_register({"/s", VISTREL_OCX}), 0);
  // Points the control's ProgID at the neighbour's class, as if that had been registered later
  // under the same name.
  platform::Result<reg::Key> prog =
      reg::open_key(reg::Hive::kClassesRoot, "VISTREL.VistrelX64.1\\CLSID", reg::kKeyAllAccess);
  ASSERT_TRUE(prog.ok());
  ASSERT_TRUE(prog.value().set_string("", kOtherClass).ok());
  ASSERT_EQ(run_register({"/s", "/u", VISTREL_OCX}), 0);
  // Unregistration has to look at which class the ProgID names before it deletes it; the control's
  // own CLSID key goes all the same.
  EXPECT_EQ(default_of("VISTREL.VistrelX64.1\\CLSID"), kOtherClass);
  EXPECT_EQ(default_of("CLSID\\" + com::to_text(CLSID_VistrelX64)), "<missing>");
}

TEST_F(VistrelRegistrationTest, ATypeLibraryThatCannotBeWrittenRegistersNoClass) {
  // The write failure is switched on by a call in this process, so the server is registered from
  // here and not through the registration program. That needs an apartment.
  com::ApartmentScope apartment;
  com::testing::set_type_library_writes_fail(true);
  platform::Result<void> registered = com::register_server(VISTREL_OCX);
  // Switched off before the first ASSERT, which could return early and leave the failure on for
  // later tests.
  com::testing::set_type_library_writes_fail(false);
  ASSERT_FALSE(registered.ok());
  // The code has its top bit set, so it is cast to unsigned to compare with the literal.
  EXPECT_EQ(static_cast<uint32_t>(registered.error().code), 0x80040200u);
  EXPECT_EQ(default_of("CLSID\\" + com::to_text(CLSID_VistrelX64)), "<missing>");
  EXPECT_EQ(default_of("VISTREL.VistrelX64.1"), "<missing>");
  // A registration that failed must not leave the module loaded.
  EXPECT_TRUE(com::loaded_servers().empty());
}

}  // namespace
}  // namespace control
