// Files as the people and programs around the directory write them: INI text in code page
// 936 with CR LF.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cadplugin/tools/dwg_dir/directory_table.h"
#include "cadplugin/tools/dwg_dir/dwg_dir_settings.h"
#include "platform/fs/test_folder.h"
#include "platform/text/encoding.h"

namespace dwg_dir_testing {

inline void WriteAnsiFile(const std::filesystem::path& file, const std::string& utf8_lines) {
  std::string crlf;
  for (char c : utf8_lines)
    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  std::ofstream(file, std::ios::binary) << platform::text::utf8_to_ansi(crlf).text;
}

// The shown items of the default settings (no settings file).
inline std::vector<DwgDirItem> DefaultShownItems() {
  platform::fs::ScratchFolder folder;
  std::vector<std::string> warnings;
  return ShownItems(DirectoryItems(
      ReadDwgDirSettings(folder.path() / kDwgDirIniName, folder.path(), {}, &warnings)));
}

}  // namespace dwg_dir_testing
