/*
 * Turns calls on a page into commands for the engine. Page state is guarded by the targets' lock:
 * methods copy what they need, usually the session, and release the lock before they send. Loading
 * and stopping use send and do not wait, while evaluate and screenshot use call and block until
 * the reply or the timeout. Closing, and placing the chromeless window, are posted to the UI
 * thread, which must find the browser again by then. Methods ending in _locked need the lock held
 * by the caller, and the records they return may be used only while it is.
 */
#include "platform/web/browser.h"

#include "platform/text/base64.h"
#include "platform/web/engine.h"
#include "platform/web/errors.h"
#include "platform/web/origin.h"
#include "platform/win/windows.h"

namespace platform::web {

// The map is keyed by devtools id, so a numeric id takes a scan. Null for 0 or an unknown id,
// which callers treat as the main frame or as no frame.
Browser::FrameRecord* Browser::find_frame_locked(std::int64_t id) {
  if (id == 0)
    return nullptr;
  for (auto& [key, record] : frames_)
    if (record.id == id)
      return &record;
  return nullptr;
}

Browser::FrameRecord* Browser::main_frame_locked() {
  // The main frame is stored under the target's own id.
  auto it = frames_.find(target_id_);
  return it == frames_.end() ? nullptr : &it->second;
}

win::Hwnd Browser::window() const {
  platform::MutexLock lock(engine_->targets_.mutex());
  return window_;
}

bool Browser::has_document() const {
  platform::MutexLock lock(engine_->targets_.mutex());
  return has_document_;
}

bool Browser::offers_extensions_to(std::string_view url, std::string_view platform_origin) const {
  // The flag is atomic, so this needs no lock.
  return offers_extensions_ && same_origin(url, platform_origin);
}

bool Browser::closed() const {
  platform::MutexLock lock(engine_->targets_.mutex());
  return closed_;
}

FrameInfo Browser::main_frame() const {
  platform::MutexLock lock(engine_->targets_.mutex());
  // The cast only reaches the non-const lookup; nothing is changed through it.
  auto* record = const_cast<Browser*>(this)->main_frame_locked();
  if (!record) {
    // Before the main frame is recorded, callers get an otherwise default info marked as main.
    FrameInfo info;
    info.is_main = true;
    return info;
  }
  return engine_->targets_.info_locked(*record);
}

std::optional<FrameInfo> Browser::frame(std::int64_t id) const {
  platform::MutexLock lock(engine_->targets_.mutex());
  auto* record = const_cast<Browser*>(this)->find_frame_locked(id);
  if (!record)
    return std::nullopt;
  return engine_->targets_.info_locked(*record);
}

std::vector<FrameInfo> Browser::frames() const {
  platform::MutexLock lock(engine_->targets_.mutex());
  std::vector<FrameInfo> out;
  for (const auto& [key, record] : frames_)
    out.push_back(engine_->targets_.info_locked(record));
  return out;
}

std::string Browser::url() const {
  // main_frame takes the targets' lock, so this must not be called with it held.
  return main_frame().url;
}

void Browser::load_url(const std::string& url) {
  std::string session;
  {
    platform::MutexLock lock(engine_->targets_.mutex());
    // No session means the page is not attached yet. Only the latest address is kept: a second
    // early call replaces the first.
    if (session_.empty()) {
      start_url_ = url;  // navigated once the page is set up
      return;
    }
    session = session_;
  }
  Json::Value params;
  params["url"] = url;
  engine_->navigate(shared_from_this(), session, params);
}

void Browser::reload(bool ignore_cache) {
  Json::Value params;
  params["ignoreCache"] = ignore_cache;
  std::string session;
  {
    platform::MutexLock lock(engine_->targets_.mutex());
    session = session_;
  }
  engine_->pipe_->send(session, "Page.reload", params);
}

void Browser::stop_load() {
  std::string session;
  {
    platform::MutexLock lock(engine_->targets_.mutex());
    session = session_;
  }
  engine_->pipe_->send(session, "Page.stopLoading");
}

void Browser::go_back() {
  // Runs as page script, so it is queued like other script while a native call of the page waits.
  execute_javascript("history.back()");
}
void Browser::go_forward() {
  execute_javascript("history.forward()");
}

void Browser::close(bool force) {
  Engine* engine = engine_;
  // The task holds the browser weakly: a caller may let go of the last reference before
  // the UI thread gets to it.
  engine->post_ui_task([engine, weak = weak_from_this(), force] {
    auto self = weak.lock();
    // Checked when the task runs, since the browser may have closed after close was called. closed
    // takes the lock itself, so it comes before the block that holds it.
    if (!self || self->closed())
      return;
    // The handler is called without the lock and may use the browser; when do_close answers true,
    // the page is left open.
    if (!force)
      if (auto* life = self->client_->life_span_handler())
        if (life->do_close(*self))
          return;
    Json::Value params;
    {
      platform::MutexLock lock(engine->targets_.mutex());
      params["targetId"] = self->target_id_;
    }
    engine->pipe_->send("", "Target.closeTarget", params);
  });
}

void Browser::execute_javascript(const std::string& code, std::int64_t frame_id) {
  engine_->bridge_->execute_javascript(*this, frame_id, code);
}

void Browser::load_string(const std::string& html, const std::string& url, std::int64_t frame_id) {
  Json::Value params;
  params["url"] = url;
  std::string session;
  {
    platform::MutexLock lock(engine_->targets_.mutex());
    // Stored before Page.navigate is sent, so the html is there when the page asks for the
    // address. The same address again replaces the earlier html.
    strings_[url] = html;
    session = session_;
    if (auto* frame = find_frame_locked(frame_id)) {
      params["frameId"] = frame->devtools_id;
      // A child frame is navigated through the page's session, with frameId naming it, even if it
      // has a session of its own. With no frame found, frameId is left out and the page itself
      // navigates.
      session = frame->parent.empty() ? frame->session : session_;
    }
  }
  engine_->pipe_->send(session, "Page.navigate", params);
}

Result<Json::Value> Browser::evaluate(const std::string& code, std::int64_t frame_id,
                                      std::chrono::milliseconds timeout) {
  Json::Value params;
  params["expression"] = code;
  params["returnByValue"] = true;
  std::string session;
  {
    platform::MutexLock lock(engine_->targets_.mutex());
    if (closed_)
      return Error{kErrorNoBrowser, "the browser is closed"};
    session = session_;
    auto* frame = find_frame_locked(frame_id);
    if (frame) {
      // Unlike in load_string, the frame's own session is used, because a context id has meaning
      // only in the session that reported it.
      session = frame->session;
      if (frame->context_id != 0)
        params["contextId"] = frame->context_id;
    }
  }
  auto reply = engine_->pipe_->call(session, "Runtime.evaluate", params, timeout);
  if (!reply.ok())
    return reply.error();
  const JsonView result(reply.value());
  // A script that throws still gets an ok reply; only this member tells it from a result.
  if (result.has("exceptionDetails"))
    return Error{kErrorScriptException,
                 result["exceptionDetails"]["exception"]["description"].text()};
  return result["result"]["value"].value();
}

Result<std::string> Browser::screenshot(std::chrono::milliseconds timeout) {
  Json::Value params;
  params["format"] = "png";
  std::string session;
  {
    platform::MutexLock lock(engine_->targets_.mutex());
    session = session_;
  }
  auto reply = engine_->pipe_->call(session, "Page.captureScreenshot", params, timeout);
  if (!reply.ok())
    return reply.error();
  // The picture arrives as base64 text inside the JSON reply.
  return text::base64_decode(JsonView(reply.value())["data"].text());
}

void Browser::set_bounds(const win::Rect& rect) {
  win::Hwnd hwnd = window();
  if (hwnd == win::kNoWindow)
    return;
  win::move_window(hwnd, rect);
  Engine* engine = engine_;
  // The task keeps the number, not the browser: one that has left the engine's list by then is
  // simply not found.
  int id = identifier_;
  // The chromeless window follows from the UI thread, where the engine places it.
  engine->post_ui_task([engine, id] {
    for (const auto& b : engine->browsers())
      if (b->identifier() == id)
        engine->place_app_window(b);
  });
}

Result<std::shared_ptr<Browser>> Browser::show_dev_tools(const BrowserSettings& settings, int x,
                                                         int y) {
  return engine_->open_dev_tools(*this, settings, x, y);
}

bool Browser::send_process_message(ProcessId target, ProcessMessage message) {
  return engine_->route_process_message(this, target, std::move(message));
}

}  // namespace platform::web
