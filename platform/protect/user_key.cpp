/*
 * Loads a user's protection key from a small file of fixed size, and in one of its two public
 * calls makes that file on first use. A missing file has an error code of its own, and only that
 * code leads to creation. The new key is not handed back directly: the file is read again, so
 * processes that race to make it all end up with the key that won the name.
 */
#include "platform/protect/user_key.h"

#include <fcntl.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "platform/fs/fd_io.h"
#include "platform/fs/folders.h"
#include "platform/fs/pending_file.h"
#include "platform/fs/unique_fd.h"
#include "platform/fs/win_error.h"
#include "platform/protect/protect_errors.h"

namespace platform::protect {
namespace {

constexpr std::string_view kKeyMagic = "ATPK";
constexpr uint8_t kKeyVersion = 1;
// The magic fills bytes 0 to 3, the version is byte 4 and the key starts at byte 5.
constexpr size_t kKeyFileBytes = 4 + 1 + kKeyBytes;
// The key file is its user's alone.
constexpr mode_t kKeyFileMode = 0600;

// The reason comes from errno, so call this before anything else can overwrite it.
Error io_error(const std::string& what, const std::filesystem::path& file) {
  return Error{kErrorIoDevice, what + " " + file.string() + ": " + std::strerror(errno)};
}

Result<UserKey> read_key(const std::filesystem::path& file) {
  fs::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) {
    // load_or_make_user_key takes this code as leave to make a key, so other failures to open,
    // such as a refused permission, must not share it.
    if (errno == ENOENT)
      return Error{kErrorInvalidData, "no protection key " + file.string()};
    return io_error("cannot open", file);
  }
  // One byte more than wanted, to notice a file that is too long.
  uint8_t buffer[kKeyFileBytes + 1];
  fs::ReadOutcome got = fs::read_exact(fd.get(), buffer, sizeof buffer);
  if (got.error != 0) {
    // io_error reads errno, so the reader's error is put there first.
    errno = got.error;
    return io_error("cannot read", file);
  }
  // The length is tested first, so the unset bytes of a short read are never compared. Files of 36
  // and 38 bytes both fail here.
  if (got.bytes != kKeyFileBytes || std::memcmp(buffer, kKeyMagic.data(), kKeyMagic.size()) != 0 ||
      buffer[kKeyMagic.size()] != kKeyVersion) {
    return Error{kErrorIoDevice, "the protection key file " + file.string() + " is damaged"};
  }
  UserKey key;
  std::memcpy(key.data(), buffer + kKeyMagic.size() + 1, kKeyBytes);
  return key;
}

// Writes a new key file through the file layer's writer (synced, under a temporary
// name) and gives it the name `file` unless another process made `file` meanwhile.
Result<void> make_key_file(const std::filesystem::path& file) {
  if (!fs::ensure_folder(file.parent_path()))
    return io_error("cannot make", file.parent_path());
  uint8_t contents[kKeyFileBytes];
  std::memcpy(contents, kKeyMagic.data(), kKeyMagic.size());
  contents[kKeyMagic.size()] = kKeyVersion;
  // The key is drawn before the pending file is made, so a failure here leaves no partial key
  // file.
  if (RAND_bytes(contents + kKeyMagic.size() + 1, static_cast<int>(kKeyBytes)) != 1) {
    return Error{kErrorGenFailure, "no random bytes for a protection key"};
  }
  fs::PendingFileOptions options;
  options.new_file_mode = kKeyFileMode;
  options.keep_target_mode = false;
  Result<fs::PendingFile> pending = fs::PendingFile::create_beside(file, options);
  if (!pending.ok())
    return Error{kErrorIoDevice, "cannot make " + file.string() + ": " + pending.error().message};
  // The umask could have taken bits away, never added any; set the mode exactly.
  if (::fchmod(pending.value().fd(), kKeyFileMode) != 0)
    return io_error("cannot protect", pending.value().temp_path());
  Result<void> written =
      pending.value().write({reinterpret_cast<const char*>(contents), kKeyFileBytes});
  if (written.ok())
    written = pending.value().commit(/*replace=*/false);
  // Losing the race counts as success: the other process's file stays, and the key drawn here is
  // dropped.
  if (!written.ok() && written.error().code != fs::ERROR_FILE_EXISTS)
    return Error{kErrorIoDevice, "cannot make " + file.string() + ": " + written.error().message};
  return Success{};
}

}  // namespace

Result<UserKey> load_user_key(const std::filesystem::path& file) {
  return read_key(file);
}

Result<UserKey> load_or_make_user_key(const std::filesystem::path& file) {
  Result<UserKey> key = read_key(file);
  if (key.ok() || key.error().code != kErrorInvalidData)
    return key;
  Result<void> made = make_key_file(file);
  if (!made.ok())
    return made.error();
  return read_key(file);
}

}  // namespace platform::protect
