// Text helpers of the plug-in.
// Thread: any.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The parts of `text` between occurrences of `separator`, empty parts kept; an empty text
// has no parts.
std::vector<std::string> SplitString(std::string_view text, std::string_view separator);
// The leading decimal number of a text (blanks first allowed), 0 when there is none.
double LeadingNumber(std::string_view text);
// The leading decimal integer of a text, as _ttol reads it; 0 when there is none.
long LeadingInteger(std::string_view text);
