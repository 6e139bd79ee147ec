#include "platform/fs/temp_name.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "platform/fs/win_error.h"
#include "platform/fs/windows_name.h"

namespace platform::fs {
namespace {

// The unique part is a 16-bit number other than 0, as on Windows.
constexpr unsigned kUniqueNumberCount = 0xFFFF;
// Characters of the prefix that the name keeps.
constexpr int kPrefixCharacterCount = 3;

// The first `count` UTF-8 characters of `text`.
std::string first_characters(const std::string& text, int count) {
  std::size_t end = 0;
  for (int taken = 0; end < text.size() && taken < count; ++taken) {
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
      ++end;
  }
  return text.substr(0, end);
}

}  // namespace

Result<std::filesystem::path> make_temp_file(const std::filesystem::path& folder,
                                             const std::string& prefix) {
  std::string pre = first_characters(prefix, kPrefixCharacterCount);
  if (!pre.empty() && !is_valid_windows_name(pre))
    return windows_error(ERROR_INVALID_NAME);
  // Start at a random number so that processes do not walk the same names in step.
  static thread_local std::mt19937 generator{std::random_device{}()};
  unsigned start = generator() % kUniqueNumberCount;
  for (unsigned step = 0; step < kUniqueNumberCount; ++step) {
    unsigned unique = (start + step) % kUniqueNumberCount + 1;
    char hex[8];
    std::snprintf(hex, sizeof hex, "%X", unique);
    std::filesystem::path candidate = folder / (pre + hex + ".tmp");
    int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return candidate;
    }
    if (errno != EEXIST)
      return error_from_errno(errno, candidate);
  }
  return windows_error(ERROR_FILE_EXISTS);
}

}  // namespace platform::fs
