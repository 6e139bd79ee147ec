// Engine: Chromium as the embedded browser engine, driven over the DevTools pipe.
//
// One engine per process. It starts the real binary with the project's own flag set, in
// a process group that never outlives the host, and runs two threads of its own: the UI
// thread, where every handler of handlers.h runs, and the renderer-thread stand-in,
// where extension calls run (extension.h). Browsers are created asynchronously: a new
// browser reaches its client's on_after_created.
//
// Settings the engine's embedding API takes but that mean nothing here: single process
// and the multi-threaded message loop are met by the engine's own threads (Chromium's
// unsupported --single-process is never used).
//
// The engine is the face its hosts use; three parts do the work behind it, each with its
// own lock: EngineTargets (engine_targets.h) routes pages and sessions to browsers,
// EngineBridge (engine_bridge.h) answers the extensions' native calls, and EngineDownloads
// (engine_downloads.h) places the downloads. The engine itself handles the rest of the
// events: loads, navigation, pop-ups, dialogs, notices, windows.
//
// Thread: start() on a thread that lives as long as the host (the main thread): the
// browser process gets SIGKILL when that thread ends. Other calls from any thread.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/mutex.h"
#include "platform/result.h"
#include "platform/web/browser.h"
#include "platform/web/chromium_process.h"
#include "platform/web/devtools_pipe.h"
#include "platform/web/engine_bridge.h"
#include "platform/web/engine_downloads.h"
#include "platform/web/engine_profile.h"
#include "platform/web/engine_targets.h"
#include "platform/web/engine_thread.h"
#include "platform/web/extension.h"
#include "platform/web/handlers.h"
#include "platform/web/render_process.h"
#include "platform/web/user_dialogs.h"

namespace platform::web {

// The remote-debugging port, opened only when EngineSettings::remote_debugging is on.
inline constexpr int kRemoteDebuggingPort = 8088;
// How long the engine may take to answer each command of its start. Only a Chromium that
// hangs waits this long (one that ends closes the pipe, which fails the start at once);
// a start on a loaded machine takes many times its usual fraction of a second, and a start
// given up leaves the client without a browser.
inline constexpr std::chrono::milliseconds kEngineStartTimeoutMs{60000};
// How long shut-down waits for Chromium to end by itself before it ends the group.
inline constexpr std::chrono::milliseconds kEngineCloseGraceMs{3000};
// The page a headed engine starts with in its chromeless window, before the first
// browser takes the window over.
inline constexpr const char* kAppStartPage = "data:text/html,<title></title>";
// Where and how large the developer tools open inside the inspected browser's window.
inline constexpr win::Rect kDevToolsRect{10, 10, 600, 400};
// The element of the page they open at.
inline constexpr int kDevToolsInspectX = 10;
inline constexpr int kDevToolsInspectY = 10;
// Answers to native calls kept per browser, so that a repeated call id is answered
// again without running the handler twice.
inline constexpr size_t kAnsweredCallsKept = 64;
// Documents whose latest call number is kept per browser, so that a call that reaches the
// host again after its answer left the replays is not run again either.
inline constexpr size_t kCallingDocumentsKept = 256;
// The largest platform page taken whole to be given the isolation header (whole_page.h).
inline constexpr size_t kWholePageLimitBytes = size_t{16} << 20;

struct EngineSettings {
  std::filesystem::path chromium = "/usr/lib/chromium/chromium";
  // The cache folder (made when missing). Required. Chromium's profile is the first folder
  // derived from it that no running engine holds (engine_profile.h): the folder itself
  // unless another engine of the same cache path runs.
  std::filesystem::path cache_path;
  // Chromium's own log; empty: logging off.
  std::filesystem::path log_file;
  std::string locale = "zh-CN";
  // The default text encoding of pages that declare none ("GB2312" for the client, ""
  // for none); written to the profile's preferences.
  std::string default_encoding;
  // Headless unless turned off; with a display (display_available()) a headed engine
  // shows the first browser in a chromeless window placed over its host window, and
  // the later ones in windows of their own.
  bool headless = true;
  // Keeps every request on loopback (a resolver that knows no other host, a dead
  // proxy). For tests and CI only.
  bool containment = false;
  // Opens the remote-debugging port kRemoteDebuggingPort. An open port hands the
  // logged-in browser to any local process, so it is off unless a setting turns it on.
  bool remote_debugging = false;
  // The port it opens; 0 lets Chromium choose a free one (for tests).
  int remote_debugging_port = kRemoteDebuggingPort;
  // Switches the host adds to the command line ("--name=value" or "--name").
  std::vector<std::string> extra_switches;
  // Documents of this origin (scheme, host and port, origin.h) get the extensions and
  // shared memory; an address of it will do ("http://127.0.0.1:8080/").
  std::string platform_origin;
  // Shows what a JavaScript dialog handler leaves to the engine and the save dialog of
  // downloads; null: a UserEngineDialogs (through the UI kit's User). Must outlive the
  // engine.
  EngineDialogs* dialogs = nullptr;
  // The hooks of the renderer side; may be null. Must outlive the engine.
  RenderProcessHandler* render_process_handler = nullptr;
  // Where downloads are written until they are complete (default: in the cache path).
  std::filesystem::path download_staging;
  // Headless: the first browser takes the blank start tab over instead of opening a page
  // of its own, so its first page comes sooner (the tab's renderer is up already).
  // (A headed engine's first browser always takes the engine's window.)
  bool first_browser_in_start_tab = false;
  // Native calls through shared memory (extension.h), about five times faster than by
  // request. The platform's documents are then cross-origin isolated by the host, each in
  // a renderer process kept for its origin, which gives them SharedArrayBuffer; other
  // pages are left as their servers made them (isolation.h). Only with strict site
  // isolation: switches that turn it off turn this off too. Off: every call takes the
  // request.
  bool shared_memory_calls = true;
  // The largest platform page the host takes whole for the isolation; a larger one that
  // says its length goes on as it came, one that does not fails its load when it passes
  // the bound.
  size_t whole_page_limit = kWholePageLimitBytes;
};

struct BrowserSettings {
  win::Hwnd parent = win::kNoWindow;  // the host window the browser's window lies in
  win::Rect rect;
  std::string url;
  BrowserClient* client = nullptr;  // must outlive the browser
  // false: no document of the browser gets the extensions, the platform's own included
  // (a page window that stands for a plain web browser). A pop-up adopted into it keeps
  // the browser's choice.
  bool offer_extensions = true;
};

// Whether an X display is there for a headed engine (DISPLAY is set).
bool display_available();

class Engine {
 public:
  // Starts Chromium and waits until it answers. Extensions are offered to every page
  // created afterwards.
  static Result<std::unique_ptr<Engine>> start(EngineSettings settings,
                                               std::vector<Extension> extensions = {});
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  // Shuts down: asks Chromium to close, then ends its process group.
  ~Engine();

  // The command line start() runs when the cache path itself is the profile (for the
  // README and the tests).
  static std::vector<std::string> command_line(const EngineSettings& settings);
  // The profile folder this engine holds.
  const std::filesystem::path& profile_folder() const { return profile_.folder(); }

  // Starts creating a browser; it reaches settings.client's on_after_created.
  Result<std::shared_ptr<Browser>> create_browser(const BrowserSettings& settings);
  std::vector<std::shared_ptr<Browser>> browsers() const;

  void set_platform_origin(std::string origin);
  std::string platform_origin() const;

  // The remote-debugging port Chromium listens on; 0 when the setting is off.
  int remote_debugging_port() const;

  // How many native calls were answered by each carrier (for tests and benchmarks): by
  // request, and through shared memory (a call the page then took by request counts twice).
  struct CallCounts {
    std::uint64_t by_request = 0;
    std::uint64_t in_shared_memory = 0;
  };
  CallCounts call_counts() const;
  pid_t process_id() const { return process_.pid(); }
  bool running() const { return !pipe_->closed(); }

  // From now on every native call of a page is answered with `reason` as its exception,
  // without running its handler (for a host that is closing); calls that run already go on.
  void refuse_calls(std::string reason);
  // Whether the handler of a native call runs now.
  bool calls_running() const;
  // Runs `handler` once, on the DevTools reader thread, when Chromium ends by itself (it
  // crashed or was killed; never for the engine's own shut-down), with Chromium's reason
  // (ChromiumProcess::reason, "" when it said nothing); at once when it has ended already.
  // Replaces a handler set before. The handler must not destroy the engine.
  void on_browser_ended(std::function<void(const std::string& reason)> handler);
  // That reason once Chromium has ended by itself; "" before.
  std::string ended_reason() const;
  bool on_ui_thread() const { return ui_->on_thread(); }
  bool on_renderer_thread() const { return renderer_->on_thread(); }
  void post_ui_task(std::function<void()> task) { ui_->post(std::move(task)); }
  void post_renderer_task(std::function<void()> task) { renderer_->post(std::move(task)); }

 private:
  friend class Browser;
  friend class EngineLaunch;  // starts Chromium here and connects on a helper thread
  Engine(EngineSettings settings, std::vector<Extension> extensions, EngineProfile profile,
         ChromiumProcess process);
  static std::vector<std::string> command_line(const EngineSettings& settings,
                                               const std::filesystem::path& profile_folder);

  // Whether the settings give the platform's documents shared memory.
  static bool shares_memory(const EngineSettings& settings);
  // start()'s first half: fills the settings' defaults, prepares the profile and starts
  // Chromium on the calling thread. The engine answers nothing until connect().
  static Result<std::unique_ptr<Engine>> launch(EngineSettings settings,
                                                std::vector<Extension> extensions);

  Result<void> connect();
  void on_pipe_closed();                          // reader thread
  void on_event(DevToolsEvent event);             // reader thread
  void handle_event(const DevToolsEvent& event);  // UI thread
  void on_attached(const DevToolsEvent& event);
  // Sets a page's or frame's session up, then runs `done`: once every command has been
  // answered (fence), or else as soon as they are written.
  void setup_session(const std::string& session, bool fence, std::function<void()> done);
  void begin_browser(const std::shared_ptr<Browser>& browser);
  void on_document_request(const std::shared_ptr<Browser>& browser, const DevToolsEvent& event);
  void on_document_request_of(const std::shared_ptr<Browser>& browser, const DevToolsEvent& event);
  // The browser that owns the pop-up's page once decided (the host's when it adopted
  // it); nullptr when it was refused.
  std::shared_ptr<Browser> decide_popup(const std::shared_ptr<Browser>& browser,
                                        const DevToolsEvent& event);
  void on_frame_navigated(const std::shared_ptr<Browser>& browser, const DevToolsEvent& event);
  void on_lifecycle(const std::shared_ptr<Browser>& browser, const DevToolsEvent& event);
  void on_document_response(const std::shared_ptr<Browser>& browser, const DevToolsEvent& event);
  // Lets a paused request or response go on as it is.
  void continue_request(const std::string& session, const Json::Value& request_id);
  // Gives a paused platform page the isolation headers (isolation.h), taking it whole
  // (whole_page.h); a page past the bound fails the frame's load.
  void isolate_document(const std::shared_ptr<Browser>& browser, const std::string& session,
                        const Json::Value& paused, Json::Value headers);
  // Reports a frame's failed load once (the address: the one it was loading when empty).
  void report_load_error(const std::shared_ptr<Browser>& browser, const std::string& frame_id,
                         const std::string& error_text, std::string url);
  // Page.navigate, with a failure its reply names reported as the frame's load error.
  void navigate(const std::shared_ptr<Browser>& browser, const std::string& session,
                Json::Value params);
  void on_dialog(const std::shared_ptr<Browser>& browser, const DevToolsEvent& event);
  void on_notice(const std::shared_ptr<Browser>& browser, const DevToolsEvent& event);
  void rewatch_notices(const std::string& session);
  void on_context_menu(const std::shared_ptr<Browser>& browser, const FrameInfo& frame,
                       const ContextMenuParams& params);
  void on_target_gone(const std::string& target_id);
  std::shared_ptr<Browser> adopt_popup(const std::shared_ptr<Browser>& popup,
                                       const std::shared_ptr<Browser>& host);
  void claim_target(const std::shared_ptr<Browser>& browser, const std::string& target);
  void make_window(const std::shared_ptr<Browser>& browser, win::Hwnd parent,
                   const win::Rect& rect);
  void place_app_window(const std::shared_ptr<Browser>& browser);
  Result<std::shared_ptr<Browser>> open_dev_tools(Browser& inspected,
                                                  const BrowserSettings& settings, int x, int y);
  void inspect_element(const std::shared_ptr<Browser>& tools, const std::string& inspected_session,
                       int x, int y);
  // Inspect mode in the tools' session, then the click; `again`: how many more times, a
  // second apart. Takes no lock: it goes on from the reader thread's replies.
  void send_inspect_click(const std::string& tools_session, const std::string& inspected_session,
                          int x, int y, int again);
  bool route_process_message(Browser* browser, ProcessId target, ProcessMessage message);
  void report_context(const DevToolsEvent& event);
  EngineDialogs& dialogs() { return settings_.dialogs ? *settings_.dialogs : default_dialogs_; }
  void report_created(const std::shared_ptr<Browser>& browser);
  void run_standard_command(Browser& browser, const FrameInfo& frame, int command_id);

  EngineSettings settings_;
  UserEngineDialogs default_dialogs_;
  std::vector<Extension> extensions_;
  std::string injected_script_;
  EngineProfile profile_;  // released after Chromium has ended
  ChromiumProcess process_;
  std::unique_ptr<DevToolsPipe> pipe_;
  std::unique_ptr<EngineThread> ui_;
  std::unique_ptr<EngineThread> renderer_;
  // The browsers with their pages, sessions and targets; its lock guards the page state.
  EngineTargets targets_{this};
  // Made by connect(), once the extensions and the pipe are there.
  std::unique_ptr<EngineBridge> bridge_;
  std::unique_ptr<EngineDownloads> downloads_;

  mutable platform::Mutex origin_mutex_;  // taken under no other lock
  std::string platform_origin_ ATELION_GUARDED_BY(origin_mutex_);

  mutable platform::Mutex end_mutex_;  // taken under no other lock
  std::function<void(const std::string&)> end_handler_ ATELION_GUARDED_BY(end_mutex_);
  bool ended_ ATELION_GUARDED_BY(end_mutex_) = false;  // Chromium ended by itself
  std::string end_reason_ ATELION_GUARDED_BY(end_mutex_);
};

}  // namespace platform::web
