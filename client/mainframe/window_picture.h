// The main window (and a secondary frame) as a person would see it: the frame with its caption and
// status bar, and in the view the page the browser shows (Chromium draws the page in a process of
// its own; its picture is laid into the view's place).
// Thread: the main (UI) thread; it waits for the browser's picture.
#pragma once

#include <filesystem>

#include "platform/result.h"
#include "platform/ui/paint/image.h"

class CFileFrame;
class CMainFrame;

// Without a browser (or when it gives no picture) the view shows as the kit paints it.
platform::Result<platform::ui::Image> RenderMainWindow(CMainFrame& frame);
// A secondary frame the same way (a page window with its page).
platform::Result<platform::ui::Image> RenderFileFrame(CFileFrame& frame);
platform::Result<void> SaveMainWindowPng(CMainFrame& frame, const std::filesystem::path& path);
