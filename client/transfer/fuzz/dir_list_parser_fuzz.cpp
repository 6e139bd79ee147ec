// libFuzzer target: every line of the input through the listing parser, as List does.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "client/transfer/dir_list_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  nsFTP::CDirListParser parser([] { return std::int64_t{1797373800}; });
  nsFTP::CFTPFileStatus status;
  while (!input.empty()) {
    std::size_t lf = input.find('\n');
    // An owned copy, so that the sanitizer sees the line's real end.
    std::string line(input.substr(0, lf));
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    // A name longer than its line was read from outside it; an entry needs a name.
    if (parser.Parse(status, line) &&
        (status.m_strName.size() > line.size() || status.m_strName.empty()))
      __builtin_trap();
    input = lf == std::string_view::npos ? std::string_view() : input.substr(lf + 1);
  }
  return 0;
}
