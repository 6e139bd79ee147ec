// Browser: one page of the engine (a page target), with its frames, tied to a window of
// platform::win (a child of the host's window, or a top-level window for a pop-up).
//
// Commands are handed to the engine and return at once (loading, script, closing), as
// the engine's own browser calls do; evaluate() and screenshot() wait for the answer.
// Thread: any. Browsers live as long as the engine holds them or a caller keeps one.
#pragma once

#include <json/json.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "platform/web/handlers.h"
#include "platform/web/render_process.h"
#include "platform/win/types.h"

namespace platform::web {

class Engine;
struct BrowserSettings;

// How long evaluate() and screenshot() wait unless told otherwise: a renderer answers late
// while its page runs long script or the machine is loaded; only one that never answers
// waits this long.
inline constexpr std::chrono::milliseconds kBrowserCallTimeoutMs{60000};

class Browser : public std::enable_shared_from_this<Browser> {
 public:
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  int identifier() const { return identifier_; }
  win::Hwnd window() const;
  BrowserClient* client() const { return client_; }
  // A pop-up, also one adopted into a browser of the host's (LifeSpanHandler::on_new_window).
  bool is_popup() const { return popup_; }
  // Whether documents of the platform's origin in this browser may call the extensions
  // (BrowserSettings::offer_extensions); no other document ever may.
  bool offers_extensions_to(std::string_view url, std::string_view platform_origin) const;
  // Whether a document committed in the main frame (false for a window that only
  // started a download).
  bool has_document() const;
  bool closed() const;

  FrameInfo main_frame() const;
  // The frame with that identifier, if the page still has it.
  std::optional<FrameInfo> frame(std::int64_t id) const;
  std::vector<FrameInfo> frames() const;
  std::string url() const;

  void load_url(const std::string& url);
  void reload(bool ignore_cache = false);
  void stop_load();
  void go_back();
  void go_forward();
  // Asks the life-span handler (do_close) unless forced, then closes the page. Returns at
  // once; nothing happens when the browser is closed or gone by then.
  void close(bool force = false);

  // Runs script in a frame (0 or an unknown id: the main frame) without waiting. While a
  // native call of this browser's page waits for its handler, the script is queued and
  // runs after the call has returned, in order.
  void execute_javascript(const std::string& code, std::int64_t frame_id = 0);
  // The frame shows `html` under the address `url` (an error page, say).
  void load_string(const std::string& html, const std::string& url, std::int64_t frame_id = 0);
  // Runs script and answers its value (JSON-able values only). Never call it from a
  // native handler of this page: the page waits for that handler.
  Result<Json::Value> evaluate(const std::string& code, std::int64_t frame_id = 0,
                               std::chrono::milliseconds timeout = kBrowserCallTimeoutMs);
  // The page as a PNG image.
  Result<std::string> screenshot(std::chrono::milliseconds timeout = kBrowserCallTimeoutMs);
  // Moves the browser's window (the host's frame was resized); a headed engine's
  // chromeless window follows.
  void set_bounds(const win::Rect& rect);

  // Opens the engine's developer tools for this page as a new browser made with
  // `settings` (its address is the tools' own), their elements panel showing the element
  // at x, y of the page: the tools' inspect mode takes a click there.
  Result<std::shared_ptr<Browser>> show_dev_tools(const BrowserSettings& settings, int x, int y);

  // Sends a message to one side of the engine for this browser: kRenderer reaches the
  // RenderProcessHandler (renderer thread), kBrowser the client (UI thread), each with
  // the other side as the source. Returns at once; false when the browser is closed.
  bool send_process_message(ProcessId target, ProcessMessage message);

 private:
  friend class Engine;
  friend class EngineBridge;
  friend class EngineTargets;
  Browser(Engine* engine, int identifier, BrowserClient* client, bool popup)
      : engine_(engine), identifier_(identifier), client_(client), popup_(popup) {}

  // Guarded by the targets' lock (engine_targets.h).
  struct FrameRecord {
    std::int64_t id = 0;
    std::string devtools_id;
    std::string parent;   // devtools id of the parent frame; "" for the main frame
    std::string session;  // the session that owns the frame (an OOPIF has its own)
    std::string url;
    int context_id = 0;          // the default script context of the current document
    std::string context_origin;  // that context's origin ("" when opaque)
    bool error_page = false;
    int http_status = 0;
    std::string loading_url;          // the address of its latest document request
    bool error_reported = false;      // that load's failure has reached the load handler
    bool navigation_pending = false;  // a Page.navigate of the host's awaits its reply
    std::uint64_t navigation = 0;     // counts the host's navigations of the frame
  };

  FrameRecord* find_frame_locked(std::int64_t id);
  FrameRecord* main_frame_locked();

  // The native calls of its page. Guarded by the bridge's lock (engine_bridge.h).
  struct NativeCalls {
    // Calls whose handler runs now.
    int waiting = 0;
    // Script sent meanwhile: frame id and code.
    std::deque<std::pair<std::int64_t, std::string>> queued_scripts;
    // Call id -> answer (the replays), oldest first in answered_order.
    std::map<std::string, std::string> answered;
    std::deque<std::string> answered_order;
    // Document token -> number of its latest call, oldest first in latest_order.
    std::map<std::string, int> latest;
    std::deque<std::string> latest_order;
  };

  Engine* const engine_;
  const int identifier_;
  BrowserClient* const client_;
  std::atomic<bool> popup_;
  std::atomic<bool> offers_extensions_{true};
  // The locks of what follows are the engine's (the bridge's for calls_, the targets' for the
  // page state), so no ATELION_GUARDED_BY names them: the analysis cannot tie a browser to its
  // engine.
  NativeCalls calls_;
  // Everything below is the page state, guarded by the targets' lock.
  win::Hwnd window_ = win::kNoWindow;
  std::string target_id_;
  std::string session_;
  std::string opener_target_;
  std::string start_url_;
  bool created_ = false;  // on_after_created was reported
  bool popup_decided_ = false;
  bool has_document_ = false;
  bool closed_ = false;
  bool adopted_ = false;                       // took a pop-up's page over; its own page is dropped
  bool target_pending_ = false;                // its own page was asked for and is not yet claimed
  bool app_window_ = false;                    // shows in the headed engine's chromeless window
  bool navigated_ = false;                     // a real address committed in the main frame
  std::function<void()> on_begun_;             // runs once its page has begun (tools)
  std::map<std::string, FrameRecord> frames_;  // by devtools frame id
  std::map<std::string, std::string> strings_;  // address -> html for load_string
  std::vector<PopupRequest> window_opens_;      // from Page.windowOpen, by address
};

}  // namespace platform::web
