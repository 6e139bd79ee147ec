// acorel_shipped_files FOLDER: writes the batch tools' settings and the directory's
// template drawings that ship beside the plug-in (shipped_files.h) into FOLDER, made when
// missing. The build runs it into the plug-in's folder.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cadplugin/acorel/shipped_files.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: acorel_shipped_files FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "acorel_shipped_files: %s: %s\n", folder.c_str(), error.message().c_str());
    return 1;
  }
  for (platform::Result<void> written : {acorel_shipped::WriteShippedSettings(folder),
                                         acorel_shipped::WriteDirectoryTemplates(folder)}) {
    if (!written.ok()) {
      std::fprintf(stderr, "acorel_shipped_files: %s\n", written.error().message.c_str());
      return 1;
    }
  }
  return 0;
}
