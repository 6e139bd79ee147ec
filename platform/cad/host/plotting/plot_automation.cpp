#include "platform/cad/host/plotting/plot_automation.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <type_traits>
#include <utility>

#include "platform/cad/db/objects.h"
#include "platform/cad/host/automation.h"
#include "platform/cad/host/automation_args.h"
#include "platform/cad/host/host_api.h"
#include "platform/cad/host/layouts.h"
#include "platform/cad/plot/plot_service.h"

namespace platform::cad::automation {

namespace {

constexpr double kMillimetresPerInch = 25.4;
// DisplayPlotPreview's argument: the full preview.
constexpr std::int32_t kFullPreview = 1;

Result<std::vector<double>> pair_arg(const std::vector<Value>& args, size_t index) {
  ATELION_ASSIGN_OR_RETURN(std::vector<double> pair, arg<std::vector<double>>(args, index));
  if (pair.size() != 2)
    return Error{kDispTypeMismatch, "argument " + std::to_string(index + 1) + " is no point"};
  return pair;
}

int integer_variable(Host& host, std::string_view name) {
  const std::string text = host.get_variable(name);
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

}  // namespace

// --- Layout ---

Result<cad::Layout*> Layout::record() const {
  cad::Document* document = document_->get();
  if (document == nullptr)
    return failure("The document was closed.");
  const Database& db = document->database();
  auto* layout = db.object_as<cad::Layout>(LayoutManager::find_layout(db, name_));
  if (layout == nullptr)
    return failure("The layout " + name_ + " has no plot settings.");
  return layout;
}

Result<plot::LayoutSettings> Layout::settings() const {
  ATELION_ASSIGN_OR_RETURN(cad::Layout * layout, record());
  return plot::read_layout_settings(*layout);
}

template <class Change>
Result<void> Layout::update(Change change) {
  ATELION_ASSIGN_OR_RETURN(cad::Layout * layout, record());
  plot::LayoutSettings settings = plot::read_layout_settings(*layout);
  const plot::PlotSettingsValidator& validator = host_.plot_service().validator();
  if (Result<void> changed = change(validator, settings); !changed.ok())
    return failure(changed.error().message);
  plot::write_layout_settings(settings, *layout);
  document_->get()->set_modified(true);
  return Success{};
}

Result<void> Layout::set_config_name(const std::string& name) {
  // The plug-in may have copied a configuration in since the lists were read.
  host_.plot_service().refresh();
  return update([&](const plot::PlotSettingsValidator& v, plot::LayoutSettings& s) {
    return v.set_plot_cfg_name(s, name);
  });
}

Result<void> Layout::set_canonical_media_name(const std::string& name) {
  return update([&](const plot::PlotSettingsValidator& v, plot::LayoutSettings& s) {
    return v.set_canonical_media_name(s, name);
  });
}

Result<void> Layout::set_style_sheet(const std::string& name) {
  return update([&](const plot::PlotSettingsValidator& v, plot::LayoutSettings& s) {
    return v.set_current_style_sheet(s, name);
  });
}

Result<void> Layout::set_standard_scale(std::int32_t index) {
  return update([&](const plot::PlotSettingsValidator& v, plot::LayoutSettings& s) {
    return v.set_std_scale_type(s, index);
  });
}

Result<void> Layout::set_custom_scale(double numerator, double denominator) {
  return update([&](const plot::PlotSettingsValidator& v, plot::LayoutSettings& s) {
    return v.set_custom_print_scale(s, numerator, denominator);
  });
}

Result<std::vector<double>> Layout::custom_scale() const {
  ATELION_ASSIGN_OR_RETURN(plot::LayoutSettings s, settings());
  return std::vector<double>{s.custom_numerator, s.custom_denominator};
}

Result<std::vector<double>> Layout::paper_size() const {
  ATELION_ASSIGN_OR_RETURN(plot::LayoutSettings s, settings());
  Result<plot::MediaSize> media = host_.plot_service().validator().media(s);
  if (!media.ok())
    return failure(media.error().message);
  const double unit = s.paper_units == plot::PaperUnits::kInches ? kMillimetresPerInch : 1.0;
  return std::vector<double>{media.value().width_mm / unit, media.value().height_mm / unit};
}

Result<void> Layout::set_window_to_plot(const std::vector<double>& lower_left,
                                        const std::vector<double>& upper_right) {
  cad::Document* document = document_->get();
  if (document == nullptr)
    return failure("The document was closed.");
  // The corners are display coordinates of the drawing window's view: every corner of
  // the display rectangle goes back through that view, and the window is what they span.
  const ViewState& view = document->view();
  Point2d low{HUGE_VAL, HUGE_VAL};
  Point2d high{-HUGE_VAL, -HUGE_VAL};
  for (double x : {lower_left[0], upper_right[0]}) {
    for (double y : {lower_left[1], upper_right[1]}) {
      Point3d world;
      trans_point(view, {x, y, 0}, kCoordDisplay, kCoordWorld, false, &world);
      low = {std::min(low.x, world.x), std::min(low.y, world.y)};
      high = {std::max(high.x, world.x), std::max(high.y, world.y)};
    }
  }
  return update([&](const plot::PlotSettingsValidator& v, plot::LayoutSettings& s) {
    return v.set_plot_window_area(s, low, high);
  });
}

Result<Value> Layout::invoke(std::int32_t id, int kind, const std::vector<Value>& args) {
  const bool put = (kind & kPropertyPut) != 0;
  auto get_only = [&](auto get) -> Result<Value> {
    ATELION_ASSIGN_OR_RETURN(plot::LayoutSettings s, settings());
    return Value(get(s));
  };
  // A property of plain value: answered from the settings, or put through `set`.
  auto property = [&](auto get, auto set) -> Result<Value> {
    if (!put)
      return get_only(get);
    using Arg = decltype(get(std::declval<const plot::LayoutSettings&>()));
    ATELION_ASSIGN_OR_RETURN(Arg value, arg<Arg>(args, 0));
    return as_value(update([&](const plot::PlotSettingsValidator& v, plot::LayoutSettings& s) {
      return set(v, s, value);
    }));
  };
  using V = const plot::PlotSettingsValidator&;
  using S = plot::LayoutSettings&;
  auto flag = [&](bool plot::LayoutSettings::*member) {
    return property([member](const plot::LayoutSettings& s) { return s.*member; },
                    [member](V, S s, bool on) -> Result<void> {
                      s.*member = on;
                      return Success{};
                    });
  };
  // A setting numbered 0 to `last` (an enumeration of the settings).
  auto numbered = [&](auto member, std::int32_t last, const char* what) {
    using Enum = std::remove_reference_t<decltype(std::declval<plot::LayoutSettings&>().*member)>;
    return property(
        [member](const plot::LayoutSettings& s) { return static_cast<std::int32_t>(s.*member); },
        [member, last, what](V, S s, std::int32_t value) -> Result<void> {
          if (value < 0 || value > last)
            return Error{kDispException,
                         std::string("Invalid ") + what + " " + std::to_string(value) + "."};
          s.*member = static_cast<Enum>(value);
          return Success{};
        });
  };
  // A name the validator checks: put through the typed setter.
  auto named = [&](std::string plot::LayoutSettings::*member,
                   Result<void> (Layout::*set)(const std::string&)) -> Result<Value> {
    if (!put)
      return get_only([member](const plot::LayoutSettings& s) { return s.*member; });
    ATELION_ASSIGN_OR_RETURN(std::string name, arg<std::string>(args, 0));
    return as_value((this->*set)(name));
  };
  switch (id) {
    case dispid::kLayoutConfigName:
      return named(&plot::LayoutSettings::config_name, &Layout::set_config_name);
    case dispid::kLayoutCanonicalMediaName:
      return named(&plot::LayoutSettings::canonical_media_name, &Layout::set_canonical_media_name);
    case dispid::kLayoutStyleSheet:
      return named(&plot::LayoutSettings::style_sheet, &Layout::set_style_sheet);
    case dispid::kLayoutPaperUnits:
      return numbered(&plot::LayoutSettings::paper_units, 2, "paper units");
    case dispid::kLayoutPlotRotation:
      return numbered(&plot::LayoutSettings::rotation, 3, "rotation");
    case dispid::kLayoutPlotType:
      return numbered(&plot::LayoutSettings::plot_type, 5, "plot type");
    case dispid::kLayoutStandardScale:
      if (put) {
        ATELION_ASSIGN_OR_RETURN(std::int32_t index, arg<std::int32_t>(args, 0));
        return as_value(set_standard_scale(index));
      }
      return get_only([](const plot::LayoutSettings& s) {
        return static_cast<std::int32_t>(s.standard_scale);
      });
    case dispid::kLayoutPlotOrigin:
      if (put) {
        ATELION_ASSIGN_OR_RETURN(std::vector<double> origin, pair_arg(args, 0));
        return as_value(update([&](V v, S s) -> Result<void> {
          v.set_plot_origin(s, {origin[0], origin[1]});
          return Success{};
        }));
      }
      return get_only([](const plot::LayoutSettings& s) {
        return std::vector<double>{s.origin_mm.x, s.origin_mm.y};
      });
    case dispid::kLayoutCenterPlot:
      return flag(&plot::LayoutSettings::centered);
    case dispid::kLayoutPlotHidden:
      return flag(&plot::LayoutSettings::hide_paper_space_objects);
    case dispid::kLayoutUseStandardScale:
      return flag(&plot::LayoutSettings::use_standard_scale);
    case dispid::kLayoutScaleLineweights:
      return flag(&plot::LayoutSettings::scale_lineweights);
    case dispid::kLayoutPlotWithLineweights:
      return flag(&plot::LayoutSettings::plot_lineweights);
    case dispid::kLayoutPlotWithPlotStyles:
      return flag(&plot::LayoutSettings::plot_with_plot_styles);
    case dispid::kLayoutGetCustomScale:
      return as_value(custom_scale());
    case dispid::kLayoutSetCustomScale: {
      ATELION_ASSIGN_OR_RETURN(double numerator, arg<double>(args, 0));
      ATELION_ASSIGN_OR_RETURN(double denominator, arg<double>(args, 1));
      return as_value(set_custom_scale(numerator, denominator));
    }
    case dispid::kLayoutGetPaperSize:
      return as_value(paper_size());
    case dispid::kLayoutSetWindowToPlot: {
      ATELION_ASSIGN_OR_RETURN(std::vector<double> lower_left, pair_arg(args, 0));
      ATELION_ASSIGN_OR_RETURN(std::vector<double> upper_right, pair_arg(args, 1));
      return as_value(set_window_to_plot(lower_left, upper_right));
    }
    default:
      return not_found(id);
  }
}

// --- Plot ---

Result<bool> Plot::run(bool to_device, const std::string& file, const std::string& config) {
  cad::Document* document = document_->get();
  if (document == nullptr)
    return failure("The document was closed.");
  Database& db = document->database();
  const std::string layout_name = host_.layouts().current_layout(*document);
  auto* layout = db.object_as<cad::Layout>(host_.layouts().active_layout(*document));
  if (layout == nullptr)
    return failure("The layout " + layout_name + " has no plot settings.");
  plot::PlotService& service = host_.plot_service();
  // The plug-in may have copied a configuration in since the lists were read.
  service.refresh();
  plot::PlotJob job;
  job.document_name = document->name();
  job.layout_name = layout_name;
  job.settings = plot::read_layout_settings(*layout);
  job.config_name = config;
  job.background_plot = integer_variable(host_, "BACKGROUNDPLOT");
  Result<plot::JobOutcome> done =
      to_device ? service.plot_to_device(db, job) : service.plot_to_file(db, job, file);
  if (!done.ok()) {
    host_.print("Plot failed: " + done.error().message + "\n");
    return false;
  }
  // What GetCustomScale answers from now on: the scale this plot used.
  job.settings.custom_numerator = done.value().plot.numerator;
  job.settings.custom_denominator = done.value().plot.denominator;
  plot::write_layout_settings(job.settings, *layout);
  return true;
}

Result<bool> Plot::plot_to_file(const std::string& file, const std::string& config) {
  if (file.empty())
    return failure("No plot file name.");
  return run(false, file, config);
}

Result<bool> Plot::plot_to_device(const std::string& config) {
  return run(true, {}, config);
}

Result<void> Plot::display_plot_preview(std::int32_t preview_type) {
  cad::Document* document = document_->get();
  if (document == nullptr)
    return failure("The document was closed.");
  if (preview_type != kFullPreview && preview_type != 0)
    return failure("Invalid preview type " + std::to_string(preview_type) + ".");
  const Database& db = document->database();
  const auto* layout = db.object_as<cad::Layout>(host_.layouts().active_layout(*document));
  if (layout == nullptr)
    return failure("The layout has no plot settings.");
  plot::PlotJob job;
  job.document_name = document->name();
  job.layout_name = host_.layouts().current_layout(*document);
  job.settings = plot::read_layout_settings(*layout);
  plot::PlotService& service = host_.plot_service();
  service.refresh();
  if (Result<void> shown = service.display_plot_preview(db, job); !shown.ok())
    return failure(shown.error().message);
  return Success{};
}

Result<Value> Plot::invoke(std::int32_t id, int kind, const std::vector<Value>& args) {
  (void)kind;
  switch (id) {
    case dispid::kPlotDisplayPlotPreview: {
      ATELION_ASSIGN_OR_RETURN(std::int32_t type, optional_arg<std::int32_t>(args, 0, 1));
      return as_value(display_plot_preview(type));
    }
    case dispid::kPlotPlotToFile: {
      ATELION_ASSIGN_OR_RETURN(std::string file, arg<std::string>(args, 0));
      ATELION_ASSIGN_OR_RETURN(std::string config, optional_arg<std::string>(args, 1, ""));
      return as_value(plot_to_file(file, config));
    }
    case dispid::kPlotPlotToDevice: {
      ATELION_ASSIGN_OR_RETURN(std::string config, optional_arg<std::string>(args, 0, ""));
      return as_value(plot_to_device(config));
    }
    default:
      return not_found(id);
  }
}

// The document's members that make the plotting objects.
Result<ObjectPtr> Document::plot() {
  ATELION_RETURN_IF_ERROR(live());
  return ObjectPtr(std::make_shared<Plot>(host_, shared_from_this()));
}

Result<ObjectPtr> Document::active_layout() {
  ATELION_ASSIGN_OR_RETURN(cad::Document * document, live());
  const std::string name = host_.layouts().current_layout(*document);
  if (LayoutManager::find_layout(document->database(), name).is_null())
    return failure("The drawing has no layout " + name + ".");
  return ObjectPtr(std::make_shared<Layout>(host_, shared_from_this(), name));
}

}  // namespace platform::cad::automation
