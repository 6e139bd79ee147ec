// The CAD page extension "v8/cadMoudle": three functions around the sample drawings that
// come with the client in the "sample" folder beside the program. runCAD opens one with the
// program the shell associates with drawings; openCADFile and runCADMark only answer.
//
// A wrong argument count (or a runCADMark argument that is no text) shows no box: the
// page gets undefined.
// Thread: the engine's renderer thread (every hook and call).
#pragma once

#include <string>
#include <vector>

#include "platform/web/extension.h"
#include "platform/web/render_process.h"

class CAtelionApp;

namespace pageext {

inline constexpr const char* kCadExtensionName = "v8/cadMoudle";
// The sample drawings, below the program folder.
inline constexpr const char* kSampleFolder = "sample";
inline constexpr const char* kSampleDrawing = "tmp.dwg";
inline constexpr const char* kSampleTestDrawing = "tztest.dwg";
// The process message the CAD module takes.
inline constexpr const char* kOpenCadFileMessage = "openCADFile";

std::string CadExtensionCode();

class CADV8Handler final : public platform::web::NativeHandler {
 public:
  // `app` must outlive the handler.
  explicit CADV8Handler(CAtelionApp& app) : m_app(app) {}
  bool execute(const std::string& name, const std::vector<platform::web::Value>& arguments,
               platform::web::Value* retval, std::string* exception,
               const platform::web::CallContext& context) override;

 private:
  CAtelionApp& m_app;
};

class CCADMoudle {
 public:
  // `app` must outlive the module.
  explicit CCADMoudle(CAtelionApp& app) : m_app(app) {}
  virtual ~CCADMoudle() = default;

  // Registers "v8/cadMoudle" with a new handler; its functions become globals of every
  // frame that gets extensions, in the order runCAD, runCADMark, openCADFile.
  void RegisterExtension(platform::web::ExtensionRegistrar& registrar);
  // A new document of a frame that gets extensions: its functions were declared with the
  // extension (a page's script may already run), so nothing is left to do.
  void BindFunctions(platform::web::Browser& browser, const platform::web::FrameInfo& frame);
  // True exactly for a message named "openCADFile"; acts on none.
  bool OnProcessMessage(platform::web::Browser& browser, platform::web::ProcessId source,
                        const platform::web::ProcessMessage& message);

 private:
  CAtelionApp& m_app;
};

}  // namespace pageext
