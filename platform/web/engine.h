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
// Thread: start() on a thread that lives as long as the host (the main thread): the
// browser process gets SIGKILL when that thread ends. Other calls from any thread.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/result.h"
#include "platform/web/browser.h"
#include "platform/web/chromium_process.h"
#include "platform/web/devtools_pipe.h"
#include "platform/web/engine_thread.h"
#include "platform/web/extension.h"
#include "platform/web/handlers.h"
#include "platform/web/render_process.h"
#include "platform/web/user_dialogs.h"

namespace platform::web {

// The remote-debugging port, opened only when EngineSettings::remote_debugging is on.
inline constexpr int kRemoteDebuggingPort = 8088;
// How long the engine may take to answer its first command after the start.
inline constexpr std::chrono::milliseconds kEngineStartTimeoutMs{20000};
// How long shut-down waits for Chromium to end by itself before it ends the group.
inline constexpr std::chrono::milliseconds kEngineCloseGraceMs{3000};
// The page a headed engine starts with in its chromeless window, before the first
// browser takes the window over.
inline constexpr const char* kAppStartPage = "data:text/html,<title></title>";
// Where and how large the developer tools open inside the inspected browser's window.
inline constexpr win::Rect kDevToolsRect{10, 10, 600, 400};
// Answers to native calls kept per browser, so that a repeated call id is answered
// again without running the handler twice.
inline constexpr size_t kAnsweredCallsKept = 64;
// Documents whose latest call number is kept per browser, so that a call that reaches the
// host again after its answer left the replays is not run again either.
inline constexpr size_t kCallingDocumentsKept = 256;

struct EngineSettings {
  std::filesystem::path chromium = "/usr/lib/chromium/chromium";
  // The profile and cache folder (made when missing). Required.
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
  // Frames of this host (compared without regard to case) get the extensions.
  std::string platform_host;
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
  // request. It turns SharedArrayBuffer on for every page, as Chromium had it on the
  // desktop before it asked for cross-origin isolation (site isolation stays on); a page
  // can then time finely enough to probe its own renderer's memory. Off: every call takes
  // the request, and pages have SharedArrayBuffer only when cross-origin isolated.
  bool shared_memory_calls = true;
};

struct BrowserSettings {
  win::Hwnd parent = win::kNoWindow;  // the host window the browser's window lies in
  win::Rect rect;
  std::string url;
  BrowserClient* client = nullptr;  // must outlive the browser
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

  // The command line start() runs (for the README and the tests).
  static std::vector<std::string> command_line(const EngineSettings& settings);

  // Starts creating a browser; it reaches settings.client's on_after_created.
  Result<std::shared_ptr<Browser>> create_browser(const BrowserSettings& settings);
  std::vector<std::shared_ptr<Browser>> browsers() const;

  void set_platform_host(std::string host);
  std::string platform_host() const;

  // The remote-debugging port Chromium listens on; 0 when the setting is off.
  int remote_debugging_port() const;

  // How many native calls were answered by each carrier (for tests and benchmarks): by
  // request, and through shared memory (a call the page then took by request counts twice).
  struct CallCounts {
    std::uint64_t by_request = 0;
    std::uint64_t in_shared_memory = 0;
  };
  CallCounts call_counts() const { return {calls_by_request_, calls_in_shared_memory_}; }
  pid_t process_id() const { return process_.pid(); }
  bool running() const { return !pipe_->closed(); }
  bool on_ui_thread() const { return ui_->on_thread(); }
  bool on_renderer_thread() const { return renderer_->on_thread(); }
  void post_ui_task(std::function<void()> task) { ui_->post(std::move(task)); }
  void post_renderer_task(std::function<void()> task) { renderer_->post(std::move(task)); }

 private:
  friend class Browser;
  friend class EngineLaunch;  // starts Chromium here and connects on a helper thread
  Engine(EngineSettings settings, std::vector<Extension> extensions, ChromiumProcess process);

  // start()'s first half: fills the settings' defaults, prepares the profile and starts
  // Chromium on the calling thread. The engine answers nothing until connect().
  static Result<std::unique_ptr<Engine>> launch(EngineSettings settings,
                                                std::vector<Extension> extensions);

  Result<void> connect();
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
  void on_download_begin(const DevToolsEvent& event);
  void on_download_progress(const DevToolsEvent& event);
  void on_target_gone(const std::string& target_id);
  std::shared_ptr<Browser> adopt_popup(const std::shared_ptr<Browser>& popup,
                                       const std::shared_ptr<Browser>& host);
  void claim_target(const std::shared_ptr<Browser>& browser, const std::string& target);
  void make_window(const std::shared_ptr<Browser>& browser, win::Hwnd parent,
                   const win::Rect& rect);
  void place_app_window(const std::shared_ptr<Browser>& browser);
  Result<std::shared_ptr<Browser>> open_dev_tools(Browser& inspected, BrowserSettings settings);
  bool route_process_message(Browser* browser, ProcessId target, ProcessMessage message);
  void report_context(const DevToolsEvent& event);
  EngineDialogs& dialogs() { return settings_.dialogs ? *settings_.dialogs : default_dialogs_; }
  void report_created(const std::shared_ptr<Browser>& browser);
  void run_standard_command(Browser& browser, const FrameInfo& frame, int command_id);

  // Extension calls (renderer thread).
  void on_bridge_request(const DevToolsEvent& event);
  void on_shared_call(const DevToolsEvent& event);
  // Runs a call once; a repeated call id gets the first answer again. The answer's wire text.
  std::string run_native_call(const std::shared_ptr<Browser>& browser, const CallContext& context,
                              const Json::Value& call);
  void answer_worker(const std::string& worker_session, int q, const std::string& body);
  // Dedicated workers (reader thread): set up when attached, known once they announce
  // their document's token, forgotten when detached.
  void on_worker_attached(const DevToolsEvent& event);
  void on_worker_announced(const DevToolsEvent& event);
  void on_worker_detached(const std::string& session);
  void forget_worker_locked(const std::string& session);
  void answer_bridge(const std::string& session, const std::string& request_id,
                     const std::string& body);
  void flush_queued_scripts(const std::shared_ptr<Browser>& browser);

  // Locked helpers.
  std::shared_ptr<Browser> browser_of_session_locked(const std::string& session) const;
  std::shared_ptr<Browser> browser_of_frame_locked(const std::string& frame_id) const;
  FrameInfo info_locked(const Browser::FrameRecord& record) const;
  FrameInfo frame_info(const std::shared_ptr<Browser>& browser, const std::string& frame_id);
  Browser::FrameRecord& frame_record_locked(Browser& browser, const std::string& frame_id,
                                            const std::string& session);
  void send_script_locked(Browser& browser, std::int64_t frame_id, const std::string& code);

  EngineSettings settings_;
  UserEngineDialogs default_dialogs_;
  std::vector<Extension> extensions_;
  std::string injected_script_;
  std::map<std::string, std::set<std::string>> native_names_;  // extension -> functions
  ChromiumProcess process_;
  std::unique_ptr<DevToolsPipe> pipe_;
  std::unique_ptr<EngineThread> ui_;
  std::unique_ptr<EngineThread> renderer_;

  struct Download {
    std::shared_ptr<Browser> browser;
    DownloadItem item;
    bool chosen = false;
  };

  mutable std::mutex mutex_;  // guards everything below and the browsers' state
  std::string platform_host_;
  std::vector<std::shared_ptr<Browser>> browsers_;
  std::map<std::string, std::shared_ptr<Browser>> sessions_;  // session id -> browser
  std::map<std::string, std::string> session_targets_;        // session id -> target id
  std::set<std::string> ignored_targets_;                     // the start tab
  std::set<std::string> discarded_targets_;  // own pages of browsers that adopted a pop-up
  std::string app_target_;                   // the headed engine's window, until claimed
  std::map<std::string, std::string> attached_unmatched_;  // target id -> session
  std::map<std::string, std::string> worker_parents_;      // worker session -> its frame's session
  std::map<std::string, std::string> call_workers_;        // document token -> worker session
  std::map<std::string, Download> downloads_;              // by guid
  std::set<std::string> refused_downloads_;  // cancelled before they began; staged until done
  int next_browser_id_ = 1;
  std::int64_t next_frame_id_ = 1;
  std::uint32_t next_download_id_ = 1;
  bool shutting_down_ = false;
  std::atomic<std::uint64_t> calls_by_request_{0};
  std::atomic<std::uint64_t> calls_in_shared_memory_{0};
};

}  // namespace platform::web
