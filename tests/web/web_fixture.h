// Shared pieces of the browser tests: a temporary desktop and cache folder, the test
// platform serving ./pages, one engine with the test extension, and a client that
// records what its handlers saw.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/users/message_box.h"
#include "platform/web/engine.h"
#include "platform/web/render_process.h"
#include "platform/win/messages.h"
#include "platform/win/test_desktop.h"
#include "testpeers/platform/platform_server.h"

namespace platform::web::testing {

using namespace std::chrono_literals;

// How long a test waits for the browser to report something (or its processes to end):
// generous, so that it holds on a machine that runs the whole suite on two cores. A test
// whose event never comes ends there, or at ctest's own limit.
inline constexpr auto kEventTimeout = 120s;
inline constexpr int kEventTimeoutMs =
    static_cast<int>(std::chrono::milliseconds(kEventTimeout).count());
// How long pages that make 1,000 native calls may take on a loaded machine.
inline constexpr auto kThousandCallsTimeout = 240s;

// Everything a handler saw, in order, as short texts ("load_end 200 http://...").
class Recorder {
 public:
  void add(std::string event) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(std::move(event));
    changed_.notify_all();
  }
  std::vector<std::string> events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  // Waits until some event starts with `prefix`; answers it.
  std::optional<std::string> wait_for(const std::string& prefix,
                                      std::chrono::milliseconds timeout = kEventTimeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    std::optional<std::string> found;
    changed_.wait_for(lock, timeout, [&] {
      for (const auto& e : events_)
        if (e.rfind(prefix, 0) == 0) {
          found = e;
          return true;
        }
      return false;
    });
    return found;
  }
  bool has(const std::string& prefix) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& e : events_)
      if (e.rfind(prefix, 0) == 0)
        return true;
    return false;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> events_;
};

class RecordingClient : public platform::web::BrowserClient,
                        public platform::web::DisplayHandler,
                        public platform::web::LifeSpanHandler,
                        public platform::web::LoadHandler,
                        public platform::web::RequestHandler,
                        public platform::web::DownloadHandler,
                        public platform::web::JsDialogHandler {
 public:
  using Browser = platform::web::Browser;
  using FrameInfo = platform::web::FrameInfo;

  DisplayHandler* display_handler() override { return this; }
  LifeSpanHandler* life_span_handler() override { return this; }
  LoadHandler* load_handler() override { return this; }
  RequestHandler* request_handler() override { return this; }
  DownloadHandler* download_handler() override { return this; }
  JsDialogHandler* js_dialog_handler() override { return this; }

  // display
  void on_title_change(Browser& b, const std::string& title) override {
    record.add("title " + std::to_string(b.identifier()) + " " + title);
  }
  void on_address_change(Browser& b, const FrameInfo&, const std::string& url) override {
    record.add("address " + std::to_string(b.identifier()) + " " + url);
  }
  // life span
  bool on_before_popup(Browser&, const FrameInfo&, const platform::web::PopupRequest& r) override {
    bool refuse = r.target_url.find("refuse") != std::string::npos;
    record.add(std::string(refuse ? "popup_refused " : "popup_allowed ") + r.target_url);
    return refuse;
  }
  void on_after_created(Browser& b) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      created.push_back(&b);
    }
    record.add(std::string("created ") + (b.is_popup() ? "popup " : "main ") +
               std::to_string(b.identifier()));
  }
  std::shared_ptr<Browser> on_new_window(Browser& opener,
                                         const platform::web::PopupRequest& r) override {
    return new_window ? new_window(opener, r) : nullptr;
  }
  bool on_window_closing(Browser& b) override {
    bool cancel = cancel_page_close;
    record.add(std::string(cancel ? "page_close_cancelled " : "page_close ") +
               std::to_string(b.identifier()));
    return cancel;
  }
  bool do_close(Browser& b) override {
    record.add("do_close " + std::to_string(b.identifier()));
    return false;
  }
  void on_before_close(Browser& b) override {
    record.add("closed " + std::to_string(b.identifier()));
  }
  // load
  void on_load_end(Browser& b, const FrameInfo& f, int status) override {
    record.add("load_end " + std::to_string(b.identifier()) + " " + std::to_string(status) + " " +
               f.url + (f.is_main ? "" : " sub"));
  }
  void on_load_error(Browser& b, const FrameInfo& f, int code, const std::string& text,
                     const std::string& url) override {
    record.add("load_error " + std::to_string(b.identifier()) + " " + std::to_string(code) + " " +
               text + " " + url + (f.is_main ? "" : " sub"));
  }
  // request
  void on_auth_required(Browser& b, const std::string& origin, const std::string& realm) override {
    record.add("auth " + std::to_string(b.identifier()) + " " + origin + " " + realm);
  }
  bool on_before_browse(Browser&, const FrameInfo&, const std::string& url, bool) override {
    bool veto = url.find("vetoed") != std::string::npos;
    if (veto)
      record.add("vetoed " + url);
    return veto;
  }
  // download
  void on_before_download(Browser&, const platform::web::DownloadItem& item, std::string* path,
                          bool* dialog) override {
    record.add("download_begin " + item.suggested_name);
    if (!download_folder.empty())
      *path = (download_folder / item.suggested_name).string();
    *dialog = show_save_dialog;
  }
  void on_download_updated(Browser&, const platform::web::DownloadItem& item,
                           bool* cancel) override {
    std::string state = item.complete ? "complete" : item.canceled ? "canceled" : "progress";
    if (cancel_download_at_bytes >= 0 && item.in_progress &&
        item.received_bytes >= cancel_download_at_bytes)
      *cancel = true;
    record.add("download_" + state + " " + std::to_string(item.received_bytes) + " " +
               std::to_string(item.total_bytes) + " " + item.full_path);
  }
  // JavaScript dialogs as the client answers them: an alert is shown in a box captioned
  // "提醒" and the engine's dialog suppressed; a confirm is a box captioned "询问"
  // whose OK accepts; a prompt is left to the engine.
  bool on_js_dialog(Browser& b, const std::string&, platform::web::JsDialogType type,
                    const std::string& message, const std::string&,
                    platform::web::JsDialogCallback callback, bool* suppress) override {
    using platform::web::JsDialogType;
    switch (type) {
      case JsDialogType::kAlert:
        record.add("alert " + message);
        platform::ui::message_box(b.window(), message, "提醒", platform::ui::MB_OK);
        *suppress = true;
        return false;
      case JsDialogType::kConfirm: {
        record.add("confirm " + message);
        int answer = platform::ui::message_box(
            b.window(), message, "询问", platform::ui::MB_OKCANCEL | platform::ui::MB_ICONQUESTION);
        callback.continue_dialog(answer == platform::ui::IDOK, "");
        return true;
      }
      default:
        record.add("prompt " + message);
        return false;
    }
  }

  bool on_process_message_received(Browser& b, platform::web::ProcessId source,
                                   const platform::web::ProcessMessage& message) override {
    record.add(
        "browser_message " + std::to_string(b.identifier()) + " " + message.name +
        (source == platform::web::ProcessId::kRenderer ? " from renderer" : " from browser"));
    return true;
  }

  std::vector<Browser*> created_browsers() {
    std::lock_guard<std::mutex> lock(mutex_);
    return created;
  }

  Recorder record;
  std::filesystem::path download_folder;
  bool show_save_dialog = false;
  // The download is cancelled once this many bytes arrived; -1: never.
  std::int64_t cancel_download_at_bytes = -1;
  std::atomic<bool> cancel_page_close{false};
  std::function<std::shared_ptr<Browser>(Browser&, const platform::web::PopupRequest&)> new_window;

 private:
  std::mutex mutex_;
  std::vector<Browser*> created;
};

// The engine's own dialogs, scripted: what the handler leaves to the engine lands here.
class ScriptedEngineDialogs : public platform::web::EngineDialogs {
 public:
  std::optional<std::string> prompt(platform::web::Browser&, const std::string& message,
                                    const std::string& default_text) override {
    record.add("engine_prompt " + message + " " + default_text);
    return std::string("typed by the test");
  }
  Recorder record;
};

// The test extension: echo, add, a call that sends to the main thread and runs a modal
// loop, one that sleeps (answering how many calls ran), and a log of every call it ran.
class TestNatives : public platform::web::NativeHandler {
 public:
  bool execute(const std::string& name, const std::vector<platform::web::Value>& args,
               platform::web::Value* retval, std::string* exception,
               const platform::web::CallContext& context) override;

  std::function<platform::web::Value(const std::vector<platform::web::Value>&)> modal;
  Recorder calls;  // "echo <text>" for each echo call, with its frame's address
  std::atomic<int> count{0};
  std::atomic<bool> on_renderer_thread{true};
  platform::web::Engine* engine = nullptr;
};

std::string test_extension_code();

// One engine and a page server for a test.
class WebTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Changes the engine's settings before it starts.
  virtual void configure(platform::web::EngineSettings&) {}

  // Creates a browser at `path` of the server and waits for its first load end.
  std::shared_ptr<platform::web::Browser> open(const std::string& path,
                                               std::chrono::milliseconds timeout = kEventTimeout);
  // Evaluates until `script` gives a non-null value or the time is up.
  Json::Value poll(platform::web::Browser& browser, const std::string& script,
                   std::chrono::milliseconds timeout = kEventTimeout);

  std::unique_ptr<platform::win::testing::TestDesktop> desktop_;
  std::filesystem::path cache_;
  std::optional<testpeers::test_platform::PlatformServer> server_;
  std::shared_ptr<TestNatives> natives_ = std::make_shared<TestNatives>();
  ScriptedEngineDialogs engine_dialogs_;
  RecordingClient client_;
  std::unique_ptr<platform::web::Engine> engine_;
};

}  // namespace platform::web::testing
