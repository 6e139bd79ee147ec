// What the listing parser fuzzer checks: every line of the input goes through the parser as
// List gives it; an entry it accepts has a name, and no longer a name than its line holds.
// Returns what was broken, empty when nothing was.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "client/transfer/dir_list_parser.h"

namespace nsFTP::fuzz {

inline std::string check_listing_input(std::string_view input) {
  CDirListParser parser([] { return std::int64_t{1797373800}; });
  CFTPFileStatus status;
  while (!input.empty()) {
    std::size_t lf = input.find('\n');
    // An owned copy, so that the sanitizer sees the line's real end.
    std::string line(input.substr(0, lf));
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (parser.Parse(status, line)) {
      if (status.m_strName.empty())
        return "an entry without a name";
      if (status.m_strName.size() > line.size())
        return "a name read from outside its line";
    }
    input = lf == std::string_view::npos ? std::string_view() : input.substr(lf + 1);
  }
  return {};
}

}  // namespace nsFTP::fuzz
