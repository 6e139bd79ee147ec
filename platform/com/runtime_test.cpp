/*
 * Exercises the runtime against a server module: registering it, creating its objects, keeping it
 * loaded, refusing bad requests and removing it again. The fixture supplies a test desktop and an
 * apartment; the tests then compare the registry and loaded_servers() with the outcome they
 * expect. Objects are asked for by class id, so a creation goes from the registry to the module
 * file and its entry points. Bitness and loaded modules outlast a single test, so TearDown puts
 * both back.
 */
#include "platform/com/runtime.h"

#include <gtest/gtest.h>

#include <thread>

#include <sys/wait.h>
#include "platform/com/class_registration.h"
#include "platform/com/test_server_ids.h"
#include "platform/com/type_library.h"
#include "platform/registry/registry.h"
#include "platform/win/test_desktop.h"

#include <cstdlib>

namespace platform::com {
namespace {

namespace reg = platform::registry;
using namespace test_server;

// A key that cannot be opened and a key without the value give different marker texts, so a failed
// comparison shows which of the two happened.
std::string default_value(std::string_view key) {
  Result<reg::Key> open = reg::open_key(reg::Hive::kClassesRoot, key);
  if (!open.ok())
    return "<missing>";
  return open.value().query_string("").value_or("<no value>");
}

bool key_exists(reg::Hive hive, std::string_view key) {
  return reg::open_key(hive, key).ok();
}

ClassRegistration server_class(const Guid& clsid, const std::filesystem::path& module) {
  ClassRegistration registration;
  registration.clsid = clsid;
  registration.type_name = "Test";
  registration.module = module;
  return registration;
}

class RuntimeTest : public ::testing::Test {
 protected:
  // The test body's locals are destroyed before this runs, so their references are gone and the
  // module can be let go. A server still loaded here means that a reference leaked.
  void TearDown() override {
    reg::set_process_bitness(reg::Bitness::k64);
    free_unused_libraries();
    EXPECT_TRUE(loaded_servers().empty());
  }
  void register_test_server() {
    Result<void> registered = register_server(TEST_SERVER);
    ASSERT_TRUE(registered.ok()) << registered.error().message;
  }

  // Declared before the apartment, so it is built first and destroyed last: the apartment closes
  // while the desktop still exists.
  win::testing::TestDesktop desktop_;
  ApartmentScope apartment_;
};

TEST_F(RuntimeTest, RegistrationWritesTheClassKeysAndCreationFindsThem) {
  register_test_server();
  const std::string clsid = "CLSID\\" + to_text(kControlClsid);
  EXPECT_EQ(default_value(clsid), "Test Control");
  EXPECT_EQ(std::filesystem::path(default_value(clsid + "\\InprocServer32")),
            std::filesystem::canonical(TEST_SERVER));
  EXPECT_EQ(default_value(clsid + "\\ProgID"), kControlProgId);
  EXPECT_EQ(default_value(clsid + "\\MiscStatus\\1"), "131473");
  EXPECT_EQ(default_value(clsid + "\\TypeLib"), to_text(kLibraryId));
  EXPECT_EQ(default_value(std::string(kControlProgId) + "\\CLSID"), to_text(kControlClsid));
  EXPECT_TRUE(key_exists(reg::Hive::kClassesRoot,
                         clsid + "\\Implemented Categories\\" + to_text(kCategory)));
  EXPECT_TRUE(loaded_servers().empty()) << "registration leaves the module loaded";

  // The server registers this name with capitals, so the lookup has to ignore case.
  Result<Guid> by_prog_id = clsid_from_prog_id("atelion.testcontrol.1");
  ASSERT_TRUE(by_prog_id.ok());
  EXPECT_EQ(by_prog_id.value(), kControlClsid);
  Result<ComPtr<Dispatch>> control = create_instance_as<Dispatch>(by_prog_id.value());
  ASSERT_TRUE(control.ok()) << control.error().message;
  // The server's Add sums its two arguments, 2 + 3 = 5. The name is asked for as "add", so member
  // names must match without regard to case too.
  const Variant args[] = {Variant::i4(2), Variant::i4(3)};
  Result<Variant> sum = invoke_by_name(*control.value().get(), "add", kDispatchMethod, args);
  ASSERT_TRUE(sum.ok()) << sum.error().message;
  EXPECT_EQ(sum.value(), Variant::i4(5));
}

TEST_F(RuntimeTest, AModuleStaysLoadedWhileAnObjectOfItLives) {
  register_test_server();
  Result<ComPtr<Unknown>> object = create_instance(kControlClsid);
  ASSERT_TRUE(object.ok());
  // The control still counts in the module's usage, so DllCanUnloadNow answers kSFalse and the
  // module has to stay.
  free_unused_libraries();
  EXPECT_EQ(loaded_servers().size(), 1u);
  Result<ComPtr<Unknown>> second = create_instance(kPageClsid);
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(loaded_servers().size(), 1u) << "one module, loaded once";
  // The page object now holds the module alone; only after its release may the count reach zero
  // and the next call unload.
  object.value().reset();
  free_unused_libraries();
  EXPECT_EQ(loaded_servers().size(), 1u);
  second.value().reset();
  free_unused_libraries();
  EXPECT_TRUE(loaded_servers().empty());
}

TEST_F(RuntimeTest, EachFailureHasItsResultAndLeavesNoModuleLoaded) {
  register_test_server();
  // The second field, 0x0010 and up, keeps these ids apart from the server's own 0x0001 to 0x0005,
  // so registering them leaves its classes untouched.
  const Guid missing_file{0x5E1A0C01, 0x0010, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x10}};
  const Guid no_exports{0x5E1A0C01, 0x0011, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x11}};
  const Guid not_registered{0x5E1A0C01, 0x0012, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x12}};
  ASSERT_TRUE(register_class(server_class(missing_file, desktop_.folder() / "gone.so")).ok());
  // This module still exports DllGetClassObject and lacks only the two registration entries, yet
  // creation from it is expected to fail.
  ASSERT_TRUE(register_class(server_class(no_exports, BROKEN_SERVER)).ok());
  struct Case {
    const char* name;
    Guid clsid;
    ComError expected;
  };
  const Case cases[] = {
      {"class not registered", not_registered, kRegdbClassNotReg},
      {"module file missing", missing_file, kCoDllNotFound},
      {"module without the server's exports", no_exports, kCoErrorInDll},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<ComPtr<Unknown>> made = create_instance(c.clsid);
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(made.error().code, c.expected) << made.error().message;
    // Checked after each case, so that a module opened during a failed creation is seen to be
    // closed again before the next one.
    EXPECT_TRUE(loaded_servers().empty());
  }
  EXPECT_EQ(clsid_from_prog_id("ATELION.NoSuchControl.1").error().code, kCoClassString);
  EXPECT_EQ(register_server(BROKEN_SERVER).error().code, kCoErrorInDll);
  EXPECT_TRUE(loaded_servers().empty());
}

TEST_F(RuntimeTest, AThirtyTwoBitProcessFindsOnlyClassesOfItsView) {
  register_test_server();
  // The server was registered while the process counted as 64-bit, so its class keys lie in the
  // other view from here on.
  reg::set_process_bitness(reg::Bitness::k32);
  Result<ComPtr<Unknown>> made = create_instance(kControlClsid);
  ASSERT_FALSE(made.ok());
  EXPECT_EQ(made.error().code, kRegdbClassNotReg);
  EXPECT_EQ(clsid_from_prog_id(kControlProgId).value(), kControlClsid) << "ProgIDs are shared";
  // Registered from the 32-bit view, the class is found there.
  ASSERT_TRUE(register_server(TEST_SERVER).ok());
  // The result is a temporary, released at the end of this statement, so nothing holds the module
  // when TearDown runs.
  EXPECT_TRUE(create_instance(kControlClsid).ok());
}

TEST_F(RuntimeTest, AnObjectAnswersOnlyOnItsOwnThread) {
  register_test_server();
  Result<ComPtr<Dispatch>> control = create_instance_as<Dispatch>(kControlClsid);
  ASSERT_TRUE(control.ok());
  int other_thread_code = 0;
  int unapartmented_code = 0;
  // The new thread opens no apartment. Its call on the control fails because the control was made
  // on the fixture's thread, and its own creation fails for want of an apartment. The control is
  // captured by reference, so no reference to it is taken or released there.
  std::thread other([&] {
    const Variant args[] = {Variant::i4(1), Variant::i4(1)};
    Result<Variant> answer = control.value()->invoke(kDispIdAdd, kDispatchMethod, args);
    other_thread_code = answer.ok() ? 0 : answer.error().code;
    Result<ComPtr<Unknown>> made = create_instance(kControlClsid);
    unapartmented_code = made.ok() ? 0 : made.error().code;
  });
  // The codes are plain ints written by the other thread; joining first makes them visible here
  // and keeps the control alive for the whole call.
  other.join();
  EXPECT_EQ(other_thread_code, kRpcWrongThread);
  EXPECT_EQ(unapartmented_code, kCoNotInitialized);
}

TEST_F(RuntimeTest, UnregistrationRemovesTheServersKeysAndKeepsSharedOnes) {
  register_test_server();
  // A class the server knows nothing about, to show that removal takes the server's own keys and
  // not the whole CLSID branch.
  ASSERT_TRUE(
      reg::create_key(reg::Hive::kClassesRoot, "CLSID\\{00000000-1111-2222-3333-444444444444}")
          .ok());
  Result<void> removed = unregister_server(TEST_SERVER);
  ASSERT_TRUE(removed.ok()) << removed.error().message;
  EXPECT_FALSE(key_exists(reg::Hive::kClassesRoot, "CLSID\\" + to_text(kControlClsid)));
  EXPECT_FALSE(key_exists(reg::Hive::kClassesRoot, "CLSID\\" + to_text(kPageClsid)));
  EXPECT_FALSE(key_exists(reg::Hive::kClassesRoot, kControlProgId));
  EXPECT_FALSE(key_exists(reg::Hive::kClassesRoot, "TypeLib\\" + to_text(kLibraryId)));
  EXPECT_FALSE(key_exists(reg::Hive::kClassesRoot, "Interface\\" + to_text(kEventsIid)));
  EXPECT_TRUE(key_exists(reg::Hive::kClassesRoot, "Component Categories\\" + to_text(kCategory)));
  EXPECT_TRUE(key_exists(reg::Hive::kClassesRoot, "CLSID\\{00000000-1111-2222-3333-444444444444}"));
  // DllUnregisterServer starts with the type library, so a repeated run stops there, before it
  // reaches the classes.
  EXPECT_EQ(unregister_server(TEST_SERVER).error().code, kSelfRegTypeLib)
      << "a second unregistration finds no type library";
}

TEST_F(RuntimeTest, TheRegistrationProgramWritesTheViewItIsAskedFor) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    bool in_native_view;
    bool in_32_bit_view;
  };
  const std::string missing = (desktop_.folder() / "missing.so").string();
  // The cases run in order on one registry, and each starts from what the last one left: first the
  // 32-bit view alone, then both, then the native view alone. The last case fails with exit code 3
  // and must leave that state as it was.
  const Case cases[] = {
      {{"/s", "/32", TEST_SERVER}, 0, false, true},
      {{"/s", TEST_SERVER}, 0, true, true},
      {{"/s", "/u", "/32", TEST_SERVER}, 0, true, false},
      {{"/s", missing}, 3, true, false},
  };
  // Both views are read by their full paths under the machine hive, so one process can check them
  // side by side without switching its bitness.
  const std::string native = "Software\\Classes\\CLSID\\" + to_text(kControlClsid);
  const std::string wow = "Software\\Classes\\Wow6432Node\\CLSID\\" + to_text(kControlClsid);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    std::string command = std::string("'") + COM_REGISTER + "'";
    // Quoted one by one so that the shell passes a path with spaces as a single argument; an
    // argument must not contain a single quote.
    for (const std::string& arg : c.args)
      command += " '" + arg + "'";
    const int status = std::system(command.c_str());
    // The exit code has meaning only when the program ended normally, so this has to be settled
    // before WEXITSTATUS is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.exit_code);
    EXPECT_EQ(key_exists(reg::Hive::kLocalMachine, native), c.in_native_view);
    EXPECT_EQ(key_exists(reg::Hive::kLocalMachine, wow), c.in_32_bit_view);
  }
}

}  // namespace
}  // namespace platform::com
