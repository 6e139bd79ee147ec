/*
 * Turns numbers into text for the grid. The two Format functions first pass the owner's format
 * through single_conversion, so that snprintf gets either a format matching its one argument or
 * the plain default. ShortestDoubleText takes no format and searches for the precision it needs.
 */
#include "cadplugin/tools/property_grid/value_format.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

constexpr int kMaxDoubleDigits = 17;

// True when `format` has exactly one conversion and its letter is one of `letters`.
bool single_conversion(const std::string& format, std::string_view letters) {
  // "%05d 个" skips the flag 0 and the width 5, accepts d and counts one; "%d%d" counts two and
  // fails.
  int conversions = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%')
      continue;
    ++i;
    if (i < format.size() && format[i] == '%')
      continue;
    while (i < format.size() && std::strchr("-+ #0", format[i]))
      ++i;
    while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])))
      ++i;
    if (i < format.size() && format[i] == '.') {
      ++i;
      while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])))
        ++i;
    }
    // "%lf" is "%f" for printf; a size before an integer conversion would misread an int.
    if (i < format.size() && format[i] == 'l' && letters.find('f') != std::string_view::npos)
      ++i;
    // Also refuses "*" as a width, which would take a second argument, and a lone "%" at the end.
    if (i >= format.size() || letters.find(format[i]) == std::string_view::npos)
      return false;
    ++conversions;
  }
  return conversions == 1;
}

}  // namespace

std::string FormatDoubleValue(const std::string& format, double value) {
  const char* used = single_conversion(format, "eEfFgGaA") ? format.c_str() : "%g";
  char out[512];
  std::snprintf(out, sizeof out, used, value);
  return out;
}

std::string FormatIntegerValue(const std::string& format, int value) {
  const char* used = single_conversion(format, "diouxXc") ? format.c_str() : "%d";
  char out[512];
  std::snprintf(out, sizeof out, used, value);
  return out;
}

std::string ShortestDoubleText(double value) {
  char out[64];
  // 12.3456789 fails at 6 digits ("12.3457") and stops at 9. 17 digits are enough for every finite
  // double; a NaN equals nothing and runs to the end.
  for (int digits = 6; digits <= kMaxDoubleDigits; ++digits) {
    std::snprintf(out, sizeof out, "%.*g", digits, value);
    if (std::strtod(out, nullptr) == value)
      break;
  }
  return out;
}
