// The handlers a browser's client implements. Every method has an empty default, so a
// client overrides only what it needs. Unless a method says otherwise, all of them run on
// the engine's UI thread (Engine::on_ui_thread), in the order the engine reports them;
// a handler may run a modal loop there, and the engine's other notices wait meanwhile.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::web {

class Browser;
enum class ProcessId;   // render_process.h
struct ProcessMessage;  // render_process.h

struct FrameInfo {
  std::int64_t id = 0;  // the engine's 64-bit frame identifier
  std::string url;
  bool is_main = false;
};

// -- display ---------------------------------------------------------------------------
class DisplayHandler {
 public:
  virtual ~DisplayHandler() = default;
  virtual void on_title_change(Browser&, const std::string& /*title*/) {}
  virtual void on_address_change(Browser&, const FrameInfo&, const std::string& /*url*/) {}
};

// -- life span -------------------------------------------------------------------------
struct PopupRequest {
  std::string target_url;
  std::string target_name;
  bool user_gesture = false;
};

class LifeSpanHandler {
 public:
  virtual ~LifeSpanHandler() = default;
  // A page asks for a pop-up. Answer true to refuse it: no request for it reaches the
  // server. An allowed pop-up becomes a browser of the opener's client.
  virtual bool on_before_popup(Browser& /*opener*/, const FrameInfo&, const PopupRequest&) {
    return false;
  }
  // An allowed pop-up: answer a browser of the host's own, made with create_browser for
  // the view of a new window and with no address of its own, and the pop-up's page goes
  // into it (keeping its opener, its client and window being the host's; its own first
  // page is dropped). nullptr: the engine makes a pop-up browser of the opener's client.
  // Asked after on_before_popup allowed the pop-up, before any request for it leaves.
  virtual std::shared_ptr<Browser> on_new_window(Browser& /*opener*/, const PopupRequest&) {
    return nullptr;
  }
  virtual void on_after_created(Browser&) {}
  // The page itself asked to close its window (window.close()). Answer true to cancel
  // the page's closing; the host then closes the browser when it wants, with close(true)
  // so that it is not asked again. false: the browser closes as close() does.
  virtual bool on_window_closing(Browser&) { return false; }
  // The browser is about to close; answer true to keep it (only when not forced).
  virtual bool do_close(Browser&) { return false; }
  virtual void on_before_close(Browser&) {}
};

// -- load ------------------------------------------------------------------------------
class LoadHandler {
 public:
  virtual ~LoadHandler() = default;
  virtual void on_loading_state_change(Browser&, bool /*is_loading*/) {}
  virtual void on_load_start(Browser&, const FrameInfo&) {}
  // A document finished loading; `http_status` is the server's status (200, 404 ...),
  // 0 for documents that came from no server (about:, data:, a loaded string).
  virtual void on_load_end(Browser&, const FrameInfo&, int /*http_status*/) {}
  // A load failed: Chromium's numeric net error (-3 aborted, -102 refused, -105 name
  // not resolved ...), its name ("net::ERR_CONNECTION_REFUSED") and the address. No
  // on_load_end follows for the error page.
  virtual void on_load_error(Browser&, const FrameInfo&, int /*error_code*/,
                             const std::string& /*error_text*/, const std::string& /*failed_url*/) {
  }
};

// -- request ---------------------------------------------------------------------------
class RequestHandler {
 public:
  virtual ~RequestHandler() = default;
  // A frame is about to navigate; answer true to cancel: the request never leaves and
  // the frame stays where it was.
  virtual bool on_before_browse(Browser&, const FrameInfo&, const std::string& /*url*/,
                                bool /*user_gesture*/) {
    return false;
  }
  // A server asks for credentials. Whatever the answer, the engine cancels the request
  // for credentials at once, so a load never hangs on it.
  virtual void on_auth_required(Browser&, const std::string& /*origin*/,
                                const std::string& /*realm*/) {}
  virtual void on_render_process_terminated(Browser&, const std::string& /*status*/) {}
};

// -- context menu ----------------------------------------------------------------------
// Type flags of a right click (bit values kept from the engine's own).
inline constexpr int kContextMenuPage = 0x1;
inline constexpr int kContextMenuFrame = 0x2;
inline constexpr int kContextMenuLink = 0x4;
inline constexpr int kContextMenuMedia = 0x8;
inline constexpr int kContextMenuSelection = 0x10;
inline constexpr int kContextMenuEditable = 0x20;

// Standard command ids the engine carries out.
inline constexpr int kMenuIdBack = 100;
inline constexpr int kMenuIdForward = 101;
inline constexpr int kMenuIdReload = 102;
inline constexpr int kMenuIdReloadNoCache = 103;
inline constexpr int kMenuIdStopLoad = 104;
inline constexpr int kMenuIdUndo = 110;
inline constexpr int kMenuIdRedo = 111;
inline constexpr int kMenuIdCut = 112;
inline constexpr int kMenuIdCopy = 113;
inline constexpr int kMenuIdPaste = 114;
inline constexpr int kMenuIdDelete = 115;
inline constexpr int kMenuIdSelectAll = 116;
inline constexpr int kMenuIdViewSource = 132;

struct ContextMenuParams {
  int x = 0;
  int y = 0;
  int type_flags = 0;
  std::string link_url;
  std::string selection_text;
};

// The menu the engine shows for a right click: items by command id, and separators
// (id 0). The handler edits it in on_before_context_menu.
class MenuModel {
 public:
  struct Item {
    int command_id = 0;  // 0: a separator
    std::string label;
  };
  void clear() { items_.clear(); }
  void add_item(int command_id, std::string label) {
    items_.push_back({command_id, std::move(label)});
  }
  void add_separator() { items_.push_back({0, ""}); }
  // Relabels the item with that id; false when the menu holds none.
  bool set_label(int command_id, const std::string& label);
  bool has(int command_id) const;
  const std::vector<Item>& items() const { return items_; }

 private:
  std::vector<Item> items_;
};

class ContextMenuHandler {
 public:
  virtual ~ContextMenuHandler() = default;
  virtual void on_before_context_menu(Browser&, const FrameInfo&, const ContextMenuParams&,
                                      MenuModel&) {}
  // Shows the menu and answers the chosen command id, or 0 for none. The default
  // shows nothing (there is no screen).
  virtual int run_context_menu(Browser&, const ContextMenuParams&, const MenuModel&) { return 0; }
  // Answer true when the handler carried the command out; else the engine does (the
  // standard ids above).
  virtual bool on_context_menu_command(Browser&, const FrameInfo&, const ContextMenuParams&,
                                       int /*command_id*/) {
    return false;
  }
};

// -- download --------------------------------------------------------------------------
struct DownloadItem {
  std::uint32_t id = 0;
  std::string url;
  std::string suggested_name;  // a plain file name: no folder part, never ".." or empty
  std::string full_path;       // where the file goes (set once the handler chose)
  std::int64_t received_bytes = 0;
  std::int64_t total_bytes = -1;  // -1: not known
  bool in_progress = true;
  bool complete = false;
  bool canceled = false;
  int percent() const {
    return total_bytes > 0 ? static_cast<int>(received_bytes * 100 / total_bytes) : -1;
  }
};

class DownloadHandler {
 public:
  virtual ~DownloadHandler() = default;
  // Choose where the file goes: set *target_path (absolute). Leaving it empty cancels
  // the download. Setting *show_dialog asks for the engine's save dialog
  // (EngineDialogs::save_file) starting at *target_path: the path chosen there is used,
  // and a cancelled dialog cancels the download.
  virtual void on_before_download(Browser&, const DownloadItem&, std::string* /*target_path*/,
                                  bool* /*show_dialog*/) {}
  // Progress, completion and cancellation; set *cancel to stop the download.
  virtual void on_download_updated(Browser&, const DownloadItem&, bool* /*cancel*/) {}
};

// -- JavaScript dialogs ----------------------------------------------------------------
enum class JsDialogType { kAlert, kConfirm, kPrompt, kBeforeUnload };

// Answers a dialog; copyable; use it at most once, during the handler or later.
class JsDialogCallback {
 public:
  JsDialogCallback() = default;
  explicit JsDialogCallback(std::function<void(bool, const std::string&)> answer)
      : answer_(
            std::make_shared<std::function<void(bool, const std::string&)>>(std::move(answer))) {}
  void continue_dialog(bool success, const std::string& user_input) const {
    if (answer_ && *answer_) {
      auto answer = std::move(*answer_);
      *answer_ = nullptr;
      answer(success, user_input);
    }
  }

 private:
  std::shared_ptr<std::function<void(bool, const std::string&)>> answer_;
};

class JsDialogHandler {
 public:
  virtual ~JsDialogHandler() = default;
  // Answer true when the handler handles the dialog (it calls the callback). Answer
  // false to leave it to the engine: with *suppress_message set the dialog is dropped
  // (an alert returns, a confirm answers false), else the engine's own dialog is shown
  // (EngineDialogs).
  virtual bool on_js_dialog(Browser&, const std::string& /*origin_url*/, JsDialogType,
                            const std::string& /*message*/, const std::string& /*default_prompt*/,
                            JsDialogCallback /*callback*/, bool* /*suppress_message*/) {
    return false;
  }
};

// -- the client --------------------------------------------------------------------------
// What a browser reports to. Must outlive every browser created with it.
class BrowserClient {
 public:
  virtual ~BrowserClient() = default;
  virtual DisplayHandler* display_handler() { return nullptr; }
  virtual LifeSpanHandler* life_span_handler() { return nullptr; }
  virtual LoadHandler* load_handler() { return nullptr; }
  virtual RequestHandler* request_handler() { return nullptr; }
  virtual ContextMenuHandler* context_menu_handler() { return nullptr; }
  virtual DownloadHandler* download_handler() { return nullptr; }
  virtual JsDialogHandler* js_dialog_handler() { return nullptr; }
  // A message that Browser::send_process_message sent to the browser side (UI thread).
  // Answer true when it was taken.
  virtual bool on_process_message_received(Browser&, ProcessId /*source*/, const ProcessMessage&) {
    return false;
  }
};

// The engine's own dialogs: what a JavaScript dialog handler leaves to the engine, and
// the save dialog of downloads. Runs on the UI thread. UserEngineDialogs
// (user_dialogs.h) shows them through the UI kit's User, and is what the engine uses
// unless given another. This base class has nobody to ask: an alert is acknowledged and
// a confirm, prompt or save dialog is cancelled.
class EngineDialogs {
 public:
  virtual ~EngineDialogs() = default;
  virtual void alert(Browser&, const std::string& /*message*/) {}
  virtual bool confirm(Browser&, const std::string& /*message*/) { return false; }
  virtual std::optional<std::string> prompt(Browser&, const std::string& /*message*/,
                                            const std::string& /*default_text*/) {
    return std::nullopt;
  }
  // The save dialog of a download, starting at `suggested_path`: the chosen path, or
  // nothing when cancelled.
  virtual std::optional<std::string> save_file(Browser&, const std::string& /*suggested_path*/) {
    return std::nullopt;
  }
};

}  // namespace platform::web
