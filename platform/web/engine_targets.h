// EngineTargets: which browser each of Chromium's page targets and DevTools sessions belongs
// to. It knows the engine's browsers, routes a newly attached page to the browser that asked
// for it, to a pop-up of its opener, or to nobody (the start tab, a dropped page), and moves a
// pop-up's page into a host's browser that adopts it.
//
// Its lock also guards the page state of every browser (the fields browser.h marks as the
// targets' own: frames, session, flags), which the engine's event handlers take through
// mutex(). Lock order: the bridge's lock (engine_bridge.h) may be held when this one is taken,
// never the other way round; nothing else is locked under it.
//
// Thread: any.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/mutex.h"
#include "platform/web/browser.h"

namespace platform::web {

class EngineTargets {
 public:
  // Where an attached page goes.
  struct AttachRoute {
    enum class Kind {
      kIgnore,   // nobody's: the start tab, a page closing, or the engine shutting down
      kPending,  // a browser's own page whose creation reply has not come: kept for claim()
      kBrowser,  // a page of `browser` (its own, or a new pop-up of its opener)
    };
    Kind kind = Kind::kIgnore;
    std::shared_ptr<Browser> browser;
  };
  // What claim() found for a browser's own page.
  struct Claim {
    std::string session;   // the page's session when it has attached already
    bool discard = false;  // the browser took a pop-up over meanwhile: its own page goes
  };
  // What went with a page target.
  struct Gone {
    std::shared_ptr<Browser> browser;
    bool report = false;  // the client was told of the browser and not yet of its close
    win::Hwnd window = win::kNoWindow;
    std::set<std::string> sessions;
  };

  explicit EngineTargets(Engine* engine) : engine_(engine) {}
  EngineTargets(const EngineTargets&) = delete;
  EngineTargets& operator=(const EngineTargets&) = delete;

  // The lock over the browsers' page state, for a platform::MutexLock.
  platform::Mutex& mutex() const ATELION_RETURN_CAPABILITY(mutex_) { return mutex_; }

  // The targets Chromium has at the start (id and type): with keep_a_page, its first page is
  // kept for the first browser (the headed engine's window, or the headless start tab); the
  // rest is left alone. Whether a page is kept.
  bool note_start_targets(const std::vector<std::pair<std::string, std::string>>& targets,
                          bool keep_a_page);
  // From now on every attached page is ignored.
  void shut_down();
  bool shutting_down() const;

  // A new browser of the host's own; null once the engine shuts down. It takes the page kept
  // at the start, if any is left: its target goes to *kept_page (else "").
  std::shared_ptr<Browser> add_browser(BrowserClient* client, const std::string& start_url,
                                       bool headless, std::string* kept_page);
  // A browser for the developer tools' page; null once the engine shuts down. It never
  // takes the page kept at the start.
  std::shared_ptr<Browser> add_tools_browser(BrowserClient* client);
  // Its own page was asked for and is not yet claimed.
  void mark_target_pending(const std::shared_ptr<Browser>& browser);
  // The page Chromium made for a browser.
  Claim claim(const std::shared_ptr<Browser>& browser, const std::string& target);
  AttachRoute route_attached(const std::string& target, const std::string& session,
                             const std::string& opener);
  // An out-of-process frame's session joins its page's browser; null when it has none.
  std::shared_ptr<Browser> add_frame_session(const std::string& parent_session,
                                             const std::string& session, const std::string& target);
  // `host` takes the pop-up's page over; its own page's target to close ("" for none), or
  // nullopt when `host` cannot adopt (not this engine's, shown something already...).
  std::optional<std::string> adopt(const std::shared_ptr<Browser>& popup,
                                   const std::shared_ptr<Browser>& host);
  // A refused pop-up: closed and forgotten; its target to close.
  std::string drop(const std::shared_ptr<Browser>& popup);
  // The browser of a page target that went, with its sessions; nothing when none was ours.
  Gone remove_target(const std::string& target);

  std::vector<std::shared_ptr<Browser>> browsers() const;
  std::shared_ptr<Browser> browser_of_session(const std::string& session) const;
  // The browser that has the frame; else the first browser.
  std::shared_ptr<Browser> browser_of_frame_or_first(const std::string& frame_id) const;
  // The target of a page or frame session; "" when it is not known.
  std::string target_of_session(const std::string& session) const;
  std::shared_ptr<Browser> live_browser(const Browser* browser) const;
  FrameInfo frame_info(const std::shared_ptr<Browser>& browser, const std::string& frame_id) const;

  // Under mutex().
  std::shared_ptr<Browser> browser_of_session_locked(const std::string& session) const
      ATELION_REQUIRES(mutex_);
  std::shared_ptr<Browser> browser_with_target_locked(const std::string& target) const
      ATELION_REQUIRES(mutex_);
  FrameInfo info_locked(const Browser::FrameRecord& record) const ATELION_REQUIRES(mutex_);
  // The frame's record, made when new; it belongs to the session whose page or OOPIF it is.
  Browser::FrameRecord& frame_record_locked(Browser& browser, const std::string& frame_id,
                                            const std::string& session) ATELION_REQUIRES(mutex_);

 private:
  Engine* const engine_;
  // Guards everything below and the browsers' page state, which browser.h cannot mark: the
  // analysis cannot tell that a browser's engine is this one.
  mutable platform::Mutex mutex_;
  std::vector<std::shared_ptr<Browser>> browsers_ ATELION_GUARDED_BY(mutex_);
  // session id -> browser
  std::map<std::string, std::shared_ptr<Browser>> sessions_ ATELION_GUARDED_BY(mutex_);
  // session id -> target id
  std::map<std::string, std::string> session_targets_ ATELION_GUARDED_BY(mutex_);
  std::set<std::string> ignored_targets_ ATELION_GUARDED_BY(mutex_);  // the start tab
  // Own pages of browsers that adopted a pop-up.
  std::set<std::string> discarded_targets_ ATELION_GUARDED_BY(mutex_);
  // The page a first browser takes over, until then.
  std::string app_target_ ATELION_GUARDED_BY(mutex_);
  // target id -> session
  std::map<std::string, std::string> attached_unmatched_ ATELION_GUARDED_BY(mutex_);
  int next_browser_id_ ATELION_GUARDED_BY(mutex_) = 1;
  std::int64_t next_frame_id_ ATELION_GUARDED_BY(mutex_) = 1;
  bool shutting_down_ ATELION_GUARDED_BY(mutex_) = false;
};

}  // namespace platform::web
