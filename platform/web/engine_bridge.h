// EngineBridge: the native calls of the extensions (extension.h) from the page to the host.
//
// A call reaches the host by one of two carriers: a synchronous request to the reserved
// address, which the host answers through request interception, or a shared-memory slot that
// a dedicated worker of the calling page answers once told. Either way the call runs its
// handler once: a repeated call id gets the first answer again (the replays), and a call not
// newer than its document's latest is not run again. While a handler runs, script for its page
// is queued and sent once the call has returned, in order.
//
// Its lock guards the call workers below and every browser's NativeCalls (browser.h). It may
// be held while the targets' lock is taken (engine_targets.h), never the other way round.
//
// Thread: the carriers run on the engine's renderer thread, the workers' events on the
// DevTools reader thread; execute_javascript() from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mutex.h"
#include "platform/web/browser.h"
#include "platform/web/devtools_pipe.h"
#include "platform/web/extension.h"
#include "platform/web/value.h"

namespace platform::web {

class Engine;
class EngineTargets;

// Documents whose loads wait for their workers at once, at most; beyond, the oldest goes on
// (its document has most likely gone before its worker came).
inline constexpr size_t kHeldLoadsKept = 64;

// A call as the page's side of the bridge sends it: "hello" asks whether the carrier answers;
// "call" names the extension, the function and the arguments in their wire form (value.h),
// with the call's id ("<document token>:<number>") and its number in the document.
struct NativeCall {
  std::string kind;
  std::string extension;
  std::string function;
  std::vector<Value> arguments;
  std::string id;
  std::optional<int> number;
  // The document token of the id.
  std::string token() const { return id.substr(0, id.find(':')); }
};

// The call of a request's body or a binding's payload: a JSON object no deeper than
// kMaxJsonDepth, its fields of their own types; nullopt for anything else.
std::optional<NativeCall> read_native_call(std::string_view text);

// The paused request of a call by request (Fetch.requestPaused): its body, and the Origin
// header the browser put on it, which a page cannot forge ("" when there is none, or it is
// opaque).
std::string bridge_request_body(const Json::Value& request);
std::string bridge_request_origin(const Json::Value& request);

class EngineBridge {
 public:
  // `extensions` are final (their natives are read once here); everything given must outlive
  // the bridge.
  EngineBridge(const Engine& engine, DevToolsPipe& pipe, EngineTargets& targets,
               const std::vector<Extension>& extensions);
  EngineBridge(const EngineBridge&) = delete;
  EngineBridge& operator=(const EngineBridge&) = delete;

  // The carriers (renderer thread): a paused request to the reserved address, and a call
  // placed in shared memory (Runtime.bindingCalled of the call binding).
  void on_bridge_request(const DevToolsEvent& event);
  void on_shared_call(const DevToolsEvent& event);

  // Dedicated workers (reader thread): set up when attached, known once they announce their
  // document's token, ready once they have run kWorkerReady, forgotten when detached or with
  // their page. A document's load that waits for its worker (kBridgeHoldUrl) goes on then.
  void on_worker_attached(const DevToolsEvent& event);
  void on_worker_announced(const DevToolsEvent& event);
  // Forgets the session when it is a worker's; whether it was.
  bool forget_worker(const std::string& session);
  void forget_workers_of(const std::set<std::string>& page_sessions);

  // Runs script in a frame of the browser's page, or queues it while a call of that page waits.
  void execute_javascript(Browser& browser, std::int64_t frame_id, const std::string& code);

  // From now on a call is answered with `reason` as its exception and runs no handler.
  void refuse_calls(std::string reason);
  // Whether a handler runs now.
  bool calls_running() const { return running_calls_ > 0; }

  std::uint64_t calls_by_request() const { return calls_by_request_; }
  std::uint64_t calls_in_shared_memory() const { return calls_in_shared_memory_; }

 private:
  // Runs a call once; a repeated call id gets the first answer again. The answer's wire text.
  std::string run_native_call(const std::shared_ptr<Browser>& browser, const CallContext& context,
                              const NativeCall& call);
  // Whether the call may run: false for one not newer than its document's latest. Locked.
  bool note_call_locked(Browser& browser, const NativeCall& call) ATELION_REQUIRES(mutex_);
  void keep_answer(Browser& browser, const std::string& id, const std::string& body);
  void answer_worker(const std::string& worker_session, int q, const std::string& body);
  void answer_bridge(const std::string& session, const std::string& request_id,
                     const std::string& body);
  void flush_queued_scripts(const std::shared_ptr<Browser>& browser);
  // Sends script to the frame (the main frame when it is not known). Takes the targets' lock.
  void send_script(Browser& browser, std::int64_t frame_id, const std::string& code);
  void forget_worker_locked(const std::string& session) ATELION_REQUIRES(mutex_);

  // The paused request of an image a document's load waits on.
  struct HeldLoad {
    std::string session;
    std::string request_id;
  };
  void on_worker_ready(const std::string& token);
  // Answers a document's hold at once when its worker is ready, else when it gets ready.
  void hold_until_ready(const std::string& session, const std::string& request_id,
                        const std::string& token);
  void let_load_go(const HeldLoad& held);
  struct CallWorker {
    std::string session;
    bool ready = false;  // it has run kWorkerReady
  };

  const Engine& engine_;
  DevToolsPipe& pipe_;
  EngineTargets& targets_;
  const std::vector<Extension>& extensions_;
  std::map<std::string, std::set<std::string>> native_names_;  // extension -> functions

  // Guards what follows and the browsers' NativeCalls, which browser.h cannot mark: the
  // analysis cannot tell that a browser's bridge is this one.
  platform::Mutex mutex_;
  // worker session -> its frame's session
  std::map<std::string, std::string> worker_parents_ ATELION_GUARDED_BY(mutex_);
  // document token -> its worker
  std::map<std::string, CallWorker> call_workers_ ATELION_GUARDED_BY(mutex_);
  // document token -> its held load, and the same tokens in the order they came
  std::map<std::string, HeldLoad> held_loads_ ATELION_GUARDED_BY(mutex_);
  std::deque<std::string> held_order_ ATELION_GUARDED_BY(mutex_);
  std::optional<std::string> refusal_ ATELION_GUARDED_BY(mutex_);
  std::atomic<int> running_calls_{0};
  std::atomic<std::uint64_t> calls_by_request_{0};
  std::atomic<std::uint64_t> calls_in_shared_memory_{0};
};

}  // namespace platform::web
