#include "platform/cad/base/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/cad/base/status.h"
#include "platform/fs/attributes.h"
#include "platform/fs/fd_io.h"
#include "platform/fs/pending_file.h"
#include "platform/fs/unique_fd.h"
#include "platform/fs/win_error.h"
#include "platform/text/case.h"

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
  auto not_regular = [&] {
    return Error{kStatusCannotReadFile, "cannot open " + path.string() + ": not a regular file"};
  };
  // A pipe or device would block the open or the read for ever: refused before opening,
  // and the open itself never waits (the file may be swapped in between).
  struct stat before {};
  if (::stat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode))
    return not_regular();
  fs::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) {
    int error = errno;
    if (error == ENOENT || error == ENOTDIR) {
      return Error{kStatusFileNotFound, "drawing file not found: " + path.string()};
    }
    return Error{kStatusCannotReadFile, "cannot open " + path.string() + ": " + reason(error)};
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
    return not_regular();
  ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  size_t size = info.st_size > 0 ? static_cast<size_t>(info.st_size) : 0;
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
  fs::ReadOutcome got = fs::read_exact(fd_.get(), into, room);
  if (got.error != 0) {
    return Error{kStatusCannotReadFile, "cannot read " + path_.string() + ": " + reason(got.error)};
  }
  return got.bytes;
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

Result<void> check_replaceable(const std::filesystem::path& path) {
  // A pipe, device or folder under the name is no drawing to replace: renamed away to the
  // backup, it would be gone from where the system keeps it.
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
    return Error{kStatusCannotWriteFile, "cannot save " + path.string() + ": not a regular file"};
  // The layer's rule for a read-only file: never replaced, with the system's error.
  if (fs::is_read_only(path)) {
    return Error{fs::ERROR_ACCESS_DENIED, "cannot save " + path.string() + ": " +
                                              fs::system_message(fs::ERROR_ACCESS_DENIED)};
  }
  return Success{};
}

std::filesystem::path backup_path(const std::filesystem::path& path) {
  std::filesystem::path backup = path;
  // "plan.bak" would be its own backup: its old file is kept as "plan.bak.bak".
  if (text::equals_ignore_case(path.extension().string(), kBackupExtension))
    return backup += kBackupExtension;
  return backup.replace_extension(kBackupExtension);
}

Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view bytes,
                                   bool keep_backup) {
  if (Result<void> replaceable = check_replaceable(path); !replaceable.ok())
    return replaceable;
  auto fail = [&](const std::string& what, const std::string& why) -> Result<void> {
    return Error{kStatusCannotWriteFile, "cannot save " + path.string() + ": " + what + ": " + why};
  };
  // A drawing is user data: synced under a temporary name before it takes its own
  // (platform/fs/pending_file.h). The pending file removes itself on every failure below.
  Result<fs::PendingFile> pending = fs::PendingFile::create_beside(path);
  if (!pending.ok())
    return fail("create", pending.error().message);
  if (Result<void> written = pending.value().write(bytes); !written.ok())
    return fail("write", written.error().message);
  std::error_code ec;
  if (keep_backup && std::filesystem::exists(path, ec)) {
    const std::filesystem::path backup = backup_path(path);
    std::filesystem::remove(backup, ec);
    if (::link(path.c_str(), backup.c_str()) != 0) {
      // Hard links may be refused (another file system); a copy keeps the old file too.
      std::filesystem::copy_file(path, backup, std::filesystem::copy_options::overwrite_existing,
                                 ec);
      if (ec)
        return fail("keep " + backup.string(), reason(ec.value()));
    }
  }
  if (Result<void> placed = pending.value().commit(/*replace=*/true); !placed.ok())
    return fail("rename", placed.error().message);
  return Success{};
}

}  // namespace platform::cad
