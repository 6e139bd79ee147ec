// The control module's resources: its strings and dialog templates, registered with the
// UI kit when the module starts. Their ids lie in the control's own range (3100-3699),
// apart from its hosts' (the test program's 100-199, the plug-ins' 39000 and up).
#pragma once

namespace control {

void RegisterVistrelResources();

}  // namespace control
