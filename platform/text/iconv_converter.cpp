/*
 * Owns one iconv descriptor and feeds input through it in chunks of up to 4096 output bytes.
 * Moving hands the descriptor over and leaves the source invalid, so it is closed once.
 */
#include "platform/text/iconv_converter.h"

#include <cerrno>
#include <utility>

namespace platform::text::detail {

IconvConverter::IconvConverter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}

IconvConverter::~IconvConverter() {
  if (valid())
    iconv_close(cd_);
}

IconvConverter::IconvConverter(IconvConverter&& other) noexcept
    : cd_(std::exchange(other.cd_, kInvalid)) {}

IconvConverter& IconvConverter::operator=(IconvConverter&& other) noexcept {
  if (this != &other) {
    if (valid())
      iconv_close(cd_);
    cd_ = std::exchange(other.cd_, kInvalid);
  }
  return *this;
}

int IconvConverter::step(const char*& in, size_t& in_left, std::string& out) {
  char buffer[4096];
  while (in_left > 0) {
    char* in_ptr = const_cast<char*>(in);
    char* out_ptr = buffer;
    size_t out_left = sizeof buffer;
    size_t rc = iconv(cd_, &in_ptr, &in_left, &out_ptr, &out_left);
    // Appended before the result is looked at, since a failing call may already have converted a
    // part.
    out.append(buffer, static_cast<size_t>(out_ptr - buffer));
    in = in_ptr;
    if (rc != static_cast<size_t>(-1))
      continue;
    // The buffer was full; the next round reuses it for the remaining input.
    if (errno == E2BIG)
      continue;
    // Kept before the reset below, which may change errno.
    int error = errno;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    return error;
  }
  return 0;
}

}  // namespace platform::text::detail
