// The control's page extension "v8/FileClient": four native functions under the script
// object FileClient (also set as globals of every frame that gets extensions), through
// which the drawing-library page hands a drawing or an atlas entry to the host.
//
// Each function checks its arguments (a wrong count shows the argument box), finds the
// current control's frame window ("主窗口丢失！" without one), downloads the drawing into
// the temporary folder with the download dialog where it needs one, and posts
// WM_CLIENT_COMMAND to the frame with its two texts carried along (the frame turns it into
// the host's command record). The page always gets undefined; a failure is told by a box.
//
// JSON arguments are parsed as they come: a JSON null reads as an empty text. The
// placeholders that count as "no value" are an empty text, `""` and `null` (and `{}` for
// FileInfo).
//
// Thread: the engine's renderer thread (every hook and call); the frame handles the post
// on the control's UI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/web/extension.h"
#include "platform/web/render_process.h"

namespace control {

// The extension's name and script text.
inline constexpr const char* kFileExtensionName = "v8/FileClient";
std::string FileExtensionCode();

class FileV8Handler final : public platform::web::NativeHandler {
 public:
  bool execute(const std::string& name, const std::vector<platform::web::Value>& arguments,
               platform::web::Value* retval, std::string* exception,
               const platform::web::CallContext& context) override;

 private:
  using Args = std::vector<platform::web::Value>;
  bool HandleInsertBlock(const Args& arguments, int command);
  bool HandleInsertDWG(const Args& arguments);
  bool HandleInsertRegulationsStandardAtlas(const Args& arguments);
};

class CFileMoudle {
 public:
  // Registers "v8/FileClient" with its handler and the four globals (once per engine).
  void RegisterExtension(platform::web::ExtensionRegistrar& registrar);
  // A new document of a frame: it is kept as the frame bound last.
  void BindFunctions(platform::web::Browser& browser, const platform::web::FrameInfo& frame);
  // True only for "UploadFile" with exactly four arguments; acts on none.
  bool OnProcessMessage(platform::web::Browser& browser, platform::web::ProcessId source,
                        const platform::web::ProcessMessage& message);

  std::int64_t BoundFrame() const { return m_nBoundFrame; }

 private:
  std::weak_ptr<platform::web::Browser> m_boundBrowser;
  std::int64_t m_nBoundFrame = 0;
};

// The argument box: `title`, "参数信息:\r", then "\r\r" and each argument's text (empty for
// one that is no text), in the module's box with an OK button. Answers false.
bool ShowArgumentInfo(const std::string& title, const std::vector<platform::web::Value>& arguments);

// Whether a JSON argument holds no value: "", `""` or `null` (and `{}` where `object_too`).
bool IsJsonPlaceholder(const std::string& text, bool object_too = false);

}  // namespace control
