/*
 * Tells whether an output kind is offered and switched on, and finds the table row of a plotted
 * kind. IsOutputOn asks IsOutputOffered first, so a run-time switch left on has no effect unless
 * the kind's setting is exactly "1".
 */
#include "cadplugin/tools/batch_plot/batch/output_kinds.h"

bool IsOutputOffered(const CPlotCheckSettings& s, OutputKind kind) {
  switch (kind) {
    case OutputKind::kDwg:
      return s.CreateDwg == "1";
    case OutputKind::kPlt:
      return s.CreatePlt == "1";
    case OutputKind::kPdf:
      return s.CreatePdf == "1";
    // Leaves the switch for the final return, so every path returns a value.
    case OutputKind::kDwf:
      break;
  }
  return s.CreateDwf == "1";
}

bool IsOutputOn(const CPlotCheckSettings& s, OutputKind kind) {
  if (!IsOutputOffered(s, kind))
    return false;
  switch (kind) {
    case OutputKind::kDwg:
      return s.bCreateDwg;
    case OutputKind::kPlt:
      return s.bCreatePlt;
    case OutputKind::kPdf:
      return s.bCreatePdf;
    case OutputKind::kDwf:
      break;
  }
  return s.bCreateDwf;
}

const PlottedKind& PlottedKindOf(OutputKind kind) {
  for (const PlottedKind& plotted : kPlottedKinds)
    if (plotted.kind == kind)
      return plotted;
  return kPlottedKinds[0];  // kDwg has no row: a caller asks only for the plotted kinds
}
