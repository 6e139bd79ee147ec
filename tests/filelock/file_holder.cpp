// Holds a file open through the file layer until it is killed, as a program that has a
// drawing open does: file_holder PATH READY_FILE
#include <unistd.h>

#include <fstream>

#include "platform/fs/file.h"

int main(int argc, char** argv) {
  if (argc != 3)
    return 2;
  namespace fs = platform::fs;
  auto file = fs::open_file(argv[1], fs::GENERIC_READ | fs::GENERIC_WRITE, fs::FILE_SHARE_READ,
                            fs::Disposition::kOpenExisting);
  if (!file.ok())
    return 1;
  std::ofstream(argv[2]) << "held";
  for (;;)
    ::pause();
}
