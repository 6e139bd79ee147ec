/*
 * Creates a top-level or child window and routes its messages to handlers kept in two maps. A
 * message first meets the handlers by message number; only then does WM_COMMAND look for a handler
 * by command id, falling back to on_command. The status bar is made on demand and moved to the
 * bottom edge on each WM_SIZE that reaches the frame.
 */
#include "platform/ui/frames/frame.h"

#include "platform/ui/paint/visual_manager.h"

namespace platform::ui {

Result<void> Frame::create_frame(const FrameParams& params) {
  win::CreateParams create_params;
  create_params.class_name = params.class_name;
  create_params.title = params.title;
  // WS_CHILD follows from the parent alone: it is removed without one and added with one, whatever
  // style the caller passed.
  create_params.style = params.style & ~win::WS_CHILD;
  create_params.owner = params.owner;
  if (params.parent != kNoWindow) {
    create_params.style = params.style | win::WS_CHILD;
    create_params.parent = params.parent;
  }
  create_params.rect = params.rect;
  return create(create_params);
}

StatusBar& Frame::status_bar(int id) {
  // The id counts only on the call that makes the bar; later calls return the same bar and ignore
  // it.
  if (!status_bar_) {
    status_bar_ = std::make_unique<StatusBar>();
    Rect client = client_rect();
    // Without its window the bar shows nothing; the frame goes on without it.
    (void)status_bar_->create_control(
        "StatusBar", "", win::WS_VISIBLE,
        Rect{0, client.bottom - kStatusBarHeightPx, client.right, client.bottom}, hwnd(), id);
  }
  return *status_bar_;
}

void Frame::place_status_bar() {
  if (!status_bar_)
    return;
  Rect client = client_rect();
  win::move_window(status_bar_->hwnd(),
                   Rect{0, client.bottom - kStatusBarHeightPx, client.right, client.bottom});
}

void Frame::set_command_handler(int id, CommandHandler handler) {
  // A second handler for the same id replaces the first.
  commands_[id] = std::move(handler);
}

void Frame::set_message_handler(Uint message, MessageHandler handler) {
  messages_[message] = std::move(handler);
}

bool Frame::on_command(int) {
  return false;
}

void Frame::on_close() {
  // A window that is gone already needs no destroying.
  (void)destroy();
}

void Frame::on_paint(Canvas& canvas) {
  Window::on_paint(canvas);
}

LResult Frame::window_proc(Uint message, WParam wparam, LParam lparam) {
  // A handler registered here replaces the frame's own treatment. One for WM_SIZE, for example,
  // keeps place_status_bar from running, and one for WM_CLOSE keeps on_close from running.
  if (auto handler = messages_.find(message); handler != messages_.end())
    return handler->second(wparam, lparam);
  switch (message) {
    case win::WM_COMMAND: {
      int id = command_id(wparam);
      if (auto handler = commands_.find(id); handler != commands_.end())
        handler->second();
      else
        on_command(id);
      return 0;
    }
    case win::WM_SIZE:
      place_status_bar();
      return 0;
    case win::WM_CLOSE:
      on_close();
      return 0;
    default:
      return Window::window_proc(message, wparam, lparam);
  }
}

}  // namespace platform::ui
