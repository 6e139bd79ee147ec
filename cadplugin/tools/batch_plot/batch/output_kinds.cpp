#include "cadplugin/tools/batch_plot/batch/output_kinds.h"

bool IsOutputOn(const CPlotCheckSettings& s, OutputKind kind) {
  auto isOne = [](const std::string& setting) { return setting == "1"; };
  switch (kind) {
    case OutputKind::kDwg:
      return isOne(s.CreateDwg) && s.bCreateDwg;
    case OutputKind::kPlt:
      return isOne(s.CreatePlt) && s.bCreatePlt;
    case OutputKind::kPdf:
      return isOne(s.CreatePdf) && s.bCreatePdf;
    case OutputKind::kDwf:
      return isOne(s.CreateDwf) && s.bCreateDwf;
  }
  return false;
}

const PlottedKind& PlottedKindOf(OutputKind kind) {
  for (const PlottedKind& plotted : kPlottedKinds)
    if (plotted.kind == kind)
      return plotted;
  return kPlottedKinds[0];  // kDwg has no row: a caller asks only for the plotted kinds
}
