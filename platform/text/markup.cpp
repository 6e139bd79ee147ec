/*
 * Replaces markup characters in one pass over the input, so the ampersand of an entity just
 * written is not escaped again.
 */
#include "platform/text/markup.h"

namespace platform::text {

std::string escape_markup(std::string_view text, MarkupQuotes quotes) {
  const bool escape_quotes = quotes == MarkupQuotes::kEscape;
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += escape_quotes ? "&quot;" : "\"";
        break;
      case '\'':
        out += escape_quotes ? "&#39;" : "'";
        break;
      // Bytes of multi-byte UTF-8 characters pass through here unchanged, as none equals an ASCII
      // mark.
      default:
        out.push_back(c);
    }
  }
  return out;
}

}  // namespace platform::text
