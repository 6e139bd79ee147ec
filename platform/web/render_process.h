// The renderer side of the engine: the hooks a host's render-process handler gets on the
// renderer-thread stand-in, and process messages between the two sides.
//
// Order: on_web_kit_initialized once, during Engine::start and before any page exists;
// then on_context_created for each new document of each frame (a page and every
// iframe), after the document's script context exists; process messages as they come.
// Thread: every hook runs on the engine's renderer thread (Engine::on_renderer_thread),
// the thread of the native handlers, so a hook and a native call never overlap.
#pragma once

#include <string>
#include <vector>

#include "platform/web/extension.h"
#include "platform/web/handlers.h"
#include "platform/web/value.h"

namespace platform::web {

class Browser;

// The side a process message comes from or goes to.
enum class ProcessId { kBrowser, kRenderer };

struct ProcessMessage {
  std::string name;
  std::vector<Value> arguments;
};

// Where on_web_kit_initialized registers the extensions (added after those given to
// Engine::start, in the order registered).
class ExtensionRegistrar {
 public:
  virtual void register_extension(Extension extension) = 0;

 protected:
  ~ExtensionRegistrar() = default;
};

// Every method has an empty default. Must outlive the engine.
class RenderProcessHandler {
 public:
  virtual ~RenderProcessHandler() = default;
  virtual void on_web_kit_initialized(ExtensionRegistrar&) {}
  // A frame has a new document. `has_extensions` says whether the document's origin is
  // the platform's, so that the extensions are offered to it. The functions an
  // extension sets as globals are declared with it (Extension::globals): a page's own
  // script may already run while this notice is on its way.
  virtual void on_context_created(Browser&, const FrameInfo&, bool /*has_extensions*/) {}
  // A message that Browser::send_process_message sent to the renderer side. Answer true
  // when it was taken.
  virtual bool on_process_message_received(Browser&, ProcessId /*source*/, const ProcessMessage&) {
    return false;
  }
};

}  // namespace platform::web
