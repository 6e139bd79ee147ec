// Escaping text for XML and HTML: the characters that would end an element early become
// entities. Thread: any.
#pragma once

#include <string>
#include <string_view>

namespace platform::text {

enum class MarkupQuotes {
  kKeep,    // element text: only "&", "<" and ">" are escaped
  kEscape,  // also '"' and "'", for text that may stand in an attribute
};

std::string escape_markup(std::string_view text, MarkupQuotes quotes);

}  // namespace platform::text
