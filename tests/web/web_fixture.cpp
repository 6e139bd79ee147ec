/*
 * Native calls from page script land in one handler that dispatches on the function's name, and
 * the script text here supplies the wrappers that reach it. The fixture brings up a desktop, a
 * page server and an engine in that order, since the engine's settings need the cache folder of
 * the first and the origin of the second. Tests then open pages and read results back through
 * recorded events or evaluated script.
 */
#include "tests/web/web_fixture.h"

#include <stdlib.h>

#include <chrono>
#include <thread>

namespace platform::web::testing {

using platform::web::Value;

// Answers true once a branch took the call, also when it set an exception; an unknown name or
// arguments that don't fit fall through to false.
bool TestNatives::execute(const std::string& name, const std::vector<Value>& args, Value* retval,
                          std::string* exception, const platform::web::CallContext& context) {
  ++count;
  // The engine pointer stays null until the start has finished, so earlier calls go unchecked. One
  // call off the thread clears the flag for good.
  if (engine && !engine->on_renderer_thread())
    on_renderer_thread = false;
  if (name == "echo") {
    calls.add("echo " + (args.empty() ? std::string("?") : args[0].as_string()) + " " +
              context.frame_url);
    *retval = args.empty() ? Value() : args[0];
    return true;
  }
  if (name == "add") {
    if (args.size() != 2 || !args[0].is_int() || !args[1].is_int())
      return false;
    *retval = Value::integer(args[0].as_int() + args[1].as_int());
    return true;
  }
  if (name == "kind") {
    // Indexed by the number of the value's type, so the order must match that enum. An int and
    // then a string give "int,string"; an object adds ":" and its JSON.
    static const char* kNames[] = {"undefined", "null",   "bool",  "int",
                                   "double",    "string", "object"};
    std::string kinds;
    for (const auto& a : args)
      kinds += std::string(kinds.empty() ? "" : ",") + kNames[static_cast<int>(a.type())] +
               (a.is_object() ? ":" + a.as_json() : "");
    *retval = Value::string(kinds);
    return true;
  }
  if (name == "fail") {
    *exception = "disk full";
    return true;
  }
  if (name == "wait" && args.size() == 1 && args[0].is_int()) {
    // The count is read after the sleep and includes this call: two echoes and then a wait answer
    // 3.
    std::this_thread::sleep_for(std::chrono::milliseconds(args[0].as_int()));
    *retval = Value::integer(count);
    return true;
  }
  if (name == "modal" && modal) {
    *retval = modal(args);
    return true;
  }
  return false;
}

// Each name after "native function" must equal one that execute() compares.
std::string test_extension_code() {
  return "var testMoudle;if (!testMoudle)  testMoudle = {};(function() {"
         "  testMoudle.echo = function(text) {    native function echo();    return echo(text);  };"
         "  testMoudle.add = function(a, b) {    native function add();    return add(a, b);  };"
         "  testMoudle.kind = function(a, b, c, d, e, f, g) {    native function kind();"
         "    return kind(a, b, c, d, e, f, g);  };"
         "  testMoudle.fail = function() {    native function fail();    return fail();  };"
         "  testMoudle.modal = function(a) {    native function modal();    return modal(a);  };"
         "  testMoudle.wait = function(ms) {    native function wait();    return wait(ms);  };"
         "})();";
}

void WebTest::SetUp() {
  desktop_ = std::make_unique<platform::win::testing::TestDesktop>();
  cache_ = desktop_->folder() / "cache";
  testpeers::test_platform::ServerOptions options;
  options.pages = std::filesystem::path(ATELION_SOURCE_DIR) / "tests/web/pages";
  auto server = testpeers::test_platform::PlatformServer::start(options);
  ASSERT_TRUE(server.ok()) << server.error().message;
  server_.emplace(std::move(server).value());

  platform::web::EngineSettings settings;
  settings.cache_path = cache_;
  settings.containment = true;
  settings.platform_origin = server_->origin();
  settings.default_encoding = "GB2312";
  settings.dialogs = &engine_dialogs_;
  platform::web::Extension extension;
  extension.name = "v8/testMoudle";
  extension.code = test_extension_code();
  extension.handler = natives_;
  extension.globals = {"echo"};
  // Runs after the defaults, so an override can replace any of them.
  configure(settings);
  auto engine = platform::web::Engine::start(settings, {extension});
  ASSERT_TRUE(engine.ok()) << engine.error().message;
  engine_ = std::move(engine).value();
  natives_->engine = engine_.get();
}

// A derived fixture's members die before this class's, so the engine must end here, while the
// clients and handlers it points to still live.
void WebTest::TearDown() {
  engine_.reset();
  server_.reset();
  desktop_.reset();
}

// Null only if creation fails; a load that times out fails the test but still returns the browser.
std::shared_ptr<platform::web::Browser> WebTest::open(const std::string& path,
                                                      std::chrono::milliseconds timeout) {
  platform::web::BrowserSettings settings;
  settings.url = server_->url(path);
  settings.client = &client_;
  auto browser = engine_->create_browser(settings);
  EXPECT_TRUE(browser.ok());
  if (!browser.ok())
    return nullptr;
  auto b = browser.value();
  EXPECT_TRUE(client_.record.wait_for(
      "load_end " + std::to_string(b->identifier()) + " 200 " + settings.url, timeout))
      << ::testing::PrintToString(client_.record.events());
  return b;
}

// A failed evaluation counts as not ready yet. Running out of time gives null without failing the
// test.
Json::Value WebTest::poll(platform::web::Browser& browser, const std::string& script,
                          std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    auto value = browser.evaluate(script);
    if (value.ok() && !value.value().isNull())
      return value.value();
    std::this_thread::sleep_for(20ms);
  }
  return Json::Value();
}

}  // namespace platform::web::testing
