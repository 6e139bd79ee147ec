// cadhost: the CAD host program.
//
//   cadhost --register [--install-folder DIR]
//       registers this program as release R19.1 and writes DIR/acad.exe (default: the
//       program folder's "Autodesk/AutoCAD 2014" below the machine's program files).
//   cadhost [--install-folder DIR] [--script FILE] [--control SOCKET] [--user FILE]
//           [--no-plugins] [DRAWING...]
//       loads the registered plug-ins, opens the drawings and reads commands from the
//       script (in the last drawing opened), then from the control socket or the terminal.
//       Like AutoCAD it runs until QUIT, its main window is closed or it gets SIGTERM
//       (signal_watch.h: in every state, a box or dialog up too). Closing the main window
//       and the end of input at a terminal (Ctrl+D) are answered as QUIT: it asks about each
//       modified drawing, and Cancel keeps the host. Ctrl+C at the terminal cancels the
//       command whose prompt waits, as Esc does, and at the host's prompt asks as QUIT does;
//       SIGINT otherwise ends it as SIGTERM does. Input from a pipe that ends leaves it
//       running, as a program the shell started. After a script the host stays at its
//       prompt at a terminal and serves its control socket when it has one; without either
//       it ends with the script, and says on standard error which drawings it closed with
//       their changes unsaved (as it does after SIGTERM and SIGINT). At a terminal it shows
//       "Command:" when idle and leaves out of its output the lines the terminal showed as
//       they were typed; in the background of the shell that started it, it reads nothing
//       there and asks nothing there (its boxes take their default answers) until it is in
//       the foreground again. Without a terminal, every box it shows is also written to
//       standard error.
//
//   cadhost --send SOCKET LINE...
//       types the lines into the host listening on SOCKET and prints its reply (see
//       control_send.h).
//
//   --user FILE answers the host's boxes and dialogs from a rules file
//   (platform/ui/dialogs/user_rules.h) and writes what they were to its transcript.
//
//   The control socket is --control SOCKET, else the one the environment's CADHOST_CONTROL
//   names, so a host that the shell started (without a terminal) can be typed into as well;
//   a socket another host answers on is refused (control_typist.h tells how requests are
//   typed and answered).
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/cad/host/cad_host.h"
#include "platform/cad/host/command_input.h"
#include "platform/cad/host/program/box_echo_user.h"
#include "platform/cad/host/program/control_send.h"
#include "platform/cad/host/program/control_typist.h"
#include "platform/cad/host/program/display_screen.h"
#include "platform/cad/host/program/person_watch.h"
#include "platform/cad/host/program/signal_watch.h"
#include "platform/cad/host/program/starting_host.h"
#include "platform/cad/host/registration.h"
#include "platform/fs/folders.h"
#include "platform/ui/dialogs/user_rules.h"
#include "platform/ui/users/terminal_user.h"
#include "platform/ui/users/user.h"
#include "platform/win/messages.h"

namespace cad = platform::cad;
namespace win = platform::win;

namespace {

// How often the program looks at the terminal and the control socket.
constexpr win::Uint kInputPollMs = 20;

bool terminate_requested() {
  return cad::SignalWatch::requested();
}

// The host is its terminal's foreground job, or has no terminal.
bool terminal_is_ours() {
  return ::isatty(STDIN_FILENO) != 1 || platform::ui::terminal_in_foreground(STDIN_FILENO);
}

// A Ctrl+C that none of a command's prompts took is spent when the command ends.
class InterruptSpender final : public cad::EditorReactor {
 public:
  explicit InterruptSpender(cad::CadHost& host) : host_(host) { host_.add_reactor(this); }
  InterruptSpender(const InterruptSpender&) = delete;
  InterruptSpender& operator=(const InterruptSpender&) = delete;
  ~InterruptSpender() override { host_.remove_reactor(this); }
  void command_ended(std::string_view) override { cad::SignalWatch::command_ended(); }
  void command_cancelled(std::string_view) override { cad::SignalWatch::command_ended(); }
  void command_failed(std::string_view) override { cad::SignalWatch::command_ended(); }

 private:
  cad::CadHost& host_;
};

struct Arguments {
  bool register_only = false;
  bool no_plugins = false;
  std::filesystem::path install_folder;
  std::filesystem::path script;
  std::filesystem::path control;
  std::filesystem::path user;
  std::vector<std::string> drawings;
};

bool parse(int argc, char** argv, Arguments* out) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::filesystem::path* target) {
      if (i + 1 >= argc)
        return false;
      *target = argv[++i];
      return true;
    };
    if (arg == "--register") {
      out->register_only = true;
    } else if (arg == "--no-plugins") {
      out->no_plugins = true;
    } else if (arg == "--install-folder") {
      if (!value(&out->install_folder))
        return false;
    } else if (arg == "--script") {
      if (!value(&out->script))
        return false;
    } else if (arg == "--control") {
      if (!value(&out->control))
        return false;
    } else if (arg == "--user") {
      if (!value(&out->user))
        return false;
    } else if (arg.rfind("--", 0) == 0) {
      return false;
    } else {
      // The launcher passes the drawing path quoted, as one argument; quotes that came
      // through a shell that kept them are taken off.
      std::string drawing = arg;
      if (drawing.size() >= 2 && drawing.front() == '"' && drawing.back() == '"')
        drawing = drawing.substr(1, drawing.size() - 2);
      out->drawings.push_back(drawing);
    }
  }
  return true;
}

std::filesystem::path own_program() {
  char buffer[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::filesystem::path(std::string(buffer, static_cast<size_t>(n))) : "cadhost";
}

// The rules of `--user`; false, having said why, when they cannot be read.
bool load_rules(const std::filesystem::path& file, std::unique_ptr<platform::ui::RulesUser>* out) {
  platform::Result<std::unique_ptr<platform::ui::RulesUser>> loaded =
      platform::ui::RulesUser::load(file);
  if (!loaded.ok()) {
    std::fprintf(stderr, "cadhost: %s\n", loaded.error().message.c_str());
    return false;
  }
  *out = std::move(loaded.value());
  return true;
}

// `cadhost --register`: the installation the host's start needs.
int register_only(const Arguments& args) {
  cad::Installation installation;
  installation.folder = args.install_folder.empty()
                            ? platform::fs::program_files_folder() / "Autodesk" / "AutoCAD 2014"
                            : args.install_folder;
  platform::Result<void> done = cad::register_host(installation, own_program());
  if (!done.ok()) {
    std::fprintf(stderr, "cadhost: %s\n", done.error().message.c_str());
    return 1;
  }
  std::printf("%s\n", installation.folder.c_str());
  return 0;
}

// The answer to a command's prompt from the terminal: the person's line, Ctrl+C (as "\x03",
// when the host takes it at the terminal), or nothing at the end of the input or the host.
// In the background it waits for the host to be in the foreground again.
bool read_prompt_answer(std::string& buffer, bool ctrl_c_at_terminal) {
  pollfd wait{STDIN_FILENO, POLLIN, 0};
  while (!terminate_requested()) {
    if (ctrl_c_at_terminal && cad::SignalWatch::take_interrupt()) {
      buffer.append("\x03");
      return true;
    }
    if (!terminal_is_ours()) {
      (void)::poll(nullptr, 0, static_cast<int>(kInputPollMs));  // only waits
      continue;
    }
    if (::poll(&wait, 1, static_cast<int>(kInputPollMs)) <= 0)
      continue;
    const cad::TerminalInput read = cad::read_terminal_lines(buffer);
    if (!buffer.empty())
      return true;
    if (read != cad::TerminalInput::kOpen)
      return false;  // Ctrl+D cancels the prompt
  }
  return false;
}

// Drops what was typed ahead at the host's terminal; true when there was some.
bool drop_typed_ahead() {
  int typed_ahead = 0;
  return terminal_is_ours() && ::ioctl(STDIN_FILENO, FIONREAD, &typed_ahead) == 0 &&
         typed_ahead > 0 && ::tcflush(STDIN_FILENO, TCIFLUSH) == 0;
}

void pump_messages(cad::CadHost& host) {
  while (host.pump_one_message()) {
  }
}

// Says on standard error which drawings the host closes with changes that nobody kept or
// dropped.
void tell_unsaved(cad::CadHost& host, const char* why) {
  for (const auto& document : host.documents().documents()) {
    if (document->is_modified())
      std::fprintf(stderr, "cadhost: %s: %s is closed without saving its changes\n", why,
                   document->file_name().c_str());
  }
}

// Serves the control socket, or else the standard input, until the host quits. The end of
// the input at a terminal (Ctrl+D), Ctrl+C there and the closing of the main window are
// answered as QUIT; input from a pipe or /dev/null that ends, or a terminal that went,
// leaves the host running, as a program the shell started.
int serve(cad::CadHost& host, cad::ControlTypist* control) {
  const win::Uint timer = win::set_timer(win::kNoWindow, 0, kInputPollMs);
  const bool at_terminal = control == nullptr && ::isatty(STDIN_FILENO) == 1;
  bool reading = control == nullptr;
  bool was_foreground = terminal_is_ours();
  win::Msg msg;
  while (!host.quit_requested() && win::get_message(&msg)) {
    if (msg.message == win::WM_TIMER && msg.hwnd == win::kNoWindow && msg.wparam == timer) {
      if (terminate_requested()) {
        host.request_quit();
        break;
      }
      if (control != nullptr)
        control->serve_idle();
      // Back in the foreground, or stopped and continued: the shell wrote on the terminal
      // meanwhile.
      const bool continued = cad::SignalWatch::take_continued();
      const bool foreground = terminal_is_ours();
      if (foreground && (!was_foreground || continued))
        host.screen_taken();
      was_foreground = foreground;
      if (at_terminal && cad::SignalWatch::take_interrupt() && !host.in_command()) {
        host.end_screen_line();  // after the terminal's "^C"
        host.run_menu_command("QUIT");
      }
      if (reading) {
        std::string typed;
        const cad::TerminalInput read = cad::read_terminal_lines(typed);
        if (!typed.empty())
          host.type(typed);
        if (read == cad::TerminalInput::kEnded && at_terminal)
          host.run_menu_command("QUIT");
        else if (read != cad::TerminalInput::kOpen)
          reading = false;
      }
      if (host.take_close_request())
        host.run_menu_command("QUIT");
      if (reading && foreground && !host.quit_requested() && !host.in_command())
        host.show_command_prompt();
      continue;
    }
    host.dispatch_retrieved(msg);
  }
  win::kill_timer(win::kNoWindow, timer);
  // What shutting down shows (a plug-in's box as it unloads) ends at once after SIGTERM.
  if (terminate_requested())
    win::post_quit_message(0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--send") == 0)
    return cad::run_control_send(std::vector<std::string>(argv + 2, argv + argc));
  Arguments args;
  if (!parse(argc, argv, &args)) {
    std::fprintf(stderr,
                 "usage: cadhost --register [--install-folder DIR]\n"
                 "       cadhost [--install-folder DIR] [--script FILE] [--control SOCKET] "
                 "[--user FILE] [--no-plugins] [DRAWING...]\n"
                 "       cadhost --send SOCKET LINE...\n");
    return 2;
  }
  if (args.register_only)
    return register_only(args);

  // The person at the host, from the rules file; installed before anything can ask.
  std::unique_ptr<platform::ui::RulesUser> user;
  if (!args.user.empty() && !load_rules(args.user, &user))
    return 1;
  // The rules' boxes also go to standard error, as nobody's default answers do.
  const bool at_terminal = ::isatty(STDIN_FILENO) == 1;
  std::optional<cad::BoxEchoUser> echoing;
  if (user)
    echoing.emplace(*user);
  // Without rules, the person at the terminal or nobody (the automatic choice) answers.
  platform::ui::User& person = echoing ? *echoing : platform::ui::current_user();
  cad::PersonWatch watched_person(person, user ? nullptr : platform::ui::terminal_user());
  platform::ui::ScopedUser scoped_user(&watched_person);
  if (args.control.empty()) {
    if (const char* named = std::getenv(cad::kControlEnvironment);
        named != nullptr && *named != '\0')
      args.control = named;
  }
  // The terminal is read for commands when there is no control socket, and after a script
  // only at a terminal.
  const bool interactive = args.control.empty() && (args.script.empty() || at_terminal);
  const bool ctrl_c_at_terminal = interactive && at_terminal;

  // The palettes' headed browsers show on the display: its screen is the one to keep to.
  (void)cad::take_display_screen_size();  // no display: the default screen stays
  cad::HostOptions options;
  options.install_folder = args.install_folder;
  options.echo_to_stdout = true;
  cad::CadHost host(options);
  cad::SignalWatch signal_watch(ctrl_c_at_terminal);
  InterruptSpender interrupt_spender(host);

  cad::ScriptInput script;
  if (!args.script.empty()) {
    platform::Result<void> opened = script.open(args.script);
    if (!opened.ok()) {
      std::fprintf(stderr, "cadhost: %s\n", opened.error().message.c_str());
      return 1;
    }
  }
  // Before any drawing is open: a host that cannot listen ends having changed nothing.
  cad::ControlSocket control;
  if (!args.control.empty()) {
    platform::Result<void> listening = control.listen(args.control);
    if (!listening.ok()) {
      std::fprintf(stderr, "cadhost: %s\n", listening.error().message.c_str());
      return 1;
    }
  }
  bool script_running = !args.script.empty();
  host.set_terminal_shows_typed(interactive && at_terminal && !script_running);
  // The script runs once the drawings named beside it are open, in the last of them.
  bool drawings_opened = false;
  // A script stopped before its end (Ctrl+C, a command it could not run) ends a host that
  // ends with it as failed.
  bool script_stopped = false;
  auto stop_script = [&] {
    if (!script_running)
      return;
    script_running = false;
    script_stopped = true;
    host.print(script.drop() ? "The rest of the script is not run.\n" : "The script is stopped.\n");
    host.set_terminal_shows_typed(interactive && at_terminal);
  };
  // A refused command takes no more of its input: the rest of the script, and what was
  // typed ahead at the terminal (a pasted block's later lines) is dropped as Ctrl+C drops it.
  host.set_input_stopper([&] {
    stop_script();
    return ctrl_c_at_terminal && drop_typed_ahead();
  });
  // The socket types from before the plug-ins start: a record that a palette gets while the
  // drawings open runs a command whose prompts wait for the socket's lines too.
  std::optional<cad::ControlTypist> typist;
  if (!args.control.empty())
    typist.emplace(host, control, watched_person);
  host.set_input_source([&](std::string& buffer) {
    if (terminate_requested())
      return false;
    // Ctrl+C: Esc for the command whose prompt asks, and the end of the script's run. (At
    // the host's own prompt it is QUIT's: serve() takes it.)
    if (ctrl_c_at_terminal && (host.in_command() || script_running) &&
        cad::SignalWatch::take_interrupt()) {
      stop_script();
      buffer.append("\x03");
      return true;
    }
    if (!host.in_command())
      pump_messages(host);
    if (drawings_opened && script_running) {
      if (script.next(buffer))
        return true;
      script_running = false;
      // What comes next the terminal shows as it is typed.
      host.set_terminal_shows_typed(interactive && at_terminal);
    }
    if (interactive && host.in_command()) {
      return read_prompt_answer(buffer, ctrl_c_at_terminal);
    }
    if (typist && host.in_command())
      return typist->answer_prompt(buffer,
                                   [&] { return terminate_requested() || host.quit_requested(); });
    return false;
  });

  if (!args.no_plugins)
    host.start();
  for (const std::string& drawing : args.drawings) {
    platform::Result<cad::Document*> opened = host.documents().open(drawing);
    if (!opened.ok())
      host.print(opened.error().message + "\n");
  }
  drawings_opened = true;
  host.run_pending();
  if (terminate_requested())
    host.request_quit();

  // Whether commands come after the start (else the host ends with its script).
  const bool serves = !args.control.empty() || interactive;
  if (typist && !host.quit_requested()) {
    serve(host, &*typist);
  } else if (interactive && !host.quit_requested()) {
    serve(host, nullptr);
  }
  typist.reset();  // the host's end serves no more requests
  if (terminate_requested())
    tell_unsaved(host, cad::SignalWatch::ending_signal());
  else if (!host.quit_requested())
    tell_unsaved(host, serves ? "the host ends" : "the script has ended");
  host.shut_down();
  host.end_screen_line();
  return script_stopped && !serves ? 1 : 0;
}
