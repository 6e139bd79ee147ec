// The automation objects of plotting: a document's active layout with its plot
// configuration, and its plot object, by typed calls or by dispatch id (automation.h).
//
// A layout's values live in the drawing's Layout object (its plot settings) and change
// only through the host's plot settings validator: a value it refuses is an automation
// error with the validator's description, and the layout keeps its old value. The plot
// object plots the document's current layout (the layout manager's) with the settings
// the layout holds when the plot starts; BACKGROUNDPLOT's value at that moment goes into
// the job. After a plot, the layout's custom scale is the scale the plot used (after a
// fit, the fitted one), so GetCustomScale answers it.
// Thread: the host's UI thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/cad/host/automation_values.h"
#include "platform/cad/plot/layout_settings.h"

namespace platform::cad {
class Host;
class Layout;
}  // namespace platform::cad

namespace platform::cad::automation {

class Document;

class Layout final : public Object {
 public:
  // The layout of `document` named `name` ("Model" or a paper-space layout).
  Layout(Host& host, std::shared_ptr<Document> document, std::string name)
      : host_(host), document_(std::move(document)), name_(std::move(name)) {}
  const std::string& name() const { return name_; }
  // The settings as the drawing holds them now.
  [[nodiscard]] Result<plot::LayoutSettings> settings() const;

  [[nodiscard]] Result<void> set_config_name(const std::string& name);
  [[nodiscard]] Result<void> set_canonical_media_name(const std::string& name);
  [[nodiscard]] Result<void> set_style_sheet(const std::string& name);
  [[nodiscard]] Result<void> set_standard_scale(std::int32_t index);
  [[nodiscard]] Result<void> set_custom_scale(double numerator, double denominator);
  // {numerator, denominator}.
  [[nodiscard]] Result<std::vector<double>> custom_scale() const;
  // {width, height} of the media in the layout's paper units.
  [[nodiscard]] Result<std::vector<double>> paper_size() const;
  // Two corners in display coordinates of the document's current view; the window to
  // plot is what they enclose, in drawing coordinates.
  [[nodiscard]] Result<void> set_window_to_plot(const std::vector<double>& lower_left,
                                                const std::vector<double>& upper_right);

  Result<Value> invoke(std::int32_t id, int kind, const std::vector<Value>& args) override;

 private:
  // The drawing's Layout object, while the document is open and has the layout.
  Result<cad::Layout*> record() const;
  // Changes the settings through `change`; nothing is written when it fails.
  template <class Change>
  Result<void> update(Change change);

  Host& host_;
  std::shared_ptr<Document> document_;
  std::string name_;
};

class Plot final : public Object {
 public:
  Plot(Host& host, std::shared_ptr<Document> document)
      : host_(host), document_(std::move(document)) {}
  // PlotToFile and PlotToDevice: false (the reason on the command line) when the plot
  // failed; an empty configuration plots with the layout's own.
  [[nodiscard]] Result<bool> plot_to_file(const std::string& file, const std::string& config);
  [[nodiscard]] Result<bool> plot_to_device(const std::string& config);
  // DisplayPlotPreview (1: the full preview).
  [[nodiscard]] Result<void> display_plot_preview(std::int32_t preview_type);

  Result<Value> invoke(std::int32_t id, int kind, const std::vector<Value>& args) override;

 private:
  Result<bool> run(bool to_device, const std::string& file, const std::string& config);

  Host& host_;
  std::shared_ptr<Document> document_;
};

}  // namespace platform::cad::automation
