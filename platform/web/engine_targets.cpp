/*
 * Records which DevTools target and session belong to which Browser, and decides what a newly
 * attached page is. The attach and the reply naming a new page's target may come in either order:
 * if the attach is first, route_attached parks the session in attached_unmatched_ and claim
 * fetches it; if the reply is first, claim stores the target id and route_attached finds it.
 * Methods ending in _locked expect the caller to hold mutex_, which guards the shared maps.
 */
#include "platform/web/engine_targets.h"

#include <algorithm>

namespace platform::web {

// With keep_a_page the first "page" is kept for the first browser and the rest are ignored when
// they attach: of pages A and B, A becomes app_target_ and B is ignored. Returns whether a page is
// kept.
bool EngineTargets::note_start_targets(
    const std::vector<std::pair<std::string, std::string>>& targets, bool keep_a_page) {
  platform::MutexLock lock(mutex_);
  ignored_targets_.clear();
  for (const auto& [id, type] : targets) {
    if (keep_a_page && app_target_.empty() && type == "page")
      app_target_ = id;
    else
      ignored_targets_.insert(id);
  }
  return !app_target_.empty();
}

// Afterwards no browser can be added, and route_attached ignores new pages. Browsers already
// listed stay until they are removed.
void EngineTargets::shut_down() {
  platform::MutexLock lock(mutex_);
  shutting_down_ = true;
}

bool EngineTargets::shutting_down() const {
  platform::MutexLock lock(mutex_);
  return shutting_down_;
}

// Only the first browser added here gets the start page in kept_page, as app_target_ is emptied
// with it. For later ones kept_page is empty and they need a page of their own. Null once shutting
// down.
std::shared_ptr<Browser> EngineTargets::add_browser(BrowserClient* client,
                                                    const std::string& start_url, bool headless,
                                                    std::string* kept_page) {
  platform::MutexLock lock(mutex_);
  kept_page->clear();
  if (shutting_down_)
    return nullptr;
  std::shared_ptr<Browser> browser(new Browser(engine_, next_browser_id_++, client, false));
  browser->start_url_ = start_url;
  browsers_.push_back(browser);
  *kept_page = std::exchange(app_target_, std::string());
  browser->app_window_ = !kept_page->empty() && !headless;
  // Known as this browser's at once: an attach still on its way to the UI thread must find it
  // here, not take the page for a pop-up of it.
  if (!kept_page->empty())
    browser->target_id_ = *kept_page;
  return browser;
}

// Leaves app_target_ alone, so developer tools do not use up the page kept for the first browser.
std::shared_ptr<Browser> EngineTargets::add_tools_browser(BrowserClient* client) {
  platform::MutexLock lock(mutex_);
  if (shutting_down_)
    return nullptr;
  std::shared_ptr<Browser> browser(new Browser(engine_, next_browser_id_++, client, false));
  browser->offers_extensions_ = false;
  browsers_.push_back(browser);
  return browser;
}

// Has to be set before the page is requested: an attach that overtakes the reply would otherwise
// be taken for a pop-up. claim clears it.
void EngineTargets::mark_target_pending(const std::shared_ptr<Browser>& browser) {
  platform::MutexLock lock(mutex_);
  browser->target_pending_ = true;
}

EngineTargets::Claim EngineTargets::claim(const std::shared_ptr<Browser>& browser,
                                          const std::string& target) {
  platform::MutexLock lock(mutex_);
  Claim claim;
  browser->target_pending_ = false;
  // The browser took over a pop-up while its own page was being made, so that page is not needed.
  // Remembering the id makes route_attached ignore an attach that is still to come.
  if (browser->adopted_) {
    discarded_targets_.insert(target);
    attached_unmatched_.erase(target);
    claim.discard = true;
    return claim;
  }
  browser->target_id_ = target;
  auto it = attached_unmatched_.find(target);
  if (it == attached_unmatched_.end())
    return claim;  // the attach comes later and finds the target id
  claim.session = it->second;
  attached_unmatched_.erase(it);
  browser->session_ = claim.session;
  sessions_[claim.session] = browser;
  return claim;
}

// The order of the checks matters: a page that passes them all is made a pop-up.
EngineTargets::AttachRoute EngineTargets::route_attached(const std::string& target,
                                                         const std::string& session,
                                                         const std::string& opener) {
  using Kind = AttachRoute::Kind;
  platform::MutexLock lock(mutex_);
  if (target == app_target_) {
    // The page kept at the start waits for the first browser.
    attached_unmatched_[target] = session;
    session_targets_[session] = target;
    return {Kind::kPending, nullptr};
  }
  // A dropped page is closing; the start tab stays untouched.
  if (discarded_targets_.count(target) || ignored_targets_.count(target) || shutting_down_)
    return {Kind::kIgnore, nullptr};
  // Comes before the pending check, so a page already claimed is not parked because another
  // browser still waits for its reply.
  if (auto browser = browser_with_target_locked(target)) {
    browser->session_ = session;
    sessions_[session] = browser;
    session_targets_[session] = target;
    return {Kind::kBrowser, browser};
  }
  if (opener.empty() && std::any_of(browsers_.begin(), browsers_.end(),
                                    [](const auto& b) { return b->target_pending_; })) {
    // One of ours whose createTarget reply has not come yet: it claims the session.
    attached_unmatched_[target] = session;
    session_targets_[session] = target;
    return {Kind::kPending, nullptr};
  }
  // With an unknown opener the oldest browser stands in as parent, as the pop-up needs a client to
  // take over.
  std::shared_ptr<Browser> parent = browser_with_target_locked(opener);
  if (!parent && !browsers_.empty())
    parent = browsers_.front();
  if (!parent)
    return {Kind::kIgnore, nullptr};
  std::shared_ptr<Browser> popup(new Browser(engine_, next_browser_id_++, parent->client_, true));
  popup->opener_target_ = parent->target_id_;
  popup->target_id_ = target;
  popup->session_ = session;
  browsers_.push_back(popup);
  sessions_[session] = popup;
  session_targets_[session] = target;
  return {Kind::kBrowser, popup};
}

// The owner's session_ stays that of the page; info_locked tells frame sessions from it by that.
// With an unknown parent nothing is recorded and the result is null.
std::shared_ptr<Browser> EngineTargets::add_frame_session(const std::string& parent_session,
                                                          const std::string& session,
                                                          const std::string& target) {
  platform::MutexLock lock(mutex_);
  auto owner = browser_of_session_locked(parent_session);
  if (owner) {
    sessions_[session] = owner;
    session_targets_[session] = target;
  }
  return owner;
}

// Moves the pop-up's page into the host. nullopt means the host was unfit and nothing changed;
// otherwise the result is the host's former target, empty if its createTarget reply is still due,
// in which case claim discards that page later.
std::optional<std::string> EngineTargets::adopt(const std::shared_ptr<Browser>& popup,
                                                const std::shared_ptr<Browser>& host) {
  platform::MutexLock lock(mutex_);
  // Only a browser of this engine that has shown nothing yet can take the page over.
  if (host->engine_ != engine_ || host.get() == popup.get() || host->closed_ || host->popup_ ||
      host->adopted_ || host->navigated_ ||
      std::find(browsers_.begin(), browsers_.end(), host) == browsers_.end())
    return std::nullopt;
  std::string own_target = host->target_id_;
  if (!host->session_.empty())
    sessions_.erase(host->session_);
  host->adopted_ = true;
  host->popup_ = true;
  host->popup_decided_ = true;
  host->start_url_.clear();
  host->target_id_ = popup->target_id_;
  host->session_ = popup->session_;
  host->opener_target_ = popup->opener_target_;
  host->frames_ = std::move(popup->frames_);
  // Out-of-process frames have sessions of their own; these must move too, or their events would
  // reach the closed pop-up.
  for (auto& [session, owner] : sessions_)
    if (owner == popup)
      owner = host;
  popup->closed_ = true;  // never reported: it was not created for anybody
  browsers_.erase(std::remove(browsers_.begin(), browsers_.end(), popup), browsers_.end());
  if (!own_target.empty())
    discarded_targets_.insert(own_target);
  return own_target;
}

// Once off the list, the pop-up is no longer found by remove_target or live_browser. The target id
// is returned for the caller to act on.
std::string EngineTargets::drop(const std::shared_ptr<Browser>& popup) {
  platform::MutexLock lock(mutex_);
  popup->closed_ = true;
  browsers_.erase(std::remove(browsers_.begin(), browsers_.end(), popup), browsers_.end());
  return popup->target_id_;
}

EngineTargets::Gone EngineTargets::remove_target(const std::string& target) {
  platform::MutexLock lock(mutex_);
  Gone gone;
  gone.browser = browser_with_target_locked(target);
  if (!gone.browser)
    return gone;
  Browser& browser = *gone.browser;
  // Must be read before closed_ is set below. A browser never marked created, or closed already,
  // is not reported.
  gone.report = browser.created_ && !browser.closed_;
  browser.closed_ = true;
  gone.window = std::exchange(browser.window_, win::kNoWindow);
  browsers_.erase(std::remove(browsers_.begin(), browsers_.end(), gone.browser), browsers_.end());
  // Collects the page's session and those of its frames, for the caller to clean up after.
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    if (it->second != gone.browser) {
      ++it;
      continue;
    }
    gone.sessions.insert(it->first);
    it = sessions_.erase(it);
  }
  return gone;
}

// Returns a copy, so the caller can walk it without the lock while browsers come and go.
std::vector<std::shared_ptr<Browser>> EngineTargets::browsers() const {
  platform::MutexLock lock(mutex_);
  return browsers_;
}

std::shared_ptr<Browser> EngineTargets::browser_of_session(const std::string& session) const {
  platform::MutexLock lock(mutex_);
  return browser_of_session_locked(session);
}

// A page's main frame has the same id as its target, so the second test matches even before
// frames_ has a record.
std::shared_ptr<Browser> EngineTargets::browser_of_frame_or_first(
    const std::string& frame_id) const {
  platform::MutexLock lock(mutex_);
  for (const auto& b : browsers_)
    if (b->frames_.count(frame_id) || b->target_id_ == frame_id)
      return b;
  return browsers_.empty() ? nullptr : browsers_.front();
}

std::string EngineTargets::target_of_session(const std::string& session) const {
  platform::MutexLock lock(mutex_);
  auto it = session_targets_.find(session);
  return it == session_targets_.end() ? std::string() : it->second;
}

// Compares the pointer without following it, so it may belong to a browser that no longer exists.
std::shared_ptr<Browser> EngineTargets::live_browser(const Browser* browser) const {
  platform::MutexLock lock(mutex_);
  for (const auto& b : browsers_)
    if (b.get() == browser && !b->closed_)
      return b;
  return nullptr;
}

FrameInfo EngineTargets::frame_info(const std::shared_ptr<Browser>& browser,
                                    const std::string& frame_id) const {
  platform::MutexLock lock(mutex_);
  auto it = browser->frames_.find(frame_id);
  // Without a record, only is_main can be told, from the target id.
  if (it == browser->frames_.end()) {
    FrameInfo info;
    info.is_main = frame_id == browser->target_id_;
    return info;
  }
  return info_locked(it->second);
}

std::shared_ptr<Browser> EngineTargets::browser_of_session_locked(
    const std::string& session) const {
  auto it = sessions_.find(session);
  return it == sessions_.end() ? nullptr : it->second;
}

std::shared_ptr<Browser> EngineTargets::browser_with_target_locked(
    const std::string& target) const {
  std::shared_ptr<Browser> found;
  for (const auto& b : browsers_)
    if (b->target_id_ == target)
      found = b;
  return found;
}

FrameInfo EngineTargets::info_locked(const Browser::FrameRecord& record) const {
  FrameInfo info;
  info.id = record.id;
  info.url = record.url;
  // With page session S1 and frame session S2 of one browser, a parentless record in S1 is main;
  // the loop below clears the flag for one in S2.
  info.is_main = record.parent.empty() && !record.session.empty();
  // The main frame of an OOPIF session has no parent there but is not the page's.
  for (const auto& [session, browser] : sessions_)
    if (session == record.session && browser->session_ != session)
      info.is_main = false;
  return info;
}

// Finds or creates the record; id 0 marks a new one. The reference points into frames_, so use it
// under the lock.
Browser::FrameRecord& EngineTargets::frame_record_locked(Browser& browser,
                                                         const std::string& frame_id,
                                                         const std::string& session) {
  auto& record = browser.frames_[frame_id];
  if (record.id == 0) {
    record.id = next_frame_id_++;
    record.devtools_id = frame_id;
  }
  // A frame session replaces the page's, but not the reverse: S1 becomes S2 when the frame moves
  // out, and a late event from page session S1 leaves S2 in place.
  if (record.session.empty() || session != browser.session_)
    record.session = session;
  return record;
}

}  // namespace platform::web
