/*
 * Reads a whole file into memory and replaces a file in one step. Both directions loop over
 * partial transfers and retry calls that a signal interrupts. A save goes to a temporary file
 * first and takes the real name after the data is flushed and closed, so a reader finds either the
 * old file or the new one.
 */
#include "platform/cad/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/cad/status.h"
#include "platform/fs/unique_fd.h"

namespace platform::cad {

namespace {

std::string reason(int error) {
  return std::strerror(error);
}

}  // namespace

Result<std::string> read_whole_file(const std::filesystem::path& path) {
  fs::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) {
    // Kept at once, because later calls may overwrite errno.
    int error = errno;
    if (error == ENOENT || error == ENOTDIR) {
      return Error{kStatusFileNotFound, "drawing file not found: " + path.string()};
    }
    return Error{kStatusCannotReadFile, "cannot open " + path.string() + ": " + reason(error)};
  }
  // One allocation of the file's size, then reads straight into it (the size may change
  // while reading: the loop reads to the end whatever it is).
  struct stat info {};
  size_t expected =
      ::fstat(fd.get(), &info) == 0 && info.st_size > 0 ? static_cast<size_t>(info.st_size) : 0;
  // The extra byte leaves room for the read that finds the end: a 100-byte file fills 100 of 101,
  // and the next read returns 0 without growing the buffer.
  std::string bytes(expected + 1, '\0');
  size_t done = 0;
  for (;;) {
    // A read into no space would return 0 and look like the end of the file, so a full buffer
    // grows first.
    if (done == bytes.size())
      bytes.resize(bytes.size() * 2 + 4096);
    ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      return Error{kStatusCannotReadFile, "cannot read " + path.string() + ": " + reason(errno)};
    }
    if (n == 0)
      break;
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view bytes,
                                   bool keep_backup) {
  std::filesystem::path temp = path;
  // Staying in the same folder keeps the rename on one file system; the process id keeps two
  // processes apart.
  temp += ".saving-" + std::to_string(::getpid());
  // Takes the error number as a value, since unlink may change errno before the message is built.
  auto fail = [&](const std::string& what, int error) -> Result<void> {
    ::unlink(temp.c_str());
    return Error{kStatusCannotWriteFile,
                 "cannot save " + path.string() + ": " + what + ": " + reason(error)};
  };
  {
    fs::UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd.valid())
      return fail("create", errno);
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR)
        continue;
      if (n < 0)
        return fail("write", errno);
      done += static_cast<size_t>(n);
    }
    // Flushed before the rename, or a crash could leave the real name on data that had not reached
    // the disk.
    if (::fsync(fd.get()) != 0)
      return fail("flush", errno);
    // Some file systems report a failed write as late as close, so its result counts too.
    if (const int error = fd.close_checked(); error != 0)
      return fail("close", error);
  }
  std::error_code ec;
  if (keep_backup && std::filesystem::exists(path, ec)) {
    std::filesystem::path backup = path;
    backup.replace_extension(".bak");
    // link() refuses an existing name, so the previous backup has to go first.
    std::filesystem::remove(backup, ec);
    // The link gives the old data a second name, so `path` stays present until the rename replaces
    // it.
    if (::link(path.c_str(), backup.c_str()) != 0) {
      // Hard links may be refused (another file system); a copy keeps the old file too.
      std::filesystem::copy_file(path, backup, std::filesystem::copy_options::overwrite_existing,
                                 ec);
      if (ec)
        return fail("keep " + backup.string(), ec.value());
    }
  }
  if (::rename(temp.c_str(), path.c_str()) != 0)
    return fail("rename", errno);
  return Success{};
}

}  // namespace platform::cad
