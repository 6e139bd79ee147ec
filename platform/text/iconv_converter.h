// The iconv holder of the code page conversions. Internal to platform/text.
#pragma once

#include <iconv.h>

#include <string>

namespace platform::text::detail {

// One iconv conversion descriptor, closed with its holder. Not safe to share between
// threads: iconv_t keeps state.
class IconvConverter {
 public:
  // A holder of no descriptor.
  IconvConverter() : cd_(kInvalid) {}
  // An invalid holder (valid() false) when iconv does not know either name.
  IconvConverter(const char* to, const char* from);
  ~IconvConverter();
  IconvConverter(IconvConverter&& other) noexcept;
  IconvConverter& operator=(IconvConverter&& other) noexcept;
  IconvConverter(const IconvConverter&) = delete;
  IconvConverter& operator=(const IconvConverter&) = delete;

  bool valid() const { return cd_ != kInvalid; }

  // Converts as much as possible; returns the errno that stopped it (0 when all is done),
  // with the descriptor back in its initial state. `in` and `in_left` advance past what
  // was consumed; what was converted is appended to `out`.
  int step(const char*& in, size_t& in_left, std::string& out);

 private:
  static inline const iconv_t kInvalid = reinterpret_cast<iconv_t>(-1);
  iconv_t cd_;
};

}  // namespace platform::text::detail
