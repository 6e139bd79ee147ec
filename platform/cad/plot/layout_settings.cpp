/*
 * Converts the plot tags of a PlotSettings record into a plain LayoutSettings value and back.
 * Reading replaces unit and plot type codes outside the known range and splits the flag word into
 * separate booleans. Writing puts the fields back under their group codes and merges the booleans
 * into the flag word the record already holds, so a read followed by a write keeps flag bits that
 * LayoutSettings has no field for.
 */
#include "platform/cad/plot/layout_settings.h"

namespace platform::cad::plot {
namespace {

constexpr std::string_view kMarker = PlotSettings::kMarker;

bool has_flag(int flags, int bit) {
  return (flags & bit) != 0;
}

}  // namespace

LayoutSettings read_layout_settings(const PlotSettings& record) {
  LayoutSettings s;
  s.config_name = record.plot_config_name();
  s.canonical_media_name = record.canonical_media_name();
  s.style_sheet = record.current_style_sheet();
  s.view_name = record.plot_view_name();
  // A code outside 0 to 2 has no enumerator, so 7 becomes kMillimeters; a later write then stores
  // 1 in place of the 7.
  int units = record.plot_paper_units();
  s.paper_units =
      units >= 0 && units <= 2 ? static_cast<PaperUnits>(units) : PaperUnits::kMillimeters;
  // Masking to two bits wraps instead of falling back: 5 becomes 1 (k90) and -1 becomes 3 (k270).
  s.rotation = static_cast<PlotRotation>(record.plot_rotation() & 3);
  int type = record.plot_type();
  s.plot_type = type >= 0 && type <= 5 ? static_cast<PlotType>(type) : PlotType::kExtents;
  s.window_min = {record.real(kMarker, 48), record.real(kMarker, 49)};
  s.window_max = {record.real(kMarker, 140), record.real(kMarker, 141)};
  int flags = record.plot_layout_flags();
  s.use_standard_scale = has_flag(flags, kFlagUseStandardScale);
  s.standard_scale = record.std_scale_type();
  s.custom_numerator = record.numerator();
  s.custom_denominator = record.denominator();
  s.origin_mm = {record.real(kMarker, 46), record.real(kMarker, 47)};
  s.centered = has_flag(flags, kFlagPlotCentered);
  s.hide_paper_space_objects = has_flag(flags, kFlagPlotHidden);
  s.plot_with_plot_styles = has_flag(flags, kFlagPlotPlotStyles);
  s.scale_lineweights = has_flag(flags, kFlagScaleLineweights);
  s.plot_lineweights = has_flag(flags, kFlagPrintLineweights);
  return s;
}

void write_layout_settings(const LayoutSettings& s, PlotSettings& record) {
  record.set_value(kMarker, 2, s.config_name);
  record.set_value(kMarker, 4, s.canonical_media_name);
  record.set_value(kMarker, 6, s.view_name);
  record.set_value(kMarker, 7, s.style_sheet);
  record.set_real(kMarker, 46, s.origin_mm.x);
  record.set_real(kMarker, 47, s.origin_mm.y);
  record.set_real(kMarker, 48, s.window_min.x);
  record.set_real(kMarker, 49, s.window_min.y);
  record.set_real(kMarker, 140, s.window_max.x);
  record.set_real(kMarker, 141, s.window_max.y);
  record.set_real(kMarker, 142, s.custom_numerator);
  record.set_real(kMarker, 143, s.custom_denominator);
  // Starts from the stored word, not from zero: with 1 + 4 stored and centring switched off, the
  // result is 1, so the unrelated bit stays.
  int flags = record.plot_layout_flags();
  auto set = [&flags](int bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); };
  set(kFlagPlotCentered, s.centered);
  set(kFlagPlotHidden, s.hide_paper_space_objects);
  set(kFlagUseStandardScale, s.use_standard_scale);
  set(kFlagPlotPlotStyles, s.plot_with_plot_styles);
  set(kFlagScaleLineweights, s.scale_lineweights);
  set(kFlagPrintLineweights, s.plot_lineweights);
  record.set_integer(kMarker, 70, flags);
  record.set_integer(kMarker, 72, static_cast<int>(s.paper_units));
  record.set_integer(kMarker, 73, static_cast<int>(s.rotation));
  record.set_integer(kMarker, 74, static_cast<int>(s.plot_type));
  record.set_integer(kMarker, 75, s.standard_scale);
}

}  // namespace platform::cad::plot
