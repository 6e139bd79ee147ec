// The built plug-in installed for a test as the client's program folder holds it: a link
// to each entry an installation has (cadplugin/acorel/shipped_entries.txt) and nothing
// else, so what a real installation lacks, the test lacks too. Settings a test changes
// there replace the link, never the built file.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace acorel::testing {

// Links the entries of `built_folder` (the build's plug-in folder) into `folder`; the
// plug-in's path there.
inline std::filesystem::path InstallPlugin(const std::filesystem::path& built_folder,
                                           const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  std::ifstream entries(ATELION_SOURCE_DIR "/cadplugin/acorel/shipped_entries.txt");
  EXPECT_TRUE(entries.good());
  for (std::string entry; std::getline(entries, entry);) {
    if (entry.empty())
      continue;
    EXPECT_TRUE(std::filesystem::exists(built_folder / entry)) << entry;
    std::filesystem::remove(folder / entry);  // a setting an earlier test changed
    std::filesystem::create_symlink(built_folder / entry, folder / entry);
  }
  return folder / "Acorel2013-x64.arx";
}

// The plug-in installed in one folder for the whole test program, its entries put back as
// they ship at every call. A process keeps a plug-in it once loaded where the module cannot
// be unloaded (a GCC build's), and the plug-in then keeps the folder it was first loaded
// from: tests that load it in their own process share that folder.
inline std::filesystem::path InstallPluginForProgram(const std::filesystem::path& built_folder) {
  struct ProgramFolder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("acorel-module-" + std::to_string(::getpid()));
    ~ProgramFolder() {
      std::error_code ignored;  // what is left goes with the temporary folder
      std::filesystem::remove_all(path, ignored);
    }
  };
  static const ProgramFolder folder;
  return InstallPlugin(built_folder, folder.path);
}

}  // namespace acorel::testing
