// printf-style display formats that the grid's owner gives its number items. A format is
// used only when it holds exactly one conversion of the value's type (flags, width and
// precision allowed, "%%" as text); any other falls back to "%g" or "%d", so a format text
// can never read an argument that is not there. Thread: any.
#pragma once

#include <string>

std::string FormatDoubleValue(const std::string& format, double value);
std::string FormatIntegerValue(const std::string& format, int value);
// The shortest "%.*g" text that reads back as the same double.
std::string ShortestDoubleText(double value);
