// The host's command line: what it prints and how the terminal shows it, the strings sent
// to documents, and the loop that takes commands from the typed input and runs them.
#include "platform/cad/host/cad_host.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>

#include "platform/text/case.h"

namespace platform::cad {

namespace {

constexpr const char* kCommandPrompt = "Command: ";

}  // namespace

void CadHost::print(std::string_view text) {
  transcript_.append(text);
  if (options_.echo_to_stdout)
    write_stdout(text);
}

void CadHost::write_stdout(std::string_view text) {
  if (prompt_on_screen_) {
    prompt_on_screen_ = false;
    if (text.starts_with(kCommandPrompt))
      text.remove_prefix(std::string_view(kCommandPrompt).size());
    else
      std::fputc('\n', stdout);
  }
  // A line waiting already before a prompt goes out was typed ahead: the terminal showed it
  // above the prompt, whose line it does not end. (Asked before the prompt shows, so that a
  // quick answer to it does not count.)
  pollfd waiting{STDIN_FILENO, POLLIN, 0};
  const bool typed_before = terminal_shows_typed_ && ::poll(&waiting, 1, 0) > 0;
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  if (text.empty())
    return;
  line_open_ = text.back() != '\n';
  typed_ahead_ = line_open_ && typed_before;
}

void CadHost::note_typed(std::string_view text) {
  if (!terminal_shows_typed_ || text.empty() || text.back() != '\n')
    return;
  // A line typed while its prompt waited: the terminal's echo ended the prompt's line.
  if (!typed_ahead_)
    line_open_ = false;
  typed_ahead_ = false;
}

void CadHost::echo_typed(std::string_view text) {
  // A line typed ahead was shown before its prompt, which still waits at the line's end:
  // the answer goes after it, as it does through a pipe.
  if (!terminal_shows_typed_ || !editor_->last_token_typed() || line_open_) {
    print(text);
    return;
  }
  transcript_.append(text);
  // The terminal's own echo ended the line the prompt was on.
  prompt_on_screen_ = false;
}

void CadHost::end_screen_line() {
  if (!options_.echo_to_stdout || !line_open_)
    return;
  std::fputc('\n', stdout);
  std::fflush(stdout);
  line_open_ = false;
  prompt_on_screen_ = false;
}

void CadHost::screen_taken() {
  line_open_ = false;
  prompt_on_screen_ = false;
  typed_ahead_ = false;
}

void CadHost::show_command_prompt() {
  if (!options_.echo_to_stdout || prompt_on_screen_)
    return;
  write_stdout(kCommandPrompt);
  prompt_on_screen_ = true;
}

void CadHost::send_string_to_execute(Document* document, std::string_view text, bool activate,
                                     bool wrap_up, bool echo) {
  if (document == nullptr)
    document = documents_->current();
  if (document == nullptr) {
    typed_input_.append(text);
    return;
  }
  document->pending_input().append(text, echo);
  if (std::find(sent_order_.begin(), sent_order_.end(), document) == sent_order_.end())
    sent_order_.push_back(document);
  if (activate)
    activate_on_run_.push_back(document);
  else if (!wrap_up && document != documents_->active())
    wait_for_activation_.push_back(document);
  if (!in_command_)
    run_pending();
}

bool CadHost::refill(std::string& buffer) {
  if (!typed_input_.empty()) {
    buffer.append(typed_input_);
    typed_input_.clear();
    return true;
  }
  const size_t before = buffer.size();
  if (!source_ || !source_(buffer))
    return false;
  note_typed(std::string_view(buffer).substr(before));
  return true;
}

Document* CadHost::drawing_for(std::string_view command) {
  if (Document* document = documents_->current())
    return document;
  print(text::to_upper(command) + " needs an open drawing, and none is open.\n");
  bool dropped = !typed_input_.empty();
  typed_input_.clear();
  dropped = editor_->drop_typed() || dropped;
  dropped = (stopper_ && stopper_()) || dropped;
  if (dropped)
    print("The input typed after it is not run.\n");
  return nullptr;
}

void CadHost::type(std::string_view text) {
  note_typed(text);
  typed_input_.append(text);
  run_pending();
}

Document* CadHost::next_queued_document() {
  auto is_open = [this](Document* d) {
    return std::any_of(documents_->documents().begin(), documents_->documents().end(),
                       [d](const auto& open) { return open.get() == d; });
  };
  std::erase_if(sent_order_,
                [&](Document* d) { return !is_open(d) || d->pending_input().empty(); });
  // A held queue runs once its document is the active one.
  std::erase_if(wait_for_activation_,
                [&](Document* d) { return !is_open(d) || d == documents_->active(); });
  auto runnable = [this](Document* d) {
    return !d->pending_input().empty() &&
           std::find(wait_for_activation_.begin(), wait_for_activation_.end(), d) ==
               wait_for_activation_.end();
  };
  // The document the user works in first, then the others in the order strings were
  // sent to them.
  Document* current = documents_->current();
  if (current != nullptr && runnable(current))
    return current;
  for (Document* document : sent_order_) {
    if (runnable(document))
      return document;
  }
  return nullptr;
}

void CadHost::run_pending() {
  if (in_command_)
    return;
  while (!quit_) {
    Document* queued = next_queued_document();
    if (queued != nullptr) {
      auto wants = std::find(activate_on_run_.begin(), activate_on_run_.end(), queued);
      if (wants != activate_on_run_.end()) {
        std::erase(activate_on_run_, queued);
        documents_->activate(queued);
      } else {
        documents_->set_current(queued);
      }
    } else if (documents_->active() != nullptr) {
      // Typed input goes to the document the user works in.
      documents_->set_current(documents_->active());
    }
    if (!run_one())
      break;
  }
  // Idle again: the plots made in the background are delivered now.
  deliver_background_plots();
}

bool CadHost::run_one() {
  std::string name;
  const int status = editor_->next_token(false, &name);
  if (status == kRtNone)
    return false;
  if (status == kRtCancel) {
    // At the command prompt nothing runs to be cancelled; a cancel the user typed is
    // answered, one that leads a string sent without echo is not.
    if (editor_->last_token_echoed())
      print("*Cancel*\n");
    return true;
  }
  if (!name.empty())
    execute(name, editor_->last_token_echoed());
  return true;
}

void CadHost::execute(std::string_view typed, bool echo) {
  if (echo)
    echo_typed(kCommandPrompt + std::string(typed) + "\n");
  std::string_view name = typed;
  if (!name.empty() && name.front() == '\'')
    name.remove_prefix(1);
  const Command* command = commands_.find(name);
  if (command == nullptr) {
    if (!run_variable(name))
      print("Unknown command \"" + text::to_upper(name) + "\".  Press F1 for help.\n");
    return;
  }
  editor_->reset();
  run_command(*command);
}

void CadHost::run_menu_command(std::string_view name) {
  if (in_command_)
    return;
  if (documents_->active() != nullptr)
    documents_->set_current(documents_->active());
  print(kCommandPrompt + std::string(name) + "\n");
  execute(name, false);
}

void CadHost::run_transparent(std::string_view name) {
  const Command* command = commands_.find(name);
  if (command == nullptr) {
    print("Unknown command \"" + text::to_upper(name) + "\".  Press F1 for help.\n");
    return;
  }
  if (!(command->flags & kCmdTransparent)) {
    print("** That command may not be invoked transparently **\n");
    return;
  }
  run_command(*command);
  print("Resuming command.\n");
}

void CadHost::run_command(const Command& command) {
  const std::string global = text::to_upper(command.global_name);
  // The table may change while the command runs (a plug-in loading another).
  const std::function<void()> run = command.run;
  const std::string module = command.module;
  reactors_.fire([&](EditorReactor& r) { r.command_will_start(global); });
  const bool outer_in_command = in_command_;
  in_command_ = true;
  const std::string outer = running_module_;
  set_running_module(module);
  const int resource_depth = resource_depth_;
  bool failed = false;
  try {
    if (run)
      run();
  } catch (const std::exception& error) {
    failed = true;
    print(std::string("Error: ") + error.what() + "\n");
  }
  set_running_module(outer);
  in_command_ = outer_in_command;
  if (resource_depth_ != resource_depth) {
    // A push the command did not pop would make every later dialog look in its module.
    print("** " + global + " left the resource handle unbalanced (" +
          std::to_string(resource_depth_ - resource_depth) + "). **\n");
    resource_depth_ = resource_depth;
  }
  if (failed)
    reactors_.fire([&](EditorReactor& r) { r.command_failed(global); });
  else if (editor_->cancelled())
    reactors_.fire([&](EditorReactor& r) { r.command_cancelled(global); });
  else
    reactors_.fire([&](EditorReactor& r) { r.command_ended(global); });
}

}  // namespace platform::cad
