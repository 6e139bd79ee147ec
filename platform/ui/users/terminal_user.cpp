/*
 * Puts boxes and dialogs to the person at the terminal as text prompts and takes a typed line as
 * the answer. The box methods hold mutex_ from the foreground check to the answer, so questions
 * from several threads come one after another; each uses ask(), which writes the prompt and waits
 * in read_line(). If the program is in the background, or goes there during the wait, the request
 * passes to nobody_. interrupt() works without that lock, through a flag that read_line() checks
 * on each turn.
 */
#include "platform/ui/users/terminal_user.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/win/messages.h"

namespace platform::ui {
namespace {

// These words are both shown in the prompt and accepted as typed answers, so changing one changes
// what message_box() understands.
const char* button_word(int result) {
  switch (result) {
    case IDOK:
      return "ok";
    case IDCANCEL:
      return "cancel";
    case IDABORT:
      return "abort";
    case IDRETRY:
      return "retry";
    case IDIGNORE:
      return "ignore";
    case IDYES:
      return "yes";
    case IDNO:
      return "no";
    default:
      return "?";
  }
}

}  // namespace

// Blocks, for the calling thread, the two signals that stop a background job when it uses the
// terminal. A background read then fails with EIO, which read_line() handles, instead of stopping
// the whole program. The destructor puts back the mask found here, so holders may be nested.
TerminalStopsHeld::TerminalStopsHeld() {
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTTIN);
  sigaddset(&stops, SIGTTOU);
  ::pthread_sigmask(SIG_BLOCK, &stops, &previous_);
}

TerminalStopsHeld::~TerminalStopsHeld() {
  ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

bool terminal_in_foreground(int fd) {
  if (::isatty(fd) != 1)
    return false;
  const pid_t foreground = ::tcgetpgrp(fd);
  // The ENOTTY case counts as foreground: there is no foreground job to compare with on such a
  // terminal, so it can be asked. Any other error counts as background.
  if (foreground < 0)
    return errno == ENOTTY;  // not this process's controlling terminal
  return foreground == ::getpgrp();
}

void TerminalUser::write(const std::string& text) {
  const TerminalStopsHeld held;
  size_t written = 0;
  // A write may take only part of the text, so the loop goes on from where the last one stopped.
  while (written < text.size()) {
    const ssize_t n = ::write(output_, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return;  // a terminal that is gone shows nothing
    written += static_cast<size_t>(n);
  }
}

bool TerminalUser::interrupt() {
  // Does not take mutex_, because the thread that is asking holds it for the whole wait. With no
  // question open the flag is left alone, so it cannot end a later one.
  if (waiting_->load() == 0)
    return false;
  interrupted_ = true;
  return true;
}

TerminalUser::Typed TerminalUser::read_line(bool wait, std::string* line) {
  for (;;) {
    // The exchange clears the flag as it reads it, so one interrupt ends one wait. It comes before
    // the look at pending_, so an interrupt wins over a line already typed.
    if (interrupted_.exchange(false))
      return Typed::kInterrupted;
    if (const size_t end = pending_.find('\n'); end != std::string::npos) {
      *line = pending_.substr(0, end);
      // Text after the line end stays in pending_ for the next call. For "yes\r\n" the end is at
      // 4, the line is "yes\r", and the step below leaves "yes".
      pending_.erase(0, end + 1);
      if (!line->empty() && line->back() == '\r')
        line->pop_back();
      return Typed::kLine;
    }
    if (!in_foreground())
      return Typed::kAway;
    pollfd ready{input_, POLLIN, 0};
    // Even a waiting call polls in short turns, because going to the background or an interrupt
    // from another thread does not wake poll(). Without wait, the call returns at once when
    // nothing is typed.
    const int polled = ::poll(&ready, 1, wait ? kForegroundLookMs : 0);
    if (polled == 0 && wait)
      continue;  // looks at the foreground again
    // A signal (SIGTERM) ends a wait as if nothing was typed.
    if (polled <= 0)
      return Typed::kNothing;
    // One read: a terminal gives one line at a time, so nothing of a later line, which
    // the program may read itself, is kept here.
    char chunk[4096];
    ssize_t n = 0;
    {
      const TerminalStopsHeld held;
      n = ::read(input_, chunk, sizeof chunk);
    }
    if (n < 0 && errno == EIO && !in_foreground())
      return Typed::kAway;  // moved to the background between the look and the read
    if (n < 0)
      return errno == EINTR || errno == EAGAIN ? Typed::kNothing : Typed::kEnd;
    // End of input. Text without a line end is still handed out as a last line; the call after
    // that reports the end.
    if (n == 0) {
      if (pending_.empty())
        return Typed::kEnd;
      *line = std::move(pending_);  // the last line had no end
      pending_.clear();
      return Typed::kLine;
    }
    pending_.append(chunk, static_cast<size_t>(n));
  }
}

TerminalUser::Typed TerminalUser::ask(const std::string& prompt, std::string* line) {
  const Waiting waiting(*this);
  write(prompt);
  const Typed typed = read_line(true, line);
  if (typed == Typed::kAway || typed == Typed::kInterrupted)
    leave_prompt();
  // A wait cut short by a signal becomes kEnd, so callers take their default or cancel instead of
  // asking again.
  return typed == Typed::kNothing ? Typed::kEnd : typed;
}

void TerminalUser::leave_prompt() {
  write("\n");
}

void TerminalUser::say(const std::string& text) {
  platform::MutexLock lock(mutex_);
  write(text);
}

TerminalUser::Typed TerminalUser::typed_line(std::string* line) {
  // Another thread's question owns what is typed until it is answered.
  if (!mutex_.try_lock())
    return Typed::kNothing;
  // Not waiting keeps the lock for a moment only. An unfinished line stays in pending_ until the
  // rest of it arrives.
  const Typed typed = read_line(false, line);
  mutex_.unlock();
  return typed;
}

void TerminalUser::dialog_shown(const DialogShown& dialog) {
  // A program's own window waits at the terminal for its job to come to the foreground.
  if (!in_foreground() && !dialog.main_window) {
    nobody_.dialog_shown(dialog);
    return;
  }
  if (!dialog.modal || dialog.ends_by_itself)
    return;
  // The kit's dialogs take it; a window that does not stays as its own code leaves it.
  (void)win::send_message(dialog.hwnd, kMsgAnswerAtTerminal, 0, reinterpret_cast<LParam>(this));
}

int TerminalUser::message_box(const MessageBoxRequest& request) {
  platform::MutexLock lock(mutex_);
  if (!in_foreground())
    return nobody_.message_box(request);
  // An MB_OKCANCEL box with the second button as default ends its prompt with "1 ok / 2 cancel
  // (Enter: cancel) > ".
  auto buttons = buttons_of(request.type);
  std::string prompt = "[" + request.caption + "] " + request.text + "\n";
  for (std::size_t i = 0; i < buttons.size(); ++i)
    prompt += std::string(i ? " / " : "") + std::to_string(i + 1) + " " + button_word(buttons[i]);
  prompt += " (Enter: " + std::string(button_word(default_button(request.type))) + ") > ";
  for (;;) {
    std::string line;
    const Typed typed = ask(prompt, &line);
    if (typed == Typed::kAway)
      return nobody_.message_box(request);
    if (typed == Typed::kInterrupted) {
      // As Esc: Cancel, or the one button of a box that has only OK; other boxes stay.
      if (std::find(buttons.begin(), buttons.end(), IDCANCEL) != buttons.end())
        return IDCANCEL;
      if (buttons.size() == 1)
        return buttons.front();
      // A Yes/No box has neither, so the question is put again.
      continue;
    }
    // Enter alone and the end of input both take the default button, so a closed input cannot keep
    // this loop going.
    if (typed != Typed::kLine || line.empty())
      return default_button(request.type);
    // Accepts the number, the word or its first letter, in lower case: for Yes/No, "2", "no" and
    // "n" all give IDNO. Anything else falls out of this loop and the prompt is written again.
    for (std::size_t i = 0; i < buttons.size(); ++i)
      if (line == std::to_string(i + 1) || line == button_word(buttons[i]) ||
          (line.size() == 1 && line[0] == button_word(buttons[i])[0]))
        return buttons[i];
  }
}

std::optional<std::vector<std::string>> TerminalUser::file_dialog(
    const FileDialogRequest& request) {
  platform::MutexLock lock(mutex_);
  if (!in_foreground())
    return nobody_.file_dialog(request);
  std::string prompt = std::string(request.open ? "Open" : "Save") + " [" + request.title + "] ";
  for (const auto& filter : request.filters)
    prompt += filter.name + " ";
  std::string line;
  const Typed typed = ask(prompt + "path (empty: cancel) > ", &line);
  if (typed == Typed::kAway)
    return nobody_.file_dialog(request);
  if (typed != Typed::kLine || line.empty())
    return std::nullopt;
  // One line is one path, spaces included, so several files cannot be chosen here. The path is not
  // checked at this point; the free function file_dialog() does that.
  return std::vector<std::string>{line};
}

std::optional<std::string> TerminalUser::folder_dialog(const FolderDialogRequest& request) {
  platform::MutexLock lock(mutex_);
  if (!in_foreground())
    return nobody_.folder_dialog(request);
  std::string line;
  const Typed typed = ask("[" + request.title + "] folder (empty: cancel) > ", &line);
  if (typed == Typed::kAway)
    return nobody_.folder_dialog(request);
  if (typed != Typed::kLine || line.empty())
    return std::nullopt;
  return line;
}

std::optional<Colour> TerminalUser::colour_dialog(const ColourDialogRequest& request) {
  platform::MutexLock lock(mutex_);
  if (!in_foreground())
    return nobody_.colour_dialog(request);
  char initial[8];
  std::snprintf(initial, sizeof initial, "%02X%02X%02X", red_of(request.initial),
                green_of(request.initial), blue_of(request.initial));
  std::string line;
  const Typed typed =
      ask(std::string("colour RRGGBB (now ") + initial + ", empty: cancel) > ", &line);
  if (typed == Typed::kAway)
    return nobody_.colour_dialog(request);
  // Exactly six characters: "515151" is read as 0x515151, while "#515151" has seven and cancels.
  if (typed != Typed::kLine || line.size() != 6)
    return std::nullopt;
  unsigned value = 0;
  if (std::sscanf(line.c_str(), "%6x", &value) != 1)
    return std::nullopt;
  return rgb(value >> 16, value >> 8, value);
}

std::optional<FontChoice> TerminalUser::font_dialog(const FontDialogRequest& request) {
  platform::MutexLock lock(mutex_);
  if (!in_foreground())
    return nobody_.font_dialog(request);
  std::string line;
  const Typed typed = ask("font face (now " + request.initial.face + ", empty: cancel) > ", &line);
  if (typed == Typed::kAway)
    return nobody_.font_dialog(request);
  if (typed != Typed::kLine || line.empty())
    return std::nullopt;
  // Only the face is asked for; the rest of the choice stays as the caller gave it.
  FontChoice choice = request.initial;
  choice.face = line;
  return choice;
}

}  // namespace platform::ui
