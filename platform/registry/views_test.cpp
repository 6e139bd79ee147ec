/*
 * Checks where locate places a key for combinations of system bitness, process bitness, hive and
 * view flags, and how the two bitness settings combine. The main test walks a table: for each row
 * it sets both bitness values, calls locate and compares the stored hive and path. The settings
 * are process-wide, so the fixture puts them back after each test.
 */
#include "platform/registry/views.h"

#include <gtest/gtest.h>

#include "platform/registry/types.h"

namespace platform::registry {
namespace {

// One row: the two bitness settings, the three arguments of locate, then the hive and path
// expected back. The rows are filled by position, so reordering the fields changes what the table
// means.
struct ViewCase {
  const char* name;
  Bitness system;
  Bitness process;
  Hive hive;
  std::vector<std::string> path;
  uint32_t access;
  Hive stored_hive;
  std::vector<std::string> stored_path;
};

class ViewsTest : public ::testing::Test {
 protected:
  // Runs even when an ASSERT ended the test early, so a 32-bit setting does not leak into the next
  // test. Both values match the defaults in views.cpp.
  void TearDown() override {
    set_system_bitness(Bitness::k64);
    set_process_bitness(Bitness::k64);
  }
};

TEST_F(ViewsTest, LocatesEachKeyInTheViewOfTheCall) {
  constexpr Bitness k32 = Bitness::k32;
  constexpr Bitness k64 = Bitness::k64;
  constexpr Hive LM = Hive::kLocalMachine;
  constexpr Hive CU = Hive::kCurrentUser;
  constexpr Hive CR = Hive::kClassesRoot;
  // Expected paths are compared with exact case, although locate matches names without regard to
  // case. So SOFTWARE must come back as SOFTWARE, and a wow6432node given by the caller keeps its
  // spelling, while an inserted component reads Wow6432Node.
  const std::vector<ViewCase> cases = {
      {"64-bit process, native key",
       k64,
       k64,
       LM,
       {"Software", "Autodesk"},
       kKeyRead,
       LM,
       {"Software", "Autodesk"}},
      {"32-bit process is redirected",
       k64,
       k32,
       LM,
       {"SOFTWARE", "Autodesk"},
       kKeyRead,
       LM,
       {"SOFTWARE", "Wow6432Node", "Autodesk"}},
      {"32-bit process opening Software itself",
       k64,
       k32,
       LM,
       {"Software"},
       kKeyRead,
       LM,
       {"Software", "Wow6432Node"}},
      {"32-bit process asks for the 64-bit view",
       k64,
       k32,
       LM,
       {"Software", "Autodesk"},
       kKeyRead | kKeyWow64_64Key,
       LM,
       {"Software", "Autodesk"}},
      {"64-bit process asks for the 32-bit view",
       k64,
       k64,
       LM,
       {"Software", "Autodesk"},
       kKeyRead | kKeyWow64_32Key,
       LM,
       {"Software", "Wow6432Node", "Autodesk"}},
      {"an explicit Wow6432Node is not doubled",
       k64,
       k32,
       LM,
       {"Software", "wow6432node", "X"},
       kKeyRead,
       LM,
       {"Software", "wow6432node", "X"}},
      {"HKLM outside Software is shared",
       k64,
       k32,
       LM,
       {"System", "CurrentControlSet"},
       kKeyRead,
       LM,
       {"System", "CurrentControlSet"}},
      {"HKCU Software is shared",
       k64,
       k32,
       CU,
       {"Software", "Halcyra", "Atelion"},
       kKeyRead,
       CU,
       {"Software", "Halcyra", "Atelion"}},
      {"HKCR lies in HKLM Classes",
       k64,
       k64,
       CR,
       {"CLSID", "{X}"},
       kKeyRead,
       LM,
       {"Software", "Classes", "CLSID", "{X}"}},
      {"HKCR CLSID of a 32-bit process",
       k64,
       k32,
       CR,
       {"CLSID", "{X}"},
       kKeyRead,
       LM,
       {"Software", "Classes", "Wow6432Node", "CLSID", "{X}"}},
      {"HKCR TypeLib of a 32-bit process",
       k64,
       k32,
       CR,
       {"TypeLib"},
       kKeyRead,
       LM,
       {"Software", "Classes", "Wow6432Node", "TypeLib"}},
      {"HKCR file types are shared",
       k64,
       k32,
       CR,
       {"AcroExch.Document", "Shell"},
       kKeyRead,
       LM,
       {"Software", "Classes", "AcroExch.Document", "Shell"}},
      {"32-bit Windows has one view",
       k32,
       k32,
       LM,
       {"Software", "Autodesk"},
       kKeyWow64_32Key,
       LM,
       {"Software", "Autodesk"}},
      {"a 64-bit process on 32-bit Windows counts as 32-bit",
       k32,
       k64,
       LM,
       {"Software"},
       kKeyRead,
       LM,
       {"Software"}},
  };
  for (const ViewCase& c : cases) {
    // Adds the row's name to a failure message, since the rows share the same assertion lines.
    SCOPED_TRACE(c.name);
    set_system_bitness(c.system);
    set_process_bitness(c.process);
    Result<Location> location = locate(c.hive, c.path, c.access);
    // Must be an ASSERT: reading value() of a failed Result aborts or throws. A failure here also
    // skips the remaining rows, whereas the EXPECT lines below let the loop go on.
    ASSERT_TRUE(location.ok()) << location.error().message;
    EXPECT_EQ(location.value().hive, c.stored_hive);
    EXPECT_EQ(location.value().path, c.stored_path);
  }
}

// Uses the default 64-bit settings, but locate makes this check before it looks at the hive or the
// bitness, so the outcome does not depend on them.
TEST_F(ViewsTest, RefusesBothViewFlagsAtOnce) {
  Result<Location> location =
      locate(Hive::kLocalMachine, {"Software"}, kKeyRead | kKeyWow64_32Key | kKeyWow64_64Key);
  ASSERT_FALSE(location.ok());
  EXPECT_EQ(location.error().code, kErrorInvalidParameter);
}

TEST_F(ViewsTest, ProcessBitnessIsThirtyTwoOnThirtyTwoBitWindows) {
  set_system_bitness(Bitness::k32);
  set_process_bitness(Bitness::k64);
  EXPECT_EQ(process_bitness(), Bitness::k32);
  // The process setting is not set again here. Getting k64 back shows that 32-bit Windows only
  // masks the stored value when it is read and does not overwrite it.
  set_system_bitness(Bitness::k64);
  EXPECT_EQ(process_bitness(), Bitness::k64);
}

}  // namespace
}  // namespace platform::registry
