// The control codes inside drawing texts, turned into what a plot shows: "%%c" (Ø), "%%d"
// (°), "%%p" (±), "%%%" and the underline and overline toggles of single-line texts;
// "\U+XXXX" escapes; and the formatting of multiline texts, of which plots keep the
// paragraphs (\P) and the characters (stacked fractions as "a/b").
// Thread: any.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::cad::plot {

std::string decode_text_codes(std::string_view text);

// The lines of a multiline text's contents, without formatting codes.
std::vector<std::string> mtext_lines(std::string_view contents);

}  // namespace platform::cad::plot
