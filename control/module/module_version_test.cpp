#include "control/module/module_version.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/fs/test_folder.h"

namespace control {
namespace {

TEST(GetModuleVersionTextTest, ReadsTheVersionRecordOfAModule) {
  platform::fs::ScratchFolder folder{"version-text"};
  const std::filesystem::path not_elf = folder.path() / "notes.txt";
  std::ofstream(not_elf) << "\x7f"
                            "ELF but not really";
  struct Case {
    const char* name;
    std::filesystem::path file;
    std::string expected;
  };
  const Case cases[] = {
      {"all four parts", VERSION_6101, "6.1.0.1"},
      {"build and revision 0", VERSION_6100, "6.1"},
      {"no record", VERSION_NONE, ""},
      {"no such file", folder.path() / "missing.ocx", ""},
      {"not an ELF file", not_elf, ""},
      {"the module itself", VISTREL_OCX, "6.1.0.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GetModuleVersionText(c.file), c.expected);
  }
}

}  // namespace
}  // namespace control
