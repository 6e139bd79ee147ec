// CWebClientApp: the browser engine's application object on the renderer side. It owns
// the pages' native extension modules in the order cad, file, system: the engine's start
// registers their extensions in that order, each new document of a frame that gets
// extensions binds them in that order, and every process message the renderer side
// receives is offered to them in that order until one takes it (the answer is true
// either way).
//
// The Windows client passed the Flash plug-in's switches to the engine's command line
// here; no plug-in ships with this build, so no switch is added.
// Thread: made on the main thread before the engine starts and outliving it; every hook
// runs on the engine's renderer thread.
#pragma once

#include <array>
#include <atomic>

#include "client/fileext/file_moudle.h"
#include "client/pageext/cad_moudle.h"
#include "client/pageext/sys_moudle.h"
#include "platform/web/render_process.h"

class CAtelionApp;

class CWebClientApp final : public platform::web::RenderProcessHandler {
 public:
  // `app` must outlive the object.
  explicit CWebClientApp(CAtelionApp& app);

  void on_web_kit_initialized(platform::web::ExtensionRegistrar& registrar) override;
  void on_context_created(platform::web::Browser& browser, const platform::web::FrameInfo& frame,
                          bool has_extensions) override;
  bool on_process_message_received(platform::web::Browser& browser, platform::web::ProcessId source,
                                   const platform::web::ProcessMessage& message) override;

  // The module that took a process message offered in the modules' order; kNone when none did.
  enum class Taker { kNone, kCad, kFile, kSys };
  Taker OfferProcessMessage(platform::web::Browser& browser, platform::web::ProcessId source,
                            const platform::web::ProcessMessage& message);
  // How many of the received process messages each module took (any thread).
  int MessagesTakenBy(Taker taker) const { return m_taken[static_cast<size_t>(taker)]; }

 private:
  pageext::CCADMoudle m_cadModule;
  fileext::CFileMoudle m_fileModule;
  pageext::CSYSMoudle m_sysModule;
  std::array<std::atomic<int>, 4> m_taken{};
};
