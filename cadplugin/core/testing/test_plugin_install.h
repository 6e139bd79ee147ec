// The built plug-in installed for a test as the client's program folder holds it: a link
// to each entry an installation has (cadplugin/acorel/shipped_entries.txt) and nothing
// else, so what a real installation lacks, the test lacks too. Settings a test changes
// there replace the link, never the built file.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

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
    std::filesystem::create_symlink(built_folder / entry, folder / entry);
  }
  return folder / "Acorel2013-x64.arx";
}

}  // namespace acorel::testing
