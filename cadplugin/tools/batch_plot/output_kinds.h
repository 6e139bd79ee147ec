// The batch manager's four outputs and the switch of each: the kind's setting is "1" (the
// plug-in offers it) and its run-time switch is on (the output options chose it).
// Thread: any.
#pragma once

#include "cadplugin/core/base/client_settings.h"

enum class OutputKind { kDwg, kPlt, kPdf, kDwf };

bool IsOutputOn(const CPlotCheckSettings& s, OutputKind kind);
