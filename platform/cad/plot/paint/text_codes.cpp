#include "platform/cad/plot/paint/text_codes.h"

#include <cctype>
#include <optional>

#include "platform/text/unicode_escape.h"
#include "platform/text/utf8.h"

namespace platform::cad::plot {

std::string decode_text_codes(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (std::optional<char32_t> cp = text::read_unicode_escape(text, i)) {
      text::append_utf8(out, *cp);
      --i;  // the loop steps past the escape's last character
      continue;
    }
    if (text.substr(i, 2) == "%%" && i + 2 < text.size()) {
      char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 2])));
      i += 2;
      if (c == 'c')
        out += "\xC3\x98";
      else if (c == 'd')
        out += "\xC2\xB0";
      else if (c == 'p')
        out += "\xC2\xB1";
      else if (c == '%')
        out += '%';
      else if (c != 'u' && c != 'o')
        out += std::string("%%") + text[i];
      continue;
    }
    out += text[i];
  }
  return out;
}

std::vector<std::string> mtext_lines(std::string_view s) {
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '{' || c == '}')
      continue;
    if (c != '\\' || i + 1 >= s.size()) {
      lines.back() += c;
      continue;
    }
    if (std::optional<char32_t> cp = text::read_unicode_escape(s, i)) {
      text::append_utf8(lines.back(), *cp);
      --i;  // the loop steps past the escape's last character
      continue;
    }
    char k = s[++i];
    switch (k) {
      case 'P':
        lines.emplace_back();
        break;
      case '~':
        lines.back() += ' ';
        break;
      case '\\':
      case '{':
      case '}':
        lines.back() += k;
        break;
      case 'S': {  // stacked: \Sa^b; or a/b or a#b
        size_t end = s.find(';', i);
        std::string stack(
            s.substr(i + 1, end == std::string_view::npos ? std::string_view::npos : end - i - 1));
        for (char& ch : stack)
          ch = (ch == '^' || ch == '#') ? '/' : ch;
        lines.back() += stack;
        i = end == std::string_view::npos ? s.size() : end;
        break;
      }
      case 'L':
      case 'l':
      case 'O':
      case 'o':
      case 'K':
      case 'k':
        break;    // toggles of under-, over- and strike-through lines
      default: {  // \f...; \H...; \W...; \C...; \A...; \T...; \Q...; and the like
        size_t end = s.find(';', i);
        i = end == std::string_view::npos ? s.size() : end;
        break;
      }
    }
  }
  return lines;
}

}  // namespace platform::cad::plot
