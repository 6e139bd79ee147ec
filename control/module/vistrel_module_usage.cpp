/*
 * Keeps one usage counter for the module, made on first use.
 */
#include "control/module/vistrel_module_usage.h"

namespace control {

platform::com::ModuleUsage& ModuleUsage() {
  static platform::com::ModuleUsage usage;
  return usage;
}

}  // namespace control
