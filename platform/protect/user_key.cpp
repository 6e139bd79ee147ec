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

#include "platform/fs/folders.h"
#include "platform/fs/unique_fd.h"
#include "platform/protect/protect.h"

namespace platform::protect {
namespace {

constexpr std::string_view kKeyMagic = "ATPK";
constexpr uint8_t kKeyVersion = 1;
constexpr size_t kKeyFileBytes = 4 + 1 + kKeyBytes;
constexpr size_t kTempNameRandomBytes = 8;

// A file name that is removed when the holder goes (the temporary key file).
class RemovedOnExit {
 public:
  explicit RemovedOnExit(std::filesystem::path file) : file_(std::move(file)) {}
  RemovedOnExit(const RemovedOnExit&) = delete;
  RemovedOnExit& operator=(const RemovedOnExit&) = delete;
  ~RemovedOnExit() { ::unlink(file_.c_str()); }

 private:
  std::filesystem::path file_;
};

Error io_error(const std::string& what, const std::filesystem::path& file) {
  return Error{kErrorIoDevice, what + " " + file.string() + ": " + std::strerror(errno)};
}

bool read_exactly(int fd, uint8_t* buffer, size_t size, size_t* got_total) {
  size_t total = 0;
  while (total <= size) {
    // One byte more than wanted, to notice a file that is too long.
    ssize_t got = ::read(fd, buffer + total, size + 1 - total);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      return false;
    if (got == 0)
      break;
    total += static_cast<size_t>(got);
  }
  *got_total = total;
  return true;
}

Result<UserKey> read_key(const std::filesystem::path& file) {
  fs::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) {
    if (errno == ENOENT)
      return Error{kErrorInvalidData, "no protection key " + file.string()};
    return io_error("cannot open", file);
  }
  uint8_t buffer[kKeyFileBytes + 1];
  size_t got = 0;
  if (!read_exactly(fd.get(), buffer, kKeyFileBytes, &got))
    return io_error("cannot read", file);
  if (got != kKeyFileBytes || std::memcmp(buffer, kKeyMagic.data(), kKeyMagic.size()) != 0 ||
      buffer[kKeyMagic.size()] != kKeyVersion) {
    return Error{kErrorIoDevice, "the protection key file " + file.string() + " is damaged"};
  }
  UserKey key;
  std::memcpy(key.data(), buffer + kKeyMagic.size() + 1, kKeyBytes);
  return key;
}

std::string random_hex(size_t bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::vector<uint8_t> random(bytes);
  std::string text;
  if (RAND_bytes(random.data(), static_cast<int>(random.size())) != 1)
    return text;
  for (uint8_t byte : random) {
    text += kHex[byte >> 4];
    text += kHex[byte & 0xF];
  }
  return text;
}

// Writes a new key file under a temporary name and links it to `file` unless
// another process made `file` meanwhile.
Result<void> make_key_file(const std::filesystem::path& file) {
  if (!fs::ensure_folder(file.parent_path()))
    return io_error("cannot make", file.parent_path());
  uint8_t contents[kKeyFileBytes];
  std::memcpy(contents, kKeyMagic.data(), kKeyMagic.size());
  contents[kKeyMagic.size()] = kKeyVersion;
  if (RAND_bytes(contents + kKeyMagic.size() + 1, static_cast<int>(kKeyBytes)) != 1) {
    return Error{kErrorGenFailure, "no random bytes for a protection key"};
  }
  const std::string suffix = random_hex(kTempNameRandomBytes);
  if (suffix.empty())
    return Error{kErrorGenFailure, "no random bytes for a file name"};
  std::filesystem::path temp = file;
  temp += ".new-" + std::to_string(::getpid()) + "-" + suffix;

  fs::UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!fd.valid())
    return io_error("cannot make", temp);
  RemovedOnExit remove_temp(temp);
  // The umask could have taken bits away, never added any; set the mode exactly.
  if (::fchmod(fd.get(), 0600) != 0)
    return io_error("cannot protect", temp);
  size_t written = 0;
  while (written < kKeyFileBytes) {
    ssize_t n = ::write(fd.get(), contents + written, kKeyFileBytes - written);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return io_error("cannot write", temp);
    written += static_cast<size_t>(n);
  }
  if (::fsync(fd.get()) != 0 || fd.close_checked() != 0)
    return io_error("cannot write", temp);
  if (::link(temp.c_str(), file.c_str()) != 0 && errno != EEXIST)
    return io_error("cannot make", file);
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
