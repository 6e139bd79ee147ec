// Changes files as another program does, one command line at a time from its input, each
// answered "ok" (or "failed <what>") on its output:
//   create P        a new empty file
//   write P TEXT    appends TEXT with one write
//   rename A B      rename, replacing B when it exists
//   mkdir P         a new folder
//   chmod P         makes the file read-only
//   delete P        removes the file
//   churn P         answers "ok", then rewrites P over and over until it is killed
// Ends at the end of its input.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

namespace {

bool append(const std::string& path, const std::string& text) {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0)
    return false;
  bool whole = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  return ::close(fd) == 0 && whole;
}

bool run(const std::string& command, const std::string& a, const std::string& b) {
  if (command == "create") {
    int fd = ::open(a.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    return fd >= 0 && ::close(fd) == 0;
  }
  if (command == "write")
    return append(a, b);
  if (command == "rename")
    return ::rename(a.c_str(), b.c_str()) == 0;
  if (command == "mkdir")
    return ::mkdir(a.c_str(), 0755) == 0;
  if (command == "chmod")
    return ::chmod(a.c_str(), 0444) == 0;
  if (command == "delete")
    return ::unlink(a.c_str()) == 0;
  return false;
}

}  // namespace

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string command, a, b;
    words >> command >> a >> b;
    if (command == "churn") {
      std::cout << "ok" << std::endl;
      for (;;) {
        int fd = ::open(a.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0) {
          (void)!::write(fd, "x", 1);  // only churns: what lands is no matter
          ::close(fd);
        }
      }
      return 0;
    }
    std::cout << (run(command, a, b) ? "ok" : "failed " + line) << std::endl;
  }
  return 0;
}
