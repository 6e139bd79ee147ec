// Paper sizes (media) of the plot devices: the canonical name a layout stores, the name
// shown to the user, the sheet and its unprintable margins, all in millimetres.
// Thread: any.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::cad::plot {

struct MediaSize {
  std::string canonical_name;  // "ISO_full_bleed_A3_(420.00_x_297.00_MM)"
  std::string localized_name;  // "ISO full bleed A3 (420.00 x 297.00 毫米)"
  double width_mm = 0;
  double height_mm = 0;
  double margin_left_mm = 0;
  double margin_bottom_mm = 0;
  double margin_right_mm = 0;
  double margin_top_mm = 0;

  double printable_width_mm() const { return width_mm - margin_left_mm - margin_right_mm; }
  double printable_height_mm() const { return height_mm - margin_bottom_mm - margin_top_mm; }
};

// The ISO sheets A0 to A4, landscape and portrait, full bleed (no margins) and with the
// margins of a vector file plotter: the media of the PDF and DWF file plotters.
const std::vector<MediaSize>& iso_file_plotter_media();
// The same sheets with the margins of a pen plotter: the media of the PLT plotter.
const std::vector<MediaSize>& iso_pen_plotter_media();
// The sheets of a Windows printer driver: "A4", "A3" (portrait, as printers list them).
const std::vector<MediaSize>& printer_media();

// The sheet of a canonical name of the form "..._(<w>_x_<h>_MM)" or "..._(<w>_x_<h>_Inches)"
// with no margins; nullopt when the name has no size in it.
std::optional<MediaSize> media_from_canonical_name(std::string_view canonical_name);

// The media in `list` named `canonical_name`, ignoring case (plug-ins set upper-cased names);
// null when none.
const MediaSize* find_media(const std::vector<MediaSize>& list, std::string_view canonical_name);

}  // namespace platform::cad::plot
