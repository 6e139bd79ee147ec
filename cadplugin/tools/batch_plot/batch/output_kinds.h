// The batch manager's four outputs and the switch of each: the kind's setting is "1" (the
// plug-in offers it) and its run-time switch is on (the output options chose it). The
// plotted three, each with the node's set it takes, the job that plots it, the extension
// of its file, its name in prompts and boxes and the box that refuses an upload without
// it, in one table.
// Thread: any.
#pragma once

#include <optional>

#include "cadplugin/core/base/client_settings.h"
#include "cadplugin/tools/plot_jobs/file_job_kind.h"
#include "cadplugin/tools/plot_node.h"

enum class OutputKind { kDwg, kPlt, kPdf, kDwf };

// The kind's setting alone is "1": the plug-in offers it, whatever the output options say.
bool IsOutputOffered(const CPlotCheckSettings& s, OutputKind kind);
bool IsOutputOn(const CPlotCheckSettings& s, OutputKind kind);

struct PlottedKind {
  OutputKind kind;
  PlotSetSlot slot;
  // The file job that plots it, whose file lies beside the DWG output; none: the PDF job,
  // whose printers may put the file elsewhere (the node's output text says where).
  std::optional<FileJobKind> fileJob;
  const char* extension;  // of its file beside the DWG output
  const char* label;
  int missingStringId;  // the box that refuses to upload a frame without the output
};
inline constexpr PlottedKind kPlottedKinds[] = {
    {OutputKind::kPlt, PlotSetSlot::kPlt, FileJobKind::kPlt, "plt", "PLT", 39032},
    {OutputKind::kPdf, PlotSetSlot::kPdf, std::nullopt, "pdf", "PDF", 39033},
    {OutputKind::kDwf, PlotSetSlot::kDwf, FileJobKind::kDwf, "dwf", "DWF", 39034},
};
// The row of a plotted kind; kDwg is none of them.
const PlottedKind& PlottedKindOf(OutputKind kind);

// The order a run makes a frame's outputs in (the PLT after the drawing, whose stamp layers
// it shows), and the order a preview shows them in.
inline constexpr OutputKind kRunOrder[] = {OutputKind::kPdf, OutputKind::kDwf, OutputKind::kDwg,
                                           OutputKind::kPlt};
inline constexpr OutputKind kPreviewOrder[] = {OutputKind::kPlt, OutputKind::kDwf,
                                               OutputKind::kPdf};
