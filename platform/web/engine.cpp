#include "platform/web/engine.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <future>
#include <thread>

#include "platform/fs/pending_file.h"
#include "platform/thread_check.h"
#include "platform/web/errors.h"
#include "platform/web/isolation.h"

namespace platform::web {
namespace {

// Resolves nothing but loopback and sends what would leave through a dead proxy.
constexpr const char* kContainmentResolver =
    "--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE localhost , EXCLUDE 127.0.0.1";
constexpr const char* kContainmentProxy = "--proxy-server=127.0.0.1:9";
// How long a headed engine may take to show its first window after it answers.
constexpr auto kAppWindowTimeoutMs = std::chrono::milliseconds(10000);
constexpr auto kAppWindowPollMs = std::chrono::milliseconds(50);
// The file in the profile where Chromium writes the port it chose.
constexpr const char* kActivePortFile = "DevToolsActivePort";

// Collects what on_web_kit_initialized registers.
class Registrar final : public ExtensionRegistrar {
 public:
  explicit Registrar(std::vector<Extension>* out) : out_(out) {}
  void register_extension(Extension extension) override { out_->push_back(std::move(extension)); }

 private:
  std::vector<Extension>* out_;
};

// Writes the preferences Chromium reads at start (the default text encoding), keeping a
// profile's own preferences when it has them.
void write_preferences(const EngineSettings& settings, const std::filesystem::path& profile) {
  if (settings.default_encoding.empty())
    return;
  auto file = profile / "Default" / "Preferences";
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  Json::Value prefs(Json::objectValue);
  {
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Json::Value existing;
    if (!text.empty() && parse_json(text, &existing) && existing.isObject())
      prefs = existing;
  }
  if (!prefs["intl"].isObject())
    prefs["intl"] = Json::Value(Json::objectValue);
  prefs["intl"]["charset_default"] = settings.default_encoding;
  // Dropping a failure is safe: Chromium starts with its own default encoding then, and
  // the old preferences stay whole (platform/fs/pending_file.h).
  (void)platform::fs::rewrite_file(file, to_json(prefs));
}

}  // namespace

std::vector<std::string> Engine::command_line(const EngineSettings& settings) {
  return command_line(settings, settings.cache_path);
}

std::vector<std::string> Engine::command_line(const EngineSettings& settings,
                                              const std::filesystem::path& profile_folder) {
  std::vector<std::string> argv = {
      settings.chromium.string(),
      "--remote-debugging-pipe",
      "--user-data-dir=" + profile_folder.string(),
      "--lang=" + settings.locale,
      "--no-first-run",
      "--no-default-browser-check",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--disable-default-apps",
      "--disable-popup-blocking",  // the host's pop-up policy is the only gate
      "--password-store=basic",
  };
  if (::geteuid() == 0)
    argv.push_back("--no-sandbox");  // Chromium refuses to run its sandbox as root
  if (settings.headless) {
    argv.push_back("--headless");
    argv.push_back("--disable-gpu");
  }
  if (settings.remote_debugging)
    argv.push_back("--remote-debugging-port=" + std::to_string(settings.remote_debugging_port));
  if (settings.containment) {
    argv.push_back(kContainmentResolver);
    argv.push_back(kContainmentProxy);
    argv.push_back("--disable-quic");
    if (!settings.headless)
      argv.push_back("--test-type");  // no infobar about the resolver flag
  }
  // The platform's documents get shared memory only in processes of their own (isolation.h):
  // strict site isolation is asked for by name, whatever the build's default.
  if (shares_memory(settings))
    argv.push_back("--site-per-process");
  argv.insert(argv.end(), settings.extra_switches.begin(), settings.extra_switches.end());
  // Headless: a blank start tab (else the New Tab page loads). Headed: the chromeless
  // window that the first browser takes over.
  argv.push_back(settings.headless ? std::string("about:blank")
                                   : std::string("--app=") + kAppStartPage);
  return argv;
}

bool Engine::shares_memory(const EngineSettings& settings) {
  return settings.shared_memory_calls && site_isolation_strict(settings.extra_switches);
}

Result<std::unique_ptr<Engine>> Engine::start(EngineSettings settings,
                                              std::vector<Extension> extensions) {
  auto engine = launch(std::move(settings), std::move(extensions));
  if (!engine.ok())
    return engine.error();
  auto connected = engine.value()->connect();
  if (!connected.ok())
    return connected.error();
  return engine;
}

Result<std::unique_ptr<Engine>> Engine::launch(EngineSettings settings,
                                               std::vector<Extension> extensions) {
  if (settings.cache_path.empty())
    return Error{kErrorEngineStart, "the engine needs a cache path"};
  std::error_code ec;
  std::filesystem::create_directories(settings.cache_path, ec);
  if (settings.download_staging.empty())
    settings.download_staging = settings.cache_path / "DownloadStaging";
  std::filesystem::create_directories(settings.download_staging, ec);
  settings.shared_memory_calls = shares_memory(settings);
  auto profile = EngineProfile::claim(settings.cache_path);
  if (!profile.ok())
    return profile.error();
  write_preferences(settings, profile.value().folder());
  auto process =
      ChromiumProcess::start(command_line(settings, profile.value().folder()), settings.log_file);
  if (!process.ok())
    return process.error();
  return std::unique_ptr<Engine>(new Engine(std::move(settings), std::move(extensions),
                                            std::move(profile).value(),
                                            std::move(process).value()));
}

Engine::Engine(EngineSettings settings, std::vector<Extension> extensions, EngineProfile profile,
               ChromiumProcess process)
    : settings_(std::move(settings)),
      extensions_(std::move(extensions)),
      profile_(std::move(profile)),
      process_(std::move(process)),
      platform_origin_(settings_.platform_origin) {}

Result<void> Engine::connect() {
  ui_ = std::make_unique<EngineThread>();
  renderer_ = std::make_unique<EngineThread>();
  if (auto* render = settings_.render_process_handler) {
    // The extensions are registered on the renderer thread before any page exists.
    std::promise<void> done;
    renderer_->post([&] {
      Registrar registrar(&extensions_);
      render->on_web_kit_initialized(registrar);
      done.set_value();
    });
    done.get_future().wait();
  }
  auto script = build_injected_script(extensions_);
  if (!script.ok())
    return script.error();
  injected_script_ = std::move(script).value();
  pipe_ = std::make_unique<DevToolsPipe>(
      process_.to_browser(), process_.from_browser(),
      [this](DevToolsEvent event) { on_event(std::move(event)); }, [this] { on_pipe_closed(); });
  bridge_ = std::make_unique<EngineBridge>(*this, *pipe_, targets_, extensions_);
  downloads_ = std::make_unique<EngineDownloads>(*pipe_, dialogs(), settings_.download_staging);
  pipe_->start();
  auto version = pipe_->call("", "Browser.getVersion", {}, kEngineStartTimeoutMs);
  if (!version.ok()) {
    // Chromium that ended at its start said why (a socket path too long, no display...).
    const std::string reason = process_.reason();
    return Error{kErrorEngineStart,
                 reason.empty() ? "Chromium did not answer: " + version.error().message : reason};
  }
  auto deadline = std::chrono::steady_clock::now() + kAppWindowTimeoutMs;
  while (true) {
    auto targets = pipe_->call("", "Target.getTargets", {}, kEngineStartTimeoutMs);
    if (!targets.ok())
      break;
    std::vector<std::pair<std::string, std::string>> found;
    for (const auto& info : targets.value()["targetInfos"])
      found.emplace_back(JsonView(info)["targetId"].text(), JsonView(info)["type"].text());
    // The headed engine's window is kept for the first browser, and so is the headless start
    // tab when the settings ask for it; the rest stays as is.
    const bool kept = targets_.note_start_targets(
        found, !settings_.headless || settings_.first_browser_in_start_tab);
    if (settings_.headless || kept || std::chrono::steady_clock::now() >= deadline)
      break;
    std::this_thread::sleep_for(kAppWindowPollMs);
  }
  Json::Value discover;
  discover["discover"] = true;
  auto discovered = pipe_->call("", "Target.setDiscoverTargets", discover, kEngineStartTimeoutMs);
  if (!discovered.ok())
    return discovered.error();
  Json::Value attach;
  attach["autoAttach"] = true;
  attach["waitForDebuggerOnStart"] = true;
  attach["flatten"] = true;
  Json::Value page_filter;
  page_filter["type"] = "page";
  attach["filter"].append(page_filter);
  auto attached = pipe_->call("", "Target.setAutoAttach", attach, kEngineStartTimeoutMs);
  if (!attached.ok())
    return attached.error();
  Json::Value downloads;
  downloads["behavior"] = "allowAndName";
  downloads["downloadPath"] = settings_.download_staging.string();
  downloads["eventsEnabled"] = true;
  auto behaviour = pipe_->call("", "Browser.setDownloadBehavior", downloads, kEngineStartTimeoutMs);
  if (!behaviour.ok())
    return behaviour.error();
  return Success{};
}

Engine::~Engine() {
  targets_.shut_down();
  if (pipe_ && !pipe_->closed()) {
    // A Chromium that does not answer is ended with its process below.
    (void)pipe_->call("", "Browser.close", {}, kEngineCloseGraceMs);
    process_.wait_exit(kEngineCloseGraceMs);
  }
  // The pipe's fds are closed only once no thread can use them: the reader has seen the
  // browser's end, and the threads that send have run what was queued.
  process_.end_group();
  if (pipe_)
    pipe_->join();
  // The threads run what is queued (every send now fails at once) and end before either
  // is released, as each one's tasks may still ask for the other.
  if (ui_)
    ui_->stop();
  if (renderer_)
    renderer_->stop();
  ui_.reset();
  renderer_.reset();
  process_.stop();
}

void Engine::on_pipe_closed() {
  // The shut-down closes the pipe itself; anything else is Chromium's own end.
  if (targets_.shutting_down())
    return;
  const std::string reason = process_.reason();
  std::function<void(const std::string&)> handler;
  {
    platform::MutexLock lock(end_mutex_);
    ended_ = true;
    end_reason_ = reason;
    handler = end_handler_;
  }
  if (handler)
    handler(reason);
}

void Engine::on_browser_ended(std::function<void(const std::string& reason)> handler) {
  std::string reason;
  {
    platform::MutexLock lock(end_mutex_);
    if (!ended_) {
      end_handler_ = std::move(handler);
      return;
    }
    reason = end_reason_;
  }
  if (handler)
    handler(reason);
}

std::string Engine::ended_reason() const {
  platform::MutexLock lock(end_mutex_);
  return end_reason_;
}

void Engine::refuse_calls(std::string reason) {
  if (bridge_)
    bridge_->refuse_calls(std::move(reason));
}

bool Engine::calls_running() const {
  return bridge_ && bridge_->calls_running();
}

Result<std::shared_ptr<Browser>> Engine::create_browser(const BrowserSettings& settings) {
  if (!settings.client)
    return Error{kErrorNoBrowser, "a browser needs a client"};
  std::string app_target;
  std::shared_ptr<Browser> browser =
      pipe_->closed()
          ? nullptr
          : targets_.add_browser(settings.client, settings.url, settings_.headless, &app_target);
  if (!browser)
    return Error{kErrorEngineGone, "the browser engine has ended"};
  browser->offers_extensions_ = settings.offer_extensions;
  ui_->post([this, browser, parent = settings.parent, rect = settings.rect] {
    make_window(browser, parent, rect);
  });
  if (!app_target.empty()) {
    ui_->post([this, browser, app_target] { claim_target(browser, app_target); });
    return browser;
  }
  targets_.mark_target_pending(browser);
  Json::Value params;
  params["url"] = "about:blank";
  if (!settings_.headless)
    params["newWindow"] = true;
  pipe_->send("", "Target.createTarget", params,
              [this, browser](const Json::Value& result, const Error* error) {
                if (error)
                  return;
                std::string target = JsonView(result)["targetId"].text();
                ui_->post([this, browser, target] { claim_target(browser, target); });
              });
  return browser;
}

void Engine::claim_target(const std::shared_ptr<Browser>& browser, const std::string& target) {
  ATELION_CHECK_ON_THREAD(on_ui_thread());
  const EngineTargets::Claim claim = targets_.claim(browser, target);
  if (claim.discard) {
    // It took a pop-up over meanwhile: its own page goes.
    Json::Value close;
    close["targetId"] = target;
    pipe_->send("", "Target.closeTarget", close);
    return;
  }
  if (claim.session.empty())
    return;  // the attach comes later and finds the target id
  setup_session(claim.session, true, [this, browser] { begin_browser(browser); });
}

int Engine::remote_debugging_port() const {
  if (!settings_.remote_debugging)
    return 0;
  if (settings_.remote_debugging_port != 0)
    return settings_.remote_debugging_port;
  std::ifstream in(profile_.folder() / kActivePortFile);
  int port = 0;
  in >> port;
  return port;
}

bool display_available() {
  const char* display = std::getenv("DISPLAY");
  return display && *display;
}

std::vector<std::shared_ptr<Browser>> Engine::browsers() const {
  return targets_.browsers();
}

void Engine::set_platform_origin(std::string origin) {
  platform::MutexLock lock(origin_mutex_);
  platform_origin_ = std::move(origin);
}

std::string Engine::platform_origin() const {
  platform::MutexLock lock(origin_mutex_);
  return platform_origin_;
}

Engine::CallCounts Engine::call_counts() const {
  if (!bridge_)
    return {};
  return {bridge_->calls_by_request(), bridge_->calls_in_shared_memory()};
}

}  // namespace platform::web
