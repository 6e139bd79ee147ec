// The batch manager's four outputs and the switch of each: the kind's setting is "1" (the
// plug-in offers it) and its run-time switch is on (the output options chose it). The
// plotted three, each with the node's set it takes, the extension of its file and its name
// in prompts and boxes, in one table.
// Thread: any.
#pragma once

#include "cadplugin/core/base/client_settings.h"
#include "cadplugin/tools/plot_node.h"

enum class OutputKind { kDwg, kPlt, kPdf, kDwf };

bool IsOutputOn(const CPlotCheckSettings& s, OutputKind kind);

struct PlottedKind {
  OutputKind kind;
  PlotSetSlot slot;
  const char* extension;  // of its file, which lies beside the DWG output
  const char* label;
};
inline constexpr PlottedKind kPlottedKinds[] = {
    {OutputKind::kPlt, PlotSetSlot::kPlt, "plt", "PLT"},
    {OutputKind::kPdf, PlotSetSlot::kPdf, "pdf", "PDF"},
    {OutputKind::kDwf, PlotSetSlot::kDwf, "dwf", "DWF"},
};
// The row of a plotted kind; kDwg is none of them.
const PlottedKind& PlottedKindOf(OutputKind kind);

// The order a run makes a frame's outputs in (the PLT after the drawing, whose stamp layers
// it shows), and the order a preview shows them in.
inline constexpr OutputKind kRunOrder[] = {OutputKind::kPdf, OutputKind::kDwf, OutputKind::kDwg,
                                           OutputKind::kPlt};
inline constexpr OutputKind kPreviewOrder[] = {OutputKind::kPlt, OutputKind::kDwf,
                                               OutputKind::kPdf};
