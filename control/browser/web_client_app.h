// CWebClientApp: the control's engine application object, its render-process handler.
// It owns the file module and only forwards to it: the script engine's start registers
// the extension, each new script context binds the functions, and every process message
// is offered to it, the module's answer being the handler's. It adds no switches, schemes or
// resource handlers. Thread: the engine's renderer thread (every hook); made and destroyed on the
// control's UI thread, outliving the engine it is given to.
#pragma once

#include "control/download/file_moudle.h"
#include "platform/web/render_process.h"

namespace control {

class CWebClientApp final : public platform::web::RenderProcessHandler {
 public:
  void on_web_kit_initialized(platform::web::ExtensionRegistrar& registrar) override;
  void on_context_created(platform::web::Browser& browser, const platform::web::FrameInfo& frame,
                          bool has_extensions) override;
  bool on_process_message_received(platform::web::Browser& browser, platform::web::ProcessId source,
                                   const platform::web::ProcessMessage& message) override;

  CFileMoudle& FileModule() { return m_fileModule; }

 private:
  CFileMoudle m_fileModule;
};

}  // namespace control
