#include "platform/text/case.h"

#include <locale.h>
#include <wctype.h>

#include "platform/text/utf8.h"

namespace platform::text {
namespace {

// The Unicode case tables of the C library, through a locale of our own so that the
// process's global locale does not matter. Without C.UTF-8, only ASCII folds.
locale_t unicode_locale() {
  static locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return locale;
}

char32_t fold(char32_t cp, bool upper) {
  if (cp < 0x80) {
    if (upper)
      return (cp >= 'a' && cp <= 'z') ? cp - 32 : cp;
    return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
  }
  locale_t locale = unicode_locale();
  if (!locale)
    return cp;
  wint_t folded = upper ? towupper_l(static_cast<wint_t>(cp), locale)
                        : towlower_l(static_cast<wint_t>(cp), locale);
  return static_cast<char32_t>(folded);
}

// Folded code point at `pos`; an invalid byte stands for itself, offset past the
// Unicode range so that it never equals a real character.
char32_t next_folded(std::string_view s, size_t& pos) {
  size_t start = pos;
  bool replaced = false;
  char32_t cp = decode_utf8(s, pos, &replaced);
  if (replaced)
    return 0x110000 + static_cast<unsigned char>(s[start]);
  return fold(cp, false);
}

std::string convert(std::string_view utf8, bool upper) {
  std::string out;
  out.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) {
    size_t start = pos;
    bool replaced = false;
    char32_t cp = decode_utf8(utf8, pos, &replaced);
    if (replaced) {
      out += utf8[start];
    } else {
      append_utf8(out, fold(cp, upper));
    }
  }
  return out;
}

}  // namespace

std::string to_lower(std::string_view utf8) {
  return convert(utf8, false);
}
std::string to_upper(std::string_view utf8) {
  return convert(utf8, true);
}

int compare_ignore_case(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    char32_t ca = next_folded(a, i);
    char32_t cb = next_folded(b, j);
    if (ca != cb)
      return ca < cb ? -1 : 1;
  }
  if (i < a.size())
    return 1;
  if (j < b.size())
    return -1;
  return 0;
}

bool equals_ignore_case(std::string_view a, std::string_view b) {
  return compare_ignore_case(a, b) == 0;
}

size_t IgnoreCaseHash::operator()(std::string_view s) const {
  // FNV-1a over the folded code points.
  size_t hash = 14695981039346656037ull;
  size_t pos = 0;
  while (pos < s.size()) {
    hash ^= next_folded(s, pos);
    hash *= 1099511628211ull;
  }
  return hash;
}

}  // namespace platform::text
