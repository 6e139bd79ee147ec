#include "client/app/version_text.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/text/encoding.h"

namespace {

constexpr std::string_view kBlanks = " \t\r\n\v\f";

std::string_view Trim(std::string_view text) {
  size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos)
    return {};
  size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

// The parts as numbers; nothing when a part is empty or holds anything but digits.
// Leading zeros are dropped so that long parts still compare by value.
std::optional<std::vector<std::string>> NumericParts(std::string_view text) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t dot = text.find('.', start);
    std::string_view part = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (part.empty() ||
        !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;
    size_t nonzero = part.find_first_not_of('0');
    parts.emplace_back(nonzero == std::string_view::npos ? "0" : part.substr(nonzero));
    if (dot == std::string_view::npos)
      break;
    start = dot + 1;
  }
  return parts;
}

// -1, 0 or 1 for two digit strings without leading zeros.
int CompareNumbers(const std::string& a, const std::string& b) {
  if (a.size() != b.size())
    return a.size() < b.size() ? -1 : 1;
  return a < b ? -1 : (a == b ? 0 : 1);
}

}  // namespace

bool IsNewerVersionText(const std::string& strOffered, const std::string& strOwn) {
  std::string_view offered = Trim(strOffered);
  std::string_view own = Trim(strOwn);
  auto offeredParts = NumericParts(offered);
  auto ownParts = NumericParts(own);
  if (offeredParts && ownParts) {
    size_t count = std::max(offeredParts->size(), ownParts->size());
    for (size_t i = 0; i < count; ++i) {
      std::string a = i < offeredParts->size() ? (*offeredParts)[i] : "0";
      std::string b = i < ownParts->size() ? (*ownParts)[i] : "0";
      int order = CompareNumbers(a, b);
      if (order != 0)
        return order > 0;
    }
    return false;
  }
  // The texts compare as UTF-16, as the Windows client compared its CStrings.
  return platform::text::utf8_to_utf16(offered) > platform::text::utf8_to_utf16(own);
}
