// Text and path helpers of the plug-in.
// Thread: any.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/cad/db/geometry.h"

// The fields of `text`: it is cut at each occurrence of any character of `separators`,
// and the next field starts as many characters later as `separators` has (so "||" is
// taken whole). Empty fields stay; an empty text gives one empty field.
std::vector<std::string> SplitString(std::string_view text, std::string_view separators);
// The leading decimal number of a text (blanks first allowed), 0 when there is none.
double LeadingNumber(std::string_view text);
// The leading decimal integer of a text, as _ttol reads it; 0 when there is none.
long LeadingInteger(std::string_view text);

// A window from "w,h,x1,y1,x2,y2" or "a,b,w,h,x1,y1,x2,y2": the corners widened by
// 0.0001 on each side. Any other count of fields is false.
bool ParseExtents(std::string_view text, platform::cad::Point3d* lowerLeft,
                  platform::cad::Point3d* upperRight);
// Whether the window of such a text has an area: its four numbers finite, the two x apart
// and the two y apart. A window of one point plots a blank sheet; one of letters reads as
// zeros, or as no number at all.
bool ExtentsHaveArea(std::string_view text);
// Upper-cased, with the characters a file name cannot hold replaced.
void MakeSafeFileName(std::string& text);
std::string RemoveSpaces(std::string_view text);
bool EqualIgnoreSpaces(std::string_view a, std::string_view b);
bool EqualNoCase(std::string_view a, std::string_view b);
// The target's path relative to the host drawing's folder, lower-cased ("../c/r.dwg",
// "./r.dwg"); the whole target lower-cased when the two share no first component.
std::string GetRelativePath(std::string_view host, std::string_view target);
// A sheet's area as a multiple of A1 (594 x 841 mm), to the nearest eighth, "%.3f".
std::string FormatA1Multiple(double width, double height);
// The name the batch tools call it by.
inline std::string FormatA0Multiple(double width, double height) {
  return FormatA1Multiple(width, height);
}
// The position of a name in the standard plot scale list; -1 when it is none of them.
int GetStdScaleIndex(std::string_view name);
