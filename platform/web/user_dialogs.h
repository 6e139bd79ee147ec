// UserEngineDialogs: the engine's own dialogs shown through the UI kit's User, so that a
// person answers them (a test answers them with a ScriptedUser).
//
// - alert: a message box captioned "<host> 显示" with OK;
// - confirm and before-unload: the same box with OK and Cancel, Cancel the default, so
//   that nobody's absence confirms anything;
// - prompt: a dialog captioned like the boxes, with the message, an edit (id
//   kPromptEditId) holding the default text, OK and Cancel; at a terminal it is asked there,
//   and with nobody to answer it is cancelled at once and standard error says so;
// - save_file: the UI kit's save dialog titled "另存为", starting in the folder and with
//   the name of the suggested path, asking before it replaces a file.
// Thread: the engine's UI thread (the dialogs are modal there).
#pragma once

#include "platform/web/handlers.h"

namespace platform::web {

// Control ids of the prompt dialog.
inline constexpr int kPromptTextId = 1001;
inline constexpr int kPromptEditId = 1002;
// The title of the save dialog.
inline constexpr const char* kSaveDialogTitle = "另存为";

class UserEngineDialogs : public EngineDialogs {
 public:
  void alert(Browser& browser, const std::string& message) override;
  bool confirm(Browser& browser, const std::string& message) override;
  std::optional<std::string> prompt(Browser& browser, const std::string& message,
                                    const std::string& default_text) override;
  std::optional<std::string> save_file(Browser& browser,
                                       const std::string& suggested_path) override;
};

// The caption of the engine's dialogs for a page at `url`: its host (and port) followed
// by " 显示"; "此网页显示" for an address without a host.
std::string engine_dialog_caption(const std::string& url);

}  // namespace platform::web
