/*
 * Decodes the control codes in drawing texts into plain UTF-8. Single-line and multiline texts
 * have separate scanners, since their codes differ, but both try the Unicode escape first and
 * share its encoder. Each scanner walks the text once by index, and a recognised code moves the
 * index to its own last character, from where the loop steps on.
 */
#include "platform/cad/plot/paint/text_codes.h"

#include <cctype>
#include <cstdlib>

namespace platform::cad::plot {
namespace {

void append_utf8(std::string& out, unsigned long code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    // U+4E2D becomes the bytes E4 B8 AD: the top 4 bits, then two groups of 6.
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// "\U+XXXX" at `i`: the code point, and the length taken; 0 when it is not one.
size_t unicode_escape(std::string_view text, size_t i, unsigned long* code) {
  // The length test comes first so that the indexes after it stay inside the text. The code is
  // written only on success.
  if (i + 7 > text.size() || text[i] != '\\' || (text[i + 1] != 'U' && text[i + 1] != 'u') ||
      text[i + 2] != '+')
    return 0;
  for (size_t k = i + 3; k < i + 7; ++k) {
    if (!std::isxdigit(static_cast<unsigned char>(text[k])))
      return 0;
  }
  *code = std::strtoul(std::string(text.substr(i + 3, 4)).c_str(), nullptr, 16);
  return 7;
}

}  // namespace

std::string decode_text_codes(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned long code = 0;
    if (size_t n = unicode_escape(text, i, &code); n > 0) {
      append_utf8(out, code);
      i += n - 1;
      continue;
    }
    // Needs a character after the two percent signs; a pair that ends the text is copied as it
    // stands.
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
      // The underline and overline toggles arrive here having added nothing.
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
    // A backslash that ends the contents has no code to start, so it is kept as a character.
    if (c != '\\' || i + 1 >= s.size()) {
      lines.back() += c;
      continue;
    }
    unsigned long code = 0;
    // Must come before the switch, whose default case would take the U for a formatting code and
    // skip to the next semicolon.
    if (size_t n = unicode_escape(s, i, &code); n > 0) {
      append_utf8(lines.back(), code);
      i += n - 1;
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
        // For "\S1^2;" the text between the S and the semicolon is "1^2", which is shown as "1/2".
        // Without a semicolon the stack runs to the end.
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
        // The argument is dropped with its semicolon; when there is none, everything to the end is
        // dropped.
        i = end == std::string_view::npos ? s.size() : end;
        break;
      }
    }
  }
  return lines;
}

}  // namespace platform::cad::plot
