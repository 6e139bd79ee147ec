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
//       (sigterm_watch.h: in every state, a box or dialog up too). Closing the main window
//       and the end of input at a terminal (Ctrl+D) are answered as QUIT: it asks about each
//       modified drawing, and Cancel keeps the host. Input from a pipe that ends leaves it
//       running, as a program the shell started. After a script the host stays at its
//       prompt at a terminal and serves its control socket when it has one; without either
//       it ends with the script, and says on standard error which drawings it closed with
//       their changes unsaved (as it does after SIGTERM). At a terminal it shows "Command:"
//       when idle and leaves out of its output the lines the terminal showed as they were
//       typed. Without a terminal, every box it shows is also written to standard error.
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
#include "platform/cad/host/program/sigterm_watch.h"
#include "platform/cad/host/registration.h"
#include "platform/fs/folders.h"
#include "platform/ui/dialogs/user_rules.h"
#include "platform/ui/users/user.h"
#include "platform/win/messages.h"

namespace cad = platform::cad;
namespace win = platform::win;

namespace {

// How often the program looks at the terminal and the control socket.
constexpr win::Uint kInputPollMs = 20;

// The environment variable that names the control socket when --control is not given.
constexpr const char* kControlEnvironment = "CADHOST_CONTROL";

bool terminate_requested() {
  return cad::SigtermWatch::requested();
}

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
// the input at a terminal (Ctrl+D) and the closing of the main window are answered as QUIT;
// input from a pipe or /dev/null that ends, or a terminal that went, leaves the host
// running, as a program the shell started.
int serve(cad::CadHost& host, cad::ControlTypist* control) {
  const win::Uint timer = win::set_timer(win::kNoWindow, 0, kInputPollMs);
  const bool at_terminal = control == nullptr && ::isatty(STDIN_FILENO) == 1;
  bool reading = control == nullptr;
  win::Msg msg;
  while (!host.quit_requested() && win::get_message(&msg)) {
    if (msg.message == win::WM_TIMER && msg.hwnd == win::kNoWindow && msg.wparam == timer) {
      if (terminate_requested()) {
        host.request_quit();
        break;
      }
      if (control != nullptr)
        control->serve_idle();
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
      if (reading && !host.quit_requested() && !host.in_command())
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
  if (args.register_only) {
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

  // The person at the host, from the rules file; installed before anything can ask.
  std::unique_ptr<platform::ui::RulesUser> user;
  if (!args.user.empty()) {
    platform::Result<std::unique_ptr<platform::ui::RulesUser>> loaded =
        platform::ui::RulesUser::load(args.user);
    if (!loaded.ok()) {
      std::fprintf(stderr, "cadhost: %s\n", loaded.error().message.c_str());
      return 1;
    }
    user = std::move(loaded.value());
  }
  // Boxes no terminal answers (the rules', the default buttons) also go to standard error.
  const bool at_terminal = ::isatty(STDIN_FILENO) == 1;
  platform::ui::DefaultUser default_user;
  platform::ui::User* answering =
      user ? static_cast<platform::ui::User*>(user.get()) : (at_terminal ? nullptr : &default_user);
  std::optional<cad::BoxEchoUser> echoing;
  if (answering != nullptr)
    echoing.emplace(*answering);
  // Without rules at a terminal, the person there (the automatic choice) answers.
  platform::ui::User& person = echoing ? *echoing : platform::ui::current_user();
  cad::PersonWatch watched_person(person, at_terminal && !user);
  platform::ui::ScopedUser scoped_user(&watched_person);

  // The palettes' headed browsers show on the display: its screen is the one to keep to.
  (void)cad::take_display_screen_size();  // no display: the default screen stays
  cad::HostOptions options;
  options.install_folder = args.install_folder;
  options.echo_to_stdout = true;
  cad::CadHost host(options);
  cad::SigtermWatch sigterm_watch;

  cad::ScriptInput script;
  if (!args.script.empty()) {
    platform::Result<void> opened = script.open(args.script);
    if (!opened.ok()) {
      std::fprintf(stderr, "cadhost: %s\n", opened.error().message.c_str());
      return 1;
    }
  }
  if (args.control.empty()) {
    if (const char* named = std::getenv(kControlEnvironment); named != nullptr && *named != '\0')
      args.control = named;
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
  // The terminal is read for commands when there is no control socket, and after a script
  // only at a terminal.
  const bool interactive = args.control.empty() && (args.script.empty() || at_terminal);
  bool script_running = !args.script.empty();
  host.set_terminal_shows_typed(interactive && at_terminal && !script_running);
  // The script runs once the drawings named beside it are open, in the last of them.
  bool drawings_opened = false;
  // The socket types from before the plug-ins start: a record that a palette gets while the
  // drawings open runs a command whose prompts wait for the socket's lines too.
  std::optional<cad::ControlTypist> typist;
  if (!args.control.empty())
    typist.emplace(host, control, watched_person);
  host.set_input_source([&](std::string& buffer) {
    if (terminate_requested())
      return false;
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
      // A prompt waits for the user's line (or the end of the host).
      pollfd wait{STDIN_FILENO, POLLIN, 0};
      while (!terminate_requested()) {
        if (::poll(&wait, 1, static_cast<int>(kInputPollMs)) > 0)
          return cad::read_terminal_lines(buffer) == cad::TerminalInput::kOpen && !buffer.empty();
      }
      return false;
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
    tell_unsaved(host, "SIGTERM");
  else if (!host.quit_requested())
    tell_unsaved(host, serves ? "the host ends" : "the script has ended");
  host.shut_down();
  host.end_screen_line();
  return 0;
}
