/*
 * Splits a text at a separator and reads the number at its start.
 */
#include "cadplugin/core/text_helpers.h"

#include <cstdlib>

// Split at ",", the text "a,,b" gives "a", "" and "b".
std::vector<std::string> SplitString(std::string_view text, std::string_view separator) {
  std::vector<std::string> parts;
  if (text.empty())
    return parts;
  // An empty separator would be found at the same place again and again, and the loop below would
  // never end.
  if (separator.empty())
    return {std::string(text)};
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      parts.emplace_back(text.substr(start));
      return parts;
    }
    parts.emplace_back(text.substr(start, at - start));
    start = at + separator.size();
  }
}

double LeadingNumber(std::string_view text) {
  // strtod needs a terminating null, which a string_view does not promise.
  const std::string copy(text);
  return std::strtod(copy.c_str(), nullptr);
}

long LeadingInteger(std::string_view text) {
  const std::string copy(text);
  return std::strtol(copy.c_str(), nullptr, 10);
}
