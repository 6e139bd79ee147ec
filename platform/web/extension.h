// Extensions: script text whose `native function NAME();` declarations become calls over
// the bridge, with the native functions bound to a C++ handler.
//
// A native call is synchronous for the page. It has two carriers:
// - a synchronous request to the reserved address kBridgeUrl, which the host answers
//   through request interception once the handler has returned; every frame can use it;
// - in a document with shared memory (SharedArrayBuffer), the binding kCallBinding, whose
//   answer the host writes into memory the page shares with a worker of its own while the
//   page waits on it. It opens no new request or pipe per call, and leaves the network
//   service out. A call that outlasts the wait, or whose answer does not fit, falls back
//   to the request with the same call id, which the host answers from the finished call.
// Only documents of the platform's origin (scheme, host and port, origin.h) get the
// extensions; a call from any other frame is refused.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "platform/web/value.h"

namespace platform::web {

class Browser;

// The reserved address of the bridge (an https origin, so https pages can reach it).
inline constexpr std::string_view kBridgeUrl = "https://hostcall.invalid/call";
// The global the bridge defines in the frames that get the extensions.
inline constexpr std::string_view kBridgeGlobal = "__atelionNative";
// The binding a page sends shared-memory calls through, and the one its worker announces
// itself through (with the document's token).
inline constexpr std::string_view kCallBinding = "__atelionCall";
inline constexpr std::string_view kWorkerBinding = "__atelionWorker";
// What the host runs in the worker: the worker may answer now; the answer to call q.
inline constexpr std::string_view kWorkerReady = "__atelionReady";
inline constexpr std::string_view kWorkerAnswer = "__atelionAnswer";
// How long a page waits on shared memory before it asks by request, and how large an
// answer fits there (UTF-8 bytes).
inline constexpr int kSharedWaitMs = 30;
inline constexpr int kSharedAnswerBytes = 1 << 16;
// A worker starts only through tasks on its page's main thread, which a page busy in
// synchronous calls does not run: the calls of a page that began calling before its worker
// was up would all go by request. So a document's load waits on an image from this
// address (with its token as the query), which the host answers once the worker may
// answer calls; the page lets go of it after kWorkerStartWaitMs at the latest.
inline constexpr std::string_view kBridgeHoldUrl = "https://hostcall.invalid/call/hold";
inline constexpr int kWorkerStartWaitMs = 2000;

// Who is calling: the browser, the frame's identifier and its address.
struct CallContext {
  Browser* browser = nullptr;
  std::int64_t frame_id = 0;
  std::string frame_url;
};

// The call the calling thread is running a native handler for (the renderer thread,
// inside NativeHandler::execute); nullptr outside one. Script for "the page whose call is
// running" goes to its browser and frame (execute_javascript queues it until the call
// has returned).
const CallContext* current_call_context();

// The C++ side of an extension. Runs on the engine's renderer thread, one call at a time;
// it may send messages to other threads and run modal loops while the page waits.
class NativeHandler {
 public:
  virtual ~NativeHandler() = default;
  // Answers true when the call was handled (the page gets *retval, undefined unless set);
  // false: the page gets undefined. A non-empty *exception makes the page's call throw
  // an Error with that message.
  virtual bool execute(const std::string& name, const std::vector<Value>& arguments, Value* retval,
                       std::string* exception, const CallContext& context) = 0;
};

struct Extension {
  std::string name;  // "v8/sysMoudle"
  std::string code;  // the extension text with its `native function NAME();` declarations
  std::shared_ptr<NativeHandler> handler;
  // Functions also set as properties of each frame's global object.
  std::vector<std::string> globals;
};

// The extension text with each `native function NAME();` turned into a bridge call;
// the declared names go to *natives. Fails on a text without any native declaration.
Result<std::string> convert_extension_code(std::string_view code, std::string_view extension,
                                           std::vector<std::string>* natives);

// The script injected into every new document: the bridge (which asks the host whether
// this frame may have extensions) and, when it may, the converted extensions. A blank
// document, which cannot ask, gets them when its origin is `platform_origin`.
Result<std::string> build_injected_script(const std::vector<Extension>& extensions,
                                          std::string_view platform_origin = {});

}  // namespace platform::web
