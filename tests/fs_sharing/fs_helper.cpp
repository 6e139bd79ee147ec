// A second process for the file-sharing tests.
//
//   fs_helper hold <path> <access> <share>   open, print "held" or "error <code>", then
//                                            keep the file open until stdin ends
//   fs_helper open <path> <access> <share>   open once, print "ok" or "error <code>"
//   fs_helper rewrite <path> <count>         rewrite the file <count> times, alternating
//                                            two contents; print "done" or "error <code>"
// <access> is made of r, w, d (GENERIC_READ, GENERIC_WRITE, DELETE), <share> of r, w, d
// (FILE_SHARE_*); "-" is none.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/fs/file.h"
#include "platform/fs/whole_file.h"

namespace {

using platform::fs::Disposition;

std::uint32_t access_of(const std::string& letters) {
  std::uint32_t access = 0;
  if (letters.find('r') != std::string::npos)
    access |= platform::fs::GENERIC_READ;
  if (letters.find('w') != std::string::npos)
    access |= platform::fs::GENERIC_WRITE;
  if (letters.find('d') != std::string::npos)
    access |= platform::fs::DELETE;
  return access;
}

std::uint32_t share_of(const std::string& letters) {
  std::uint32_t share = 0;
  if (letters.find('r') != std::string::npos)
    share |= platform::fs::FILE_SHARE_READ;
  if (letters.find('w') != std::string::npos)
    share |= platform::fs::FILE_SHARE_WRITE;
  if (letters.find('d') != std::string::npos)
    share |= platform::fs::FILE_SHARE_DELETE;
  return share;
}

void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

int open_command(const std::string& command, const std::string& path, const std::string& access,
                 const std::string& share) {
  auto opened =
      platform::fs::open_file(path, access_of(access), share_of(share), Disposition::kOpenExisting);
  if (!opened.ok()) {
    say("error " + std::to_string(opened.error().code));
    return 0;
  }
  if (command == "open") {
    say("ok");
    return 0;
  }
  say("held");
  char block[64];
  while (::read(STDIN_FILENO, block, sizeof block) > 0) {
  }
  return 0;
}

int rewrite_command(const std::string& path, int count) {
  // Two contents of different sizes: a reader that saw a mix would see neither.
  const std::string first(1000, 'a');
  const std::string second(50000, 'b');
  for (int i = 0; i < count; ++i) {
    auto written = platform::fs::write_whole_file_atomically(path, i % 2 ? second : first);
    if (!written.ok()) {
      say("error " + std::to_string(written.error().code));
      return 1;
    }
  }
  say("done");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string command = argc > 1 ? argv[1] : "";
  if ((command == "hold" || command == "open") && argc == 5) {
    return open_command(command, argv[2], argv[3], argv[4]);
  }
  if (command == "rewrite" && argc == 4)
    return rewrite_command(argv[2], std::atoi(argv[3]));
  std::fprintf(stderr, "usage: fs_helper hold|open <path> <access> <share> | rewrite <path> <n>\n");
  return 2;
}
