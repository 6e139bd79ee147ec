// The special folders of a new machine root: Windows always has them, so each exists once
// it is asked for, and what a program then writes there lands.
#include "platform/fs/folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/fs/test_folder.h"

namespace {

namespace fs = platform::fs;

TEST(SpecialFoldersTest, EachExistsOnAFreshMachineRootOnceAskedFor) {
  struct Case {
    const char* name;
    std::function<std::filesystem::path()> folder;
  };
  const Case cases[] = {
      {"profile", fs::user_profile_folder},
      {"application data", fs::app_data_folder},
      {"temp", fs::temp_folder},
      {"all users' application data", fs::common_app_data_folder},
      {"program files", fs::program_files_folder},
      {"program files (x86)", fs::program_files_x86_folder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::TestFolder root;
    ASSERT_FALSE(std::filesystem::exists(fs::machine_root()));
    const std::filesystem::path folder = c.folder();
    EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
    // A file written there by a program of its own, as a CSV is, lands.
    std::ofstream(folder / "DwgDirTmp.csv") << "x\r\n";
    EXPECT_TRUE(std::filesystem::exists(folder / "DwgDirTmp.csv"));
  }
}

TEST(SpecialFoldersTest, TheProgramsOwnFolderIsNotMadeForIt) {
  fs::TestFolder root;
  // Not a Windows folder: the plug-in and the client make "Atelion" themselves.
  const std::filesystem::path atelion = fs::atelion_folder();
  EXPECT_FALSE(std::filesystem::exists(atelion));
  EXPECT_TRUE(std::filesystem::is_directory(atelion.parent_path()));
}

}  // namespace
