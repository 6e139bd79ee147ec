// CFileMoudle: the module of the page extension "v8/FileClient" in the render side of
// the client's browser engine, beside the CAD and system modules.
// Thread: the engine's renderer thread (every hook).
#pragma once

#include "platform/web/extension.h"
#include "platform/web/render_process.h"

class CAtelionApp;

namespace fileext {

// The process message the module recognises, and its argument count.
inline constexpr const char* kUploadFileMessage = "UploadFile";
inline constexpr size_t kUploadFileMessageArguments = 4;

// Whether a process message is the one the module takes: "UploadFile" with four arguments.
bool IsUploadFileMessage(const platform::web::ProcessMessage& message);

class CFileMoudle {
 public:
  // `app` must outlive the module.
  explicit CFileMoudle(CAtelionApp& app) : m_app(app) {}
  virtual ~CFileMoudle() = default;

  // The extension with a new handler; its 37 functions are also globals of every frame
  // that gets extensions, in the binding order.
  platform::web::Extension MakeExtension();
  void RegisterExtension(platform::web::ExtensionRegistrar& registrar);
  // A new document of a frame that gets extensions: the globals were declared with the
  // extension (a page's script may already run), so nothing is left to do.
  void BindFunctions(platform::web::Browser& browser, const platform::web::FrameInfo& frame);
  // True exactly for "UploadFile" with four arguments; acts on none.
  bool OnProcessMessage(platform::web::Browser& browser, platform::web::ProcessId source,
                        const platform::web::ProcessMessage& message);

 private:
  CAtelionApp& m_app;
};

}  // namespace fileext
