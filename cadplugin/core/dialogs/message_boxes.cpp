/*
 * Narrows one message box step by step: ShowInfoMsgRes loads a string for ShowInfoMsg, which fixes
 * the style and calls ShowMsgBox, which loads the caption for ShowMsgBoxEx. ShowAppMsgBox stays
 * off that path and uses the framework's own box.
 */
#include "cadplugin/core/dialogs/message_boxes.h"

#include "cadplugin/core/base/acorel_resources.h"
#include "platform/ui/dialogs/resources.h"
#include "platform/ui/users/message_box.h"

namespace ui = platform::ui;

int ShowMsgBoxEx(std::string_view caption, std::string_view text, ui::Uint style) {
  return ui::message_box(ui::kNoWindow, text, caption, style);
}

int ShowMsgBox(std::string_view text, ui::Uint style) {
  return ShowMsgBoxEx(ui::load_string(IDS_ACOREL_TOOL_CAPTION), text, style);
}

void ShowInfoMsg(std::string_view text) {
  ShowMsgBox(text, ui::MB_OK | ui::MB_ICONINFORMATION);
}

void ShowInfoMsgRes(int stringId) {
  ShowInfoMsg(ui::load_string(stringId));
}

int ShowAppMsgBox(std::string_view text, ui::Uint style) {
  return ui::app_message_box(text, style);
}
