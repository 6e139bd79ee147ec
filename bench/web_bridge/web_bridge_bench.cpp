// The extension bridge and the engine's start: prints the round trip of a synchronous
// native call (median and 95th percentile over the calls, timed in the page), which
// carrier answered them, and the time from the engine's start to the first page loaded.
// The calls run in one task right after the page's load, so a page that had no
// shared memory by then would take the request for all of them: the run fails when
// fewer than 99% of its calls reached the host through shared memory.
// Usage: web_bridge_bench [calls, default 10000] [--request-only]
//   --request-only: shared-memory calls off, so every call takes the request.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>

#include "platform/web/engine.h"
#include "platform/win/test_desktop.h"
#include "testpeers/platform/platform_server.h"

namespace {

using namespace std::chrono;
using platform::web::Value;

constexpr int kDefaultCalls = 10000;
constexpr auto kLoadTimeout = seconds(30);
constexpr auto kRunTimeout = milliseconds(600000);

class Adder : public platform::web::NativeHandler {
 public:
  bool execute(const std::string&, const std::vector<Value>& args, Value* retval, std::string*,
               const platform::web::CallContext&) override {
    *retval = Value::integer(args.at(0).as_int() + args.at(1).as_int());
    return true;
  }
};

class FirstLoad : public platform::web::BrowserClient, public platform::web::LoadHandler {
 public:
  LoadHandler* load_handler() override { return this; }
  void on_load_end(platform::web::Browser&, const platform::web::FrameInfo& frame, int) override {
    if (frame.is_main && !done_) {
      done_ = true;
      loaded.set_value();
    }
  }
  std::promise<void> loaded;

 private:
  bool done_ = false;
};

double percentile(const Json::Value& sorted, double p) {
  return sorted[static_cast<Json::ArrayIndex>((sorted.size() - 1) * p)].asDouble();
}

}  // namespace

int main(int argc, char** argv) {
  bool request_only = false;
  int calls = kDefaultCalls;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--request-only")
      request_only = true;
    else
      calls = std::atoi(argv[i]);
  }
  if (calls <= 0) {
    std::fprintf(stderr, "usage: web_bridge_bench [calls] [--request-only]\n");
    return 2;
  }
  platform::win::testing::TestDesktop desktop;
  testpeers::test_platform::ServerOptions options;
  options.pages = std::filesystem::path(BENCH_PAGES_DIR);
  auto server = testpeers::test_platform::PlatformServer::start(options);
  if (!server.ok()) {
    std::fprintf(stderr, "server: %s\n", server.error().message.c_str());
    return 1;
  }
  platform::web::EngineSettings settings;
  settings.cache_path = desktop.folder() / "cache";
  settings.containment = true;
  settings.platform_origin = server.value().origin();
  settings.shared_memory_calls = !request_only;
  platform::web::Extension extension;
  extension.name = "v8/benchMoudle";
  extension.code =
      "var benchMoudle = {}; (function() { benchMoudle.add = function(a, b) {"
      " native function add(); return add(a, b); }; })();";
  extension.handler = std::make_shared<Adder>();

  // The client outlives the engine, whose threads tell it of the browser's end.
  FirstLoad client;
  auto start = steady_clock::now();
  auto engine = platform::web::Engine::start(settings, {extension});
  if (!engine.ok()) {
    std::fprintf(stderr, "engine: %s\n", engine.error().message.c_str());
    return 1;
  }
  auto ready = steady_clock::now();
  platform::web::BrowserSettings browser_settings;
  browser_settings.client = &client;
  browser_settings.url = server.value().url("/bench.html");
  auto browser = engine.value()->create_browser(browser_settings);
  if (!browser.ok() ||
      client.loaded.get_future().wait_for(kLoadTimeout) != std::future_status::ready) {
    std::fprintf(stderr, "the page did not load\n");
    return 1;
  }
  auto loaded = steady_clock::now();
  std::printf("engine start to answering: %.0f ms\n",
              duration<double, std::milli>(ready - start).count());
  std::printf("engine start to first page loaded: %.0f ms\n",
              duration<double, std::milli>(loaded - start).count());

  // No warm-up before the timed calls: the page's first calls are the ones that show
  // whether it had shared memory by its load.
  auto counts_before = engine.value()->call_counts();
  auto run_start = steady_clock::now();
  auto times = browser.value()->evaluate("runCalls(" + std::to_string(calls) + ")", 0, kRunTimeout);
  auto run_end = steady_clock::now();
  if (!times.ok() || !times.value().isArray()) {
    std::fprintf(stderr, "calls: %s\n", times.ok() ? "no result" : times.error().message.c_str());
    return 1;
  }
  std::printf(
      "native call round trip over %d calls (page clock): median %.2f ms, p95 %.2f ms, "
      "p99 %.2f ms\n",
      calls, percentile(times.value(), 0.5), percentile(times.value(), 0.95),
      percentile(times.value(), 0.99));
  std::printf("wall clock per call: %.2f ms\n",
              duration<double, std::milli>(run_end - run_start).count() / calls);
  auto counts = engine.value()->call_counts();
  const auto shared = counts.in_shared_memory - counts_before.in_shared_memory;
  const auto requested = counts.by_request - counts_before.by_request;
  // A call whose answer outlasted the page's wait reached the host both ways.
  std::printf("carrier: %llu calls through shared memory, %llu by request\n",
              static_cast<unsigned long long>(shared), static_cast<unsigned long long>(requested));
  if (request_only ? shared != 0 : shared * 100 < static_cast<std::uint64_t>(calls) * 99) {
    std::fprintf(stderr, "the %s carrier was %s: %llu of %d calls through shared memory\n",
                 request_only ? "request" : "shared-memory",
                 request_only ? "not the only one" : "lost",
                 static_cast<unsigned long long>(shared), calls);
    return 1;
  }
  return 0;
}
