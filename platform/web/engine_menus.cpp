// JavaScript dialogs and context menus of the pages (UI thread).
#include <algorithm>

#include "platform/web/engine.h"

namespace platform::web {
namespace {

// A name outside this list falls through to kAlert, so an unknown kind still shows its message and
// gets an answer.
JsDialogType dialog_type(const std::string& name) {
  if (name == "confirm")
    return JsDialogType::kConfirm;
  if (name == "prompt")
    return JsDialogType::kPrompt;
  if (name == "beforeunload")
    return JsDialogType::kBeforeUnload;
  return JsDialogType::kAlert;
}

}  // namespace

// The page's script stands still until Page.handleJavaScriptDialog is sent, so each path has to
// lead to one answer: from the client's handler if it returns true, else from the suppress branch,
// else from the engine's own dialogs.
void Engine::on_dialog(const std::shared_ptr<Browser>& browser, const DevToolsEvent& event) {
  const JsonView p(event.params);
  const JsDialogType type = dialog_type(p["type"].text());
  const std::string message = p["message"].text();
  const std::string default_prompt = p["defaultPrompt"].text();
  const std::string session = event.session;
  // Holds its own copy of the session id, as the event may be gone when the answer comes. The
  // engine is held by plain pointer and must still exist then.
  JsDialogCallback callback([this, session](bool accept, const std::string& input) {
    Json::Value answer;
    answer["accept"] = accept;
    answer["promptText"] = input;
    pipe_->send(session, "Page.handleJavaScriptDialog", answer);
  });
  bool suppress = false;
  if (auto* handler = browser->client_->js_dialog_handler())
    if (handler->on_js_dialog(*browser, p["url"].text(), type, message, default_prompt, callback,
                              &suppress))
      return;
  // Accepting a beforeunload means leaving the page, so a suppressed one does not hold up the
  // navigation.
  if (suppress) {
    // Dropped: an alert returns, a confirm or prompt answers as cancelled.
    callback.continue_dialog(type == JsDialogType::kAlert || type == JsDialogType::kBeforeUnload,
                             "");
    return;
  }
  EngineDialogs* dialogs = &this->dialogs();
  switch (type) {
    case JsDialogType::kAlert:
      dialogs->alert(*browser, message);
      callback.continue_dialog(true, "");
      break;
    case JsDialogType::kConfirm:
    case JsDialogType::kBeforeUnload:
      callback.continue_dialog(dialogs->confirm(*browser, message), "");
      break;
    case JsDialogType::kPrompt: {
      // No value means cancelled, while an empty text is a real answer: "" sends accept true,
      // nullopt sends accept false.
      auto text = dialogs->prompt(*browser, message, default_prompt);
      callback.continue_dialog(text.has_value(), text.value_or(""));
      break;
    }
  }
}

// The type flags choose the default items, the handler changes and shows the menu, and the chosen
// command goes to the handler first. Without a handler there is no menu.
void Engine::on_context_menu(const std::shared_ptr<Browser>& browser, const FrameInfo& frame,
                             const ContextMenuParams& params) {
  auto* handler = browser->client_->context_menu_handler();
  if (!handler)
    return;
  MenuModel model;
  if (params.type_flags & (kContextMenuPage | kContextMenuFrame)) {
    model.add_item(kMenuIdBack, "Back");
    model.add_item(kMenuIdForward, "Forward");
    model.add_item(kMenuIdReload, "Reload");
  }
  // Either this group or the lone Copy below, so that selected text in an input field does not
  // list Copy twice.
  if (params.type_flags & kContextMenuEditable) {
    model.add_item(kMenuIdUndo, "Undo");
    model.add_item(kMenuIdRedo, "Redo");
    model.add_separator();
    model.add_item(kMenuIdCut, "Cut");
    model.add_item(kMenuIdCopy, "Copy");
    model.add_item(kMenuIdPaste, "Paste");
    model.add_item(kMenuIdDelete, "Delete");
    model.add_separator();
    model.add_item(kMenuIdSelectAll, "Select All");
  } else if (params.type_flags & kContextMenuSelection) {
    model.add_item(kMenuIdCopy, "Copy");
  }
  // The view-source id carries Inspect here: run_standard_command opens the developer tools for
  // it.
  if (settings_.remote_debugging)
    model.add_item(kMenuIdViewSource, "Inspect");
  // Comes before the empty check, so a handler can put items into a menu that had none by default.
  handler->on_before_context_menu(*browser, frame, params, model);
  if (model.items().empty())
    return;
  // 0 or an id the model does not hold ends here, so nothing runs that the menu did not offer.
  int command = handler->run_context_menu(*browser, params, model);
  if (command == 0 || !model.has(command))
    return;
  if (!handler->on_context_menu_command(*browser, frame, params, command))
    run_standard_command(*browser, frame, command);
}

// Ids with neither a case nor an entry in kEditing do nothing, so a handler must deal with its own
// ids itself. The default menu does not offer ReloadNoCache and StopLoad; a handler can add them.
void Engine::run_standard_command(Browser& browser, const FrameInfo& frame, int command_id) {
  // The names go into a script unescaped, which works because they are fixed words without quotes.
  static const std::map<int, const char*> kEditing = {
      {kMenuIdUndo, "undo"},          {kMenuIdRedo, "redo"},   {kMenuIdCut, "cut"},
      {kMenuIdCopy, "copy"},          {kMenuIdPaste, "paste"}, {kMenuIdDelete, "delete"},
      {kMenuIdSelectAll, "selectAll"}};
  switch (command_id) {
    case kMenuIdBack:
      return browser.go_back();
    case kMenuIdForward:
      return browser.go_forward();
    case kMenuIdReload:
      return browser.reload(false);
    case kMenuIdReloadNoCache:
      return browser.reload(true);
    case kMenuIdStopLoad:
      return browser.stop_load();
    case kMenuIdViewSource: {
      BrowserSettings tools;
      tools.parent = browser.window();
      tools.rect = kDevToolsRect;
      tools.client = browser.client();
      // A menu item answers nothing: a browser that is gone shows no tools.
      (void)browser.show_dev_tools(tools, kDevToolsInspectX, kDevToolsInspectY);
      return;
    }
    default:
      break;
  }
  // Runs in the frame the menu was opened on: execCommand acts on its own document and would miss
  // a selection in an iframe if run in the main frame.
  auto it = kEditing.find(command_id);
  if (it != kEditing.end())
    browser.execute_javascript(std::string("document.execCommand('") + it->second + "')", frame.id);
}

// Goes on after a match, so each item with this id gets the label. False when there is none.
bool MenuModel::set_label(int command_id, const std::string& label) {
  bool found = false;
  for (auto& item : items_)
    if (item.command_id == command_id) {
      item.label = label;
      found = true;
    }
  return found;
}

bool MenuModel::has(int command_id) const {
  return std::any_of(items_.begin(), items_.end(),
                     [&](const Item& i) { return i.command_id == command_id; });
}

}  // namespace platform::web
