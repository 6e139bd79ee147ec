// The check of a frame's plot-setting sets before a plot run or a preview: each kind that
// is on needs its set, a usable plotter, and for PDF a driver that this machine has and
// that is set up to deliver its file without asking.
// Thread: the host's UI thread.
#pragma once

#include <string>
#include <vector>

#include "cadplugin/tools/plot_node.h"

struct CPlotKindsOn {
  bool plt = false;
  bool pdf = false;
  bool dwf = false;
};

// The message of the first check the frame fails; empty when it passes. `devices` are the
// host's plot devices, `defPdfDriver` the configured default PDF printer.
std::string ValidateFrameSets(const CPlotNode& node, const CPlotKindsOn& on,
                              const std::vector<std::string>& devices,
                              const std::string& defPdfDriver);
