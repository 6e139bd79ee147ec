// Case-insensitive comparison of inside (UTF-8) texts, as Windows compares file
// names, registry and INI names: character by character after simple Unicode case
// folding (ASCII, Latin, Greek, Cyrillic, full-width letters and the rest that the
// Unicode tables map one to one). Invalid UTF-8 bytes compare as themselves.
// Thread: any.
#pragma once

#include <string>
#include <string_view>

namespace platform::text {

std::string to_lower(std::string_view utf8);
std::string to_upper(std::string_view utf8);

// <0, 0, >0 like strcmp, on the folded texts.
int compare_ignore_case(std::string_view a, std::string_view b);
bool equals_ignore_case(std::string_view a, std::string_view b);

// Hash and equality that agree with equals_ignore_case, for unordered containers.
struct IgnoreCaseHash {
  size_t operator()(std::string_view s) const;
};
struct IgnoreCaseEqual {
  bool operator()(std::string_view a, std::string_view b) const { return equals_ignore_case(a, b); }
};
struct IgnoreCaseLess {
  using is_transparent = void;  // maps keyed by text find a string_view without a copy
  bool operator()(std::string_view a, std::string_view b) const {
    return compare_ignore_case(a, b) < 0;
  }
};

}  // namespace platform::text
