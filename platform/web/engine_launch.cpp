#include "platform/web/engine_launch.h"

#include <signal.h>

#include "platform/web/errors.h"

namespace platform::web {

Result<std::unique_ptr<EngineLaunch>> EngineLaunch::begin(EngineSettings settings,
                                                          std::vector<Extension> extensions) {
  EngineSettings given = settings;
  auto engine = Engine::launch(std::move(settings), std::move(extensions));
  if (!engine.ok())
    return engine.error();
  return std::unique_ptr<EngineLaunch>(
      new EngineLaunch(std::move(given), std::move(engine).value()));
}

EngineLaunch::EngineLaunch(EngineSettings settings, std::unique_ptr<Engine> engine)
    : settings_(std::move(settings)), engine_(std::move(engine)) {
  // Only the helper touches the engine until it is joined.
  connecting_ = std::thread([this] {
    auto connected = engine_->connect();
    if (!connected.ok())
      failure_ = connected.error();
  });
}

EngineLaunch::~EngineLaunch() {
  if (connecting_.joinable())
    connecting_.join();
  engine_.reset();
}

pid_t EngineLaunch::process_id() const {
  return engine_ ? engine_->process_id() : -1;
}

Result<std::unique_ptr<Engine>> EngineLaunch::take() {
  if (connecting_.joinable())
    connecting_.join();
  if (!engine_)
    return Error{kErrorEngineGone, "the engine was taken already"};
  if (failure_) {
    engine_.reset();  // ends what was started of Chromium
    return *failure_;
  }
  return std::move(engine_);
}

void EngineLaunch::cancel() {
  if (engine_) {
    // The group is the browser's pid until the engine reaps it; the pipe's end fails
    // what the helper still waits for.
    if (pid_t group = engine_->process_id(); group > 0)
      ::kill(-group, SIGKILL);
  }
  if (connecting_.joinable())
    connecting_.join();
  engine_.reset();
}

}  // namespace platform::web
