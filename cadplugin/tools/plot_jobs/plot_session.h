// What the three plot jobs share: the plot-setting set applied to the active layout of
// the active drawing through the host's automation objects, the window or area to plot,
// the call that plots, and the paper size and scale read back afterwards.
//
// A session holds the automation objects for one plot and gives them back when it ends;
// when it switched BACKGROUNDPLOT off it restores the old value then, on every way out.
// Thread: the host's UI thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cadplugin/tools/plot_set.h"
#include "platform/cad/db/geometry.h"
#include "platform/cad/host/automation.h"
#include "platform/cad/host/host_api.h"
#include "platform/result.h"

// An automation value of a point: a one-dimensional array of two reals, x then y.
platform::cad::automation::Value MakePointVariant(double x, double y);

// The command-line texts of one job kind for the settings it could not change; each
// takes the set's value for its "%s" (a text without one ignores it).
struct PlotSetMessages {
  const char* plotter;
  const char* paper;
  const char* style;
};

// How the job kind turns the set's orientation into a plot rotation.
enum class RotationRule {
  kLandscapeIsZero,  // PDF and DWF: 横向 0, 纵向 1, exchanged when field 29 is set
  kLandscapeIsOne,   // PLT: 横向 1, 纵向 0 whatever field 29 says
};

class PlotSession {
 public:
  PlotSession(platform::cad::Host& host, const PlotSet& set) : m_host(host), m_set(set) {}
  ~PlotSession();
  PlotSession(const PlotSession&) = delete;
  PlotSession& operator=(const PlotSession&) = delete;

  // Attaches to the active drawing and applies the set. With `window` the corners (user
  // coordinates) are converted into display coordinates in place, widened by `widen` on
  // each side, and become the window to plot; else the area is the extents
  // (`extents` 1) or the display, unless the layout plots a view. A setting the layout
  // refuses is told with `messages` and the plot goes on; any other automation error
  // ends the set-up.
  [[nodiscard]] platform::Result<void> Prepare(int window, platform::cad::Point3d& corner1,
                                               platform::cad::Point3d& corner2, double widen,
                                               int extents, RotationRule rotation,
                                               const PlotSetMessages& messages);

  [[nodiscard]] platform::Result<void> Preview();
  [[nodiscard]] platform::Result<bool> PlotToFile(const std::string& file);
  [[nodiscard]] platform::Result<bool> PlotToDevice();
  // The layout's paper size (width, height) and its custom scale as one ratio.
  [[nodiscard]] platform::Result<void> ReadPaperAndScale(double* width, double* height,
                                                         double* ratio);
  // The layout's plot rotation (0 to 3).
  [[nodiscard]] platform::Result<int> Rotation();

 private:
  platform::Result<platform::cad::automation::Value> Get(std::int32_t id);
  platform::Result<void> Put(std::int32_t id, platform::cad::automation::Value value);
  platform::Result<platform::cad::automation::Value> Call(
      const platform::cad::automation::ObjectPtr& object, std::int32_t id,
      std::vector<platform::cad::automation::Value> args);
  platform::Result<std::string> GetText(std::int32_t id);
  // Sets a name the validator checks when it differs (ignoring case); a refusal is told.
  platform::Result<void> SetNameIfOther(std::int32_t id, const std::string& current,
                                        const std::string& wanted, const std::string& put,
                                        const char* message);

  platform::cad::Host& m_host;
  const PlotSet& m_set;
  platform::cad::automation::ObjectPtr m_document;
  platform::cad::automation::ObjectPtr m_plot;
  platform::cad::automation::ObjectPtr m_layout;
  bool m_bRestoreBackgroundPlot = false;
  std::string m_strBackgroundPlot;
};
