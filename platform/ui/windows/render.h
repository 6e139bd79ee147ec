// Any window of this process and its visible children, painted into a picture: what a
// person would see of it. Windows not made through Window (plain platform::win ones)
// show as the face colour. Thread: the windows' UI thread.
#pragma once

#include <filesystem>

#include "platform/result.h"
#include "platform/ui/paint/image.h"
#include "platform/ui/paint/ui_types.h"

namespace platform::ui {

Image render_window(Hwnd hwnd);
Result<void> save_window_png(Hwnd hwnd, const std::filesystem::path& path);

}  // namespace platform::ui
