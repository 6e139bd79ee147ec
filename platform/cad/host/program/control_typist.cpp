/*
 * Feeds socket requests to the host as typed input and sends back the stretch of transcript they
 * produced. New requests queue in waiting_; one at a time becomes answering_, with the
 * transcript's size then as its reply's start, through serve_idle between commands or
 * answer_prompt inside one. It is answered when its lines are used up, or earlier by answer_held
 * when a dialog stands in the way. Replying clears answering_, so a later finish_answering finds
 * nothing and no request is answered twice.
 */
#include "platform/cad/host/program/control_typist.h"

#include <algorithm>
#include <chrono>

#include "platform/win/messages.h"
#include "platform/win/windows.h"

namespace platform::cad {

namespace {

constexpr const char* kWindowClass = "CadHostControl";
constexpr win::Uint kServeTimer = 1;
// How long one wait of a prompt for the next request lasts before it looks again.
constexpr int kPromptWaitMs = 20;

std::string held_line(const std::string& caption, bool ran) {
  return std::string(kHeldReplyStart) + caption + "\"" +
         (ran ? "." : "; these lines were not run.") + "\n";
}

}  // namespace

ControlTypist::ControlTypist(CadHost& host, ControlSocket& socket, PersonWatch& person)
    : host_(host), socket_(socket), person_(person) {
  win::CreateParams params;
  params.class_name = kWindowClass;
  Result<win::Hwnd> made =
      win::create_window(params, [this](win::Hwnd, win::Uint message, win::WParam, win::LParam) {
        if (message == win::WM_TIMER)
          serve_held();
        return win::LResult{0};
      });
  if (made.ok()) {
    window_ = made.value();
    (void)win::set_timer(window_, kServeTimer, kControlServeMs);  // 0 only without a window
  }
  person_.set_asking([this](const std::string& caption) { answer_held(caption); });
  person_.set_unanswered([this](const std::string& line) { note_unanswered(line); });
}

ControlTypist::~ControlTypist() {
  // Both hooks capture this typist, so they are taken out before it goes.
  person_.set_asking(nullptr);
  person_.set_unanswered(nullptr);
  if (window_ != win::kNoWindow) {
    win::kill_timer(window_, kServeTimer);
    (void)win::destroy_window(window_);  // the window is this typist's own
  }
}

void ControlTypist::serve_idle() {
  finish_answering();
  take_new();
  while (!waiting_.empty()) {
    ControlRequest request = std::move(waiting_.front());
    waiting_.pop_front();
    start_answering(std::move(request));
    // While this is set answer_prompt returns false, so a command the request started cannot take
    // the next request's lines.
    typing_ = true;
    host_.type(answering_->text);
    typing_ = false;
    // Answered already when a dialog held it.
    finish_answering();
  }
}

bool ControlTypist::answer_prompt(std::string& buffer, const std::function<bool()>& stop) {
  if (typing_)
    return false;
  finish_answering();
  for (;;) {
    take_new();
    if (!waiting_.empty()) {
      ControlRequest request = std::move(waiting_.front());
      waiting_.pop_front();
      // An empty request has nothing for the prompt, so it is answered and the wait goes on.
      if (request.text.empty()) {
        ControlSocket::reply(request, "");
        continue;
      }
      // The text is copied before the request is moved away.
      buffer.append(request.text);
      start_answering(std::move(request));
      return true;
    }
    if (stop())
      return false;
    // Input or a time-out alike: the loop looks again, the stop first.
    (void)socket_.wait(kPromptWaitMs);
  }
}

void ControlTypist::take_new() {
  for (ControlRequest& request : socket_.poll())
    waiting_.push_back(std::move(request));
}

void ControlTypist::serve_held() {
  take_new();
  std::optional<PersonWatch::WaitingDialog> dialog = person_.waiting_dialog();
  if (!dialog || (!answering_ && waiting_.empty()))
    return;
  // Counted from when the dialog began to wait, not from the request: one that comes to a dialog 5
  // s old is past the 3 s and is answered in this look.
  const auto held_for = std::chrono::steady_clock::now() - dialog->since;
  if (person_.at_terminal() || held_for >= std::chrono::milliseconds(kControlHeldReplyMs))
    answer_held(dialog->caption);
}

void ControlTypist::answer_held(const std::string& caption) {
  take_new();
  if (answering_) {
    ControlSocket::reply(*answering_, reply_since(answering_from_) + held_line(caption, true));
    answering_.reset();
  }
  for (ControlRequest& request : waiting_)
    ControlSocket::reply(request, held_line(caption, false));
  waiting_.clear();
}

void ControlTypist::note_unanswered(const std::string& line) {
  if (answering_)
    unanswered_.emplace_back(host_.transcript().size(), line);
}

std::string ControlTypist::reply_since(size_t from) {
  const std::string& transcript = host_.transcript();
  size_t at = std::min(from, transcript.size());
  std::string reply;
  // For a start at 10, a transcript of 30 and a question noted at 20, the reply is 10 to 20, the
  // question's line, then 20 to 30. The clamps keep each cut inside the transcript and in order.
  for (const auto& [where, line] : unanswered_) {
    const size_t to = std::clamp(where, at, transcript.size());
    reply.append(transcript, at, to - at);
    at = to;
    // On a line of its own, also after a prompt that waits.
    if (!reply.empty() && reply.back() != '\n')
      reply += '\n';
    reply += line + "\n";
  }
  unanswered_.clear();
  return reply + transcript.substr(at);
}

void ControlTypist::start_answering(ControlRequest request) {
  answering_ = std::move(request);
  // Taken before the lines run, so that the reply leaves out what was printed earlier.
  answering_from_ = host_.transcript().size();
  unanswered_.clear();
}

void ControlTypist::finish_answering() {
  if (!answering_)
    return;
  ControlSocket::reply(*answering_, reply_since(answering_from_));
  answering_.reset();
}

}  // namespace platform::cad
