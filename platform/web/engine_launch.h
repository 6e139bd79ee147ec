// EngineLaunch: an engine started in the background, so that its host goes on (a splash
// keeps waiting and painting) while Chromium comes up.
//
// begin() does the quick half of Engine::start on the calling thread: the profile and
// the Chromium process, which dies with the thread that started it (chromium_process.h).
// The slow half, the wait for Chromium's first answer and the protocol set-up, runs on
// a helper thread that ends with it. take() waits for that and hands the engine over;
// an engine nobody took is shut down with the launch (no Chromium process stays).
//
// Thread: begin() on a thread that lives as long as the host (the main thread), like
// Engine::start; take() and the destructor on the same thread.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "platform/result.h"
#include "platform/web/engine.h"

namespace platform::web {

class EngineLaunch {
 public:
  // Starts Chromium now and connects to it on a helper thread. An error when Chromium
  // could not be started at all.
  static Result<std::unique_ptr<EngineLaunch>> begin(EngineSettings settings,
                                                     std::vector<Extension> extensions = {});
  EngineLaunch(const EngineLaunch&) = delete;
  EngineLaunch& operator=(const EngineLaunch&) = delete;
  // Waits for the connection (bounded by kEngineStartTimeoutMs), then shuts an engine
  // that was not taken down.
  ~EngineLaunch();

  // The settings the engine was started with, as given to begin().
  const EngineSettings& settings() const { return settings_; }
  // The Chromium browser process; -1 once the engine was taken.
  pid_t process_id() const;

  // Waits until Chromium answered (or the start failed) and hands the engine over:
  // the engine, or why it could not start. Once; later calls give an error.
  Result<std::unique_ptr<Engine>> take();
  // Ends an engine not taken at once, without asking Chromium to close first: for when
  // its profile is about to be removed and nothing of it is worth keeping. Waits until
  // its processes have ended.
  void cancel();

 private:
  EngineLaunch(EngineSettings settings, std::unique_ptr<Engine> engine);

  EngineSettings settings_;
  std::unique_ptr<Engine> engine_;
  std::optional<Error> failure_;  // written by the helper thread before it ends
  std::thread connecting_;
};

}  // namespace platform::web
