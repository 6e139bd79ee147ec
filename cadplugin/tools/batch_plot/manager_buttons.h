// The batch manager's buttons as the kit draws them: each with its picture (an icon or a
// bitmap resource, tool_pictures.h), flat without a border, and the hand cursor over it.
// Thread: the host's UI thread.
#pragma once

#include "platform/ui/dialogs/dialog.h"

// Sets up the manager's buttons that `dialog` holds.
void SetUpManagerButtons(platform::ui::Dialog& dialog);
