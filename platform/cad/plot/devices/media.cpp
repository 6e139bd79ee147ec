/*
 * Builds the fixed media lists of the plot devices from one table of ISO sheets, and finds sizes
 * by canonical name. The names made for file and pen plotters carry their size, so
 * media_from_canonical_name can rebuild such a sheet from the text alone, while find_media matches
 * a name against a list and so keeps that entry's margins. Each list is built on first use and
 * then shared.
 */
#include "platform/cad/plot/devices/media.h"

#include <cstdio>
#include <cstdlib>

#include "platform/text/case.h"

namespace platform::cad::plot {
namespace {

constexpr double kMillimetresPerInch = 25.4;
// Margins of the file plotters' ISO sheets, and of a pen plotter's.
constexpr double kFilePlotterMarginMm = 5.79;
constexpr double kPenPlotterMarginMm = 10.0;

struct IsoSheet {
  const char* name;
  double long_mm;
  double short_mm;
};
constexpr IsoSheet kIsoSheets[] = {
    {"A0", 1189, 841}, {"A1", 841, 594}, {"A2", 594, 420}, {"A3", 420, 297}, {"A4", 297, 210}};

std::string size_text(double a, double b, const char* separator) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f%s%.2f", a, separator, b);
  return text;
}

// For ISO, A3, 420 and 297 the canonical name is ISO_A3_(420.00_x_297.00_MM); the localized one
// shows the prefix's underscores as spaces.
MediaSize make_media(const std::string& prefix, const char* sheet, double w, double h,
                     double margin) {
  MediaSize m;
  m.canonical_name = prefix + "_" + sheet + "_(" + size_text(w, h, "_x_") + "_MM)";
  std::string shown = prefix;
  for (char& c : shown)
    c = c == '_' ? ' ' : c;
  m.localized_name = shown + " " + sheet + " (" + size_text(w, h, " x ") + " 毫米)";
  m.width_mm = w;
  m.height_mm = h;
  m.margin_left_mm = m.margin_bottom_mm = m.margin_right_mm = m.margin_top_mm = margin;
  return m;
}

// Five sheets, two orientations and two kinds of margin make 20 entries, the full-bleed ones
// first.
std::vector<MediaSize> iso_list(double margin) {
  std::vector<MediaSize> list;
  for (const IsoSheet& s : kIsoSheets) {
    list.push_back(make_media("ISO_full_bleed", s.name, s.long_mm, s.short_mm, 0));
    list.push_back(make_media("ISO_full_bleed", s.name, s.short_mm, s.long_mm, 0));
  }
  for (const IsoSheet& s : kIsoSheets) {
    list.push_back(make_media("ISO", s.name, s.long_mm, s.short_mm, margin));
    list.push_back(make_media("ISO", s.name, s.short_mm, s.long_mm, margin));
  }
  return list;
}

}  // namespace

const std::vector<MediaSize>& iso_file_plotter_media() {
  // A local static is initialised once, even when several threads call, so callers can share the
  // returned reference.
  static const std::vector<MediaSize> list = iso_list(kFilePlotterMarginMm);
  return list;
}

const std::vector<MediaSize>& iso_pen_plotter_media() {
  static const std::vector<MediaSize> list = iso_list(kPenPlotterMarginMm);
  return list;
}

const std::vector<MediaSize>& printer_media() {
  static const std::vector<MediaSize> list = [] {
    constexpr double kPrinterMarginMm = 4.23;
    std::vector<MediaSize> l;
    for (const IsoSheet& s : kIsoSheets) {
      MediaSize m;
      m.canonical_name = s.name;
      m.localized_name = s.name;
      m.width_mm = s.short_mm;
      m.height_mm = s.long_mm;
      m.margin_left_mm = m.margin_bottom_mm = m.margin_right_mm = m.margin_top_mm =
          kPrinterMarginMm;
      l.push_back(m);
    }
    return l;
  }();
  return list;
}

// In ISO_A3_(420.00_x_297.00_MM) the first strtod stops at _x_ and the second at _MM, leaving 420
// by 297. A name ending in (8.50_x_11.00_Inches) gives 215.9 by 279.4 mm.
std::optional<MediaSize> media_from_canonical_name(std::string_view canonical_name) {
  size_t open = canonical_name.rfind('(');
  size_t close = canonical_name.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open)
    return std::nullopt;
  // strtod needs a terminated string, and end points into this copy, so it must outlive the
  // parsing.
  std::string inner(canonical_name.substr(open + 1, close - open - 1));
  char* end = nullptr;
  double w = std::strtod(inner.c_str(), &end);
  if (end == inner.c_str() || std::string_view(end).substr(0, 3) != "_x_")
    return std::nullopt;
  const char* rest = end + 3;
  double h = std::strtod(rest, &end);
  if (end == rest || w <= 0 || h <= 0)
    return std::nullopt;
  std::string_view unit(end);
  double factor = 0;
  if (unit == "_MM")
    factor = 1;
  else if (unit == "_Inches")
    factor = kMillimetresPerInch;
  else
    return std::nullopt;
  MediaSize m;
  m.canonical_name = std::string(canonical_name);
  m.localized_name = m.canonical_name;
  m.width_mm = w * factor;
  m.height_mm = h * factor;
  return m;
}

// The pointer leads into list and is good only while that list lives unchanged.
const MediaSize* find_media(const std::vector<MediaSize>& list, std::string_view canonical_name) {
  for (const MediaSize& m : list) {
    if (platform::text::equals_ignore_case(m.canonical_name, canonical_name))
      return &m;
  }
  return nullptr;
}

}  // namespace platform::cad::plot
