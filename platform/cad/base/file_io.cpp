#include "platform/cad/base/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/cad/base/status.h"
#include "platform/fs/unique_fd.h"

namespace platform::cad {

namespace {

std::string reason(int error) {
  return std::strerror(error);
}

}  // namespace

Result<std::string> read_whole_file(const std::filesystem::path& path) {
  Result<FileBytes> bytes = read_file_bytes(path);
  if (!bytes.ok())
    return bytes.error();
  return std::string(bytes.value().view());
}

Result<ReadFile> ReadFile::open(const std::filesystem::path& path) {
  fs::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) {
    int error = errno;
    if (error == ENOENT || error == ENOTDIR) {
      return Error{kStatusFileNotFound, "drawing file not found: " + path.string()};
    }
    return Error{kStatusCannotReadFile, "cannot open " + path.string() + ": " + reason(error)};
  }
  struct stat info {};
  size_t size =
      ::fstat(fd.get(), &info) == 0 && info.st_size > 0 ? static_cast<size_t>(info.st_size) : 0;
  return ReadFile(std::move(fd), size, path);
}

Result<size_t> ReadFile::read(char* into, size_t room) {
  for (;;) {
    ssize_t n = ::read(fd_.get(), into, room);
    if (n >= 0)
      return static_cast<size_t>(n);
    if (errno != EINTR) {
      return Error{kStatusCannotReadFile, "cannot read " + path_.string() + ": " + reason(errno)};
    }
  }
}

Result<size_t> ReadFile::read_full(char* into, size_t room) {
  size_t done = 0;
  while (done < room) {
    Result<size_t> n = read(into + done, room - done);
    if (!n.ok())
      return n.error();
    if (n.value() == 0)
      break;
    done += n.value();
  }
  return done;
}

Result<FileBytes> read_file_bytes(const std::filesystem::path& path) {
  Result<ReadFile> file = ReadFile::open(path);
  if (!file.ok())
    return file.error();
  // One allocation of the file's size, then reads straight into it (the size may change
  // while reading: the loop reads to the end whatever it is).
  size_t room = file.value().size_when_opened() + 1;
  MemoryBlock bytes(room);
  size_t done = 0;
  for (;;) {
    if (done == room) {
      size_t larger = room * 2 + 4096;
      MemoryBlock grown(larger);
      std::memcpy(grown.data(), bytes.data(), done);
      bytes = std::move(grown);
      room = larger;
    }
    Result<size_t> n = file.value().read(reinterpret_cast<char*>(bytes.data()) + done, room - done);
    if (!n.ok())
      return n.error();
    if (n.value() == 0)
      break;
    done += n.value();
  }
  return FileBytes{std::move(bytes), done};
}

Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view bytes,
                                   bool keep_backup) {
  std::filesystem::path temp = path;
  temp += ".saving-" + std::to_string(::getpid());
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
    if (::fsync(fd.get()) != 0)
      return fail("flush", errno);
    if (const int error = fd.close_checked(); error != 0)
      return fail("close", error);
  }
  std::error_code ec;
  if (keep_backup && std::filesystem::exists(path, ec)) {
    std::filesystem::path backup = path;
    backup.replace_extension(".bak");
    std::filesystem::remove(backup, ec);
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
