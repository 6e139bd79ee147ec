/*
 * Tells whether an output kind is produced: its setting must be exactly "1" and its flag set, so
 * "1" with the flag off gives false.
 */
#include "cadplugin/tools/batch_plot/output_kinds.h"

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
