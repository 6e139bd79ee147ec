// The plug-in's message boxes: without an owner window, through the UI kit's user.
// Thread: the host's UI thread.
#pragma once

#include <string_view>

#include "platform/ui/paint/ui_types.h"

// Answers the button pressed.
int ShowMsgBoxEx(std::string_view caption, std::string_view text, platform::ui::Uint style);
// With string 49104 "图纸批量处理工具" as the caption.
int ShowMsgBox(std::string_view text, platform::ui::Uint style);
// An information box (MB_ICONINFORMATION) with that caption.
void ShowInfoMsg(std::string_view text);
void ShowInfoMsgRes(int stringId);
// The framework's own box: the host application's name as the caption.
int ShowAppMsgBox(std::string_view text, platform::ui::Uint style = platform::ui::MB_OK);
