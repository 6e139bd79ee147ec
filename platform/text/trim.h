// Trimming: the blanks to drop are a parameter, as each format has its own (an INI file
// also drops Ctrl-Z, a DXF line only spaces and tabs). Thread: any.
#pragma once

#include <string_view>

namespace platform::text {

// Spaces and tabs.
inline constexpr std::string_view kSpacesAndTabs = " \t";
// What C's isspace() takes in the "C" locale.
inline constexpr std::string_view kAsciiWhiteSpace = " \t\n\v\f\r";

inline std::string_view trim_start(std::string_view text,
                                   std::string_view blanks = kSpacesAndTabs) {
  size_t first = text.find_first_not_of(blanks);
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

inline std::string_view trim_end(std::string_view text, std::string_view blanks = kSpacesAndTabs) {
  size_t last = text.find_last_not_of(blanks);
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

inline std::string_view trim(std::string_view text, std::string_view blanks = kSpacesAndTabs) {
  return trim_end(trim_start(text, blanks), blanks);
}

}  // namespace platform::text
