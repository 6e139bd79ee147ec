// The control module's resources: its strings and dialog templates, registered with the
// UI kit when the module starts. Their ids lie in the control's own range (3100-3699),
// apart from its hosts' (the test program's 100-199, the plug-ins' 39000 and up).
#pragma once

#include "platform/ui/paint/image.h"

namespace control {

void RegisterVistrelResources();
// The module's icon 128, which its browser windows carry. Modules share their host's
// one resource table here, where the host's own icon 128 lies, so the module keeps its
// icon itself.
const platform::ui::Image& VistrelIcon();

}  // namespace control
