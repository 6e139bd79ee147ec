// The CAD host: its main window, documents, command line, plug-ins, reactors and
// palettes, put together as one Host that plug-ins are given.
//
// Commands run one at a time. Input typed at the command prompt comes from the current
// document's queue (sendStringToExecute) or, when that is empty, from the input source
// (script, terminal, control socket). A string queued while a command runs waits until
// that command's handler has returned; then each document with queued input is made
// current in turn and its input runs there (activated first when the sender asked).
// Reactors hear of every command by its upper-case global name.
//
// Shutting down closes the documents, unloads the plug-ins last-loaded first (each gets
// kUnloadAppMsg) and removes whatever a plug-in left behind: its commands, reactors,
// classes and palette sets, each removal reported on the command line.
// Its members live by job: cad_host.cpp (its windows and managers, start and shut-down, the
// modules and what they leave, reactors, highlight, the message loop and its hooks),
// cad_host_command_line.cpp (output, sent strings, the command loop), cad_host_variables.cpp
// (the view and the system variables), cad_host_file_search.cpp (the search for files).
// Thread: the UI thread that made it, for every call.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/cad/host/automation.h"
#include "platform/cad/host/class_registry.h"
#include "platform/cad/host/command_stack.h"
#include "platform/cad/host/documents.h"
#include "platform/cad/host/editor.h"
#include "platform/cad/host/host_api.h"
#include "platform/cad/host/layouts.h"
#include "platform/cad/host/modules.h"
#include "platform/cad/host/palettes.h"
#include "platform/cad/host/reactors.h"
#include "platform/cad/host/zoom.h"

namespace platform::cad {

struct HostOptions {
  // Where "acad.exe", the support folders and the template lie; from the registry
  // when empty.
  std::filesystem::path install_folder;
  // Copy every command-line text to standard output.
  bool echo_to_stdout = false;
  // Load the plug-ins of the Applications keys at start.
  bool load_registered = true;
};

class CadHost final : public Host {
 public:
  explicit CadHost(HostOptions options);
  ~CadHost() override;
  CadHost(const CadHost&) = delete;
  CadHost& operator=(const CadHost&) = delete;

  // Reads the profile and loads the registered plug-ins (a failed load and a MANAGED
  // entry are reported on the command line). Call once.
  void start();
  // Closes the documents and unloads every plug-in; the destructor calls it too.
  void shut_down();

  // Where typed input comes from when the queues are empty: the source appends text to
  // the buffer and answers false when it has nothing (any more).
  void set_input_source(std::function<bool(std::string&)> source) { source_ = std::move(source); }
  // Stops what the input source runs (a script, saying so) when a command is refused;
  // answers whether it dropped typed input (typed ahead at the terminal).
  void set_input_stopper(std::function<bool()> stopper) { stopper_ = std::move(stopper); }
  // The drawing a command that needs one works in: the current document. Without one the
  // command is refused on the command line, the input typed after it is dropped and the
  // input source stopped, so that its answers do not run as commands of their own.
  Document* drawing_for(std::string_view command);
  // Appends typed text to the input of the current document and runs what it can.
  void type(std::string_view text);
  // Runs commands until all queued and source input is used up. Does nothing while a
  // command runs (its queued strings run after it).
  void run_pending();
  // True once QUIT was given.
  bool quit_requested() const { return quit_; }
  void request_quit() { quit_ = true; }
  bool in_command() const { return in_command_; }
  // The main window was asked to close (WM_CLOSE). The program's loop answers it as QUIT
  // (run_menu_command) once no command runs; taken once.
  bool take_close_request() { return std::exchange(close_requested_, false); }
  // Runs a command as the main window's menu or a key starts it: shown on the command line
  // after its prompt, its questions answered from the input as a typed command's are.
  // Nothing while a command runs.
  void run_menu_command(std::string_view name);

  // Standard input is a terminal that shows each line as it is typed: the echo of typed
  // input (the command's name, a prompt's answer) is kept in the transcript but not
  // written to standard output again.
  void set_terminal_shows_typed(bool shows) { terminal_shows_typed_ = shows; }
  // Shows "Command: " on standard output while the host waits for a typed command (once;
  // whatever is printed next starts its own line, or takes the prompt's place when it is
  // a command's echo).
  void show_command_prompt();
  // Ends standard output's last line when a prompt left it open, so that what follows the
  // host there (the shell's prompt) starts a line of its own.
  void end_screen_line();
  // Another program wrote on the terminal since (the shell, while the host was in the
  // background): the host's open line and its prompt are no longer at the screen's end.
  void screen_taken();

  // Everything printed on the command line so far.
  const std::string& transcript() const { return transcript_; }
  void clear_transcript() { transcript_.clear(); }
  // The resource-handle pushes and pops in order ("push <module>", "pop"). A command that
  // ends with pushes not popped (or a pop without a push) is told on the command line.
  const std::vector<std::string>& resource_log() const { return resource_log_; }
  int resource_depth() const { return resource_depth_; }
  // Where the keyboard focus went, in order: "main frame", or "view <drawing's file name>"
  // for a drawing's view (each WM_SETFOCUS they got).
  const std::vector<std::string>& focus_log() const { return focus_log_; }

  // System variables by name (SDI, TILEMODE, CVPORT, INSUNITS, LTSCALE, BACKGROUNDPLOT);
  // "" for an unknown name. set_variable answers false for an unknown name or value.
  std::string get_variable(std::string_view name) const override;
  bool set_variable(std::string_view name, std::string_view value) override;
  std::shared_ptr<automation::Application> application() override;
  plot::PlotService& plot_service() override;

  // The progress meter as the status bar shows it, every label it was shown with and
  // every position it was moved to.
  struct ProgressMeter {
    bool shown = false;
    std::string label;
    int min_pos = 0;
    int max_pos = 0;
    int pos = 0;
  };
  const ProgressMeter& progress_meter() const { return meter_; }
  const std::vector<std::string>& progress_labels() const { return meter_labels_; }
  const std::vector<int>& progress_positions() const { return meter_positions_; }
  size_t highlighted_count() const { return highlighted_.size(); }

  // Shows a message the host's loops took off the queue to the hooks, then translates
  // and dispatches it. A message handled outside any command and any other message leaves
  // the host idle: the background plots are delivered then.
  void dispatch_retrieved(win::Msg& msg);

  ModuleLoader& modules() { return *modules_; }
  win::Hwnd mdi_client() const { return mdi_client_; }

  // --- Host ---
  Result<void> load_module(const std::filesystem::path& path) override;
  void print(std::string_view text) override;
  CommandStack& commands() override { return commands_; }
  ClassRegistry& classes() override { return classes_; }
  DocumentManager& documents() override { return *documents_; }
  Editor& editor() override { return *editor_; }
  PaletteManager& palettes() override { return *palettes_; }
  LayoutManager& layouts() override { return *layouts_; }
  ViewState current_view() const override;
  void set_current_view(const ViewState& view) override;
  bool trans(const Point3d& in, int from, int to, bool displacement, Point3d* out) const override;
  Point3d pixel_to_world(int x, int y) const override;
  std::filesystem::path find_file(std::string_view name) const override;
  // A file a document's drawing names (Database::find_file): found as find_file finds it
  // from that document, else by its file name alone.
  std::filesystem::path find_drawing_file(const Document& document, std::string_view name) const;
  void add_reactor(EditorReactor* reactor) override;
  void remove_reactor(EditorReactor* reactor) override;
  void send_string_to_execute(Document* document, std::string_view text, bool activate,
                              bool wrap_up, bool echo) override;
  void push_resource_handle(std::string_view module) override;
  void pop_resource_handle() override;
  std::string get_env(std::string_view name) const override;
  std::filesystem::path install_folder() const override { return install_folder_; }
  std::uint32_t main_window() const override { return main_window_; }
  void set_progress_meter(std::string_view label, int min_pos, int max_pos) override;
  void set_progress_meter_pos(int pos) override;
  void restore_status_bar() override;
  void highlight(const Entity& entity, bool on) override;
  bool is_highlighted(const Entity& entity) const override;
  bool pump_one_message() override;
  int add_message_hook(MessageHook hook) override;
  void remove_message_hook(int id) override;

 private:
  bool refill(std::string& buffer);
  void write_stdout(std::string_view text);
  // The echo of a token of typed input: left out of standard output where the terminal
  // showed it already.
  void echo_typed(std::string_view text);
  // Typed input as it came from the terminal.
  void note_typed(std::string_view text);
  // Runs one command from the current document's input; false when there was none.
  bool run_one();
  void execute(std::string_view name, bool echo);
  void run_command(const Command& command);
  void run_transparent(std::string_view name);
  bool run_variable(std::string_view name);
  std::string view_variable(std::string_view name) const;
  // find_file with `document` (may be null) as the current one.
  std::filesystem::path find_file_for(const Document* document, std::string_view name) const;
  // TILEMODE and CVPORT of the current document; false when there is none.
  bool layout_variable(const std::string& name, std::string* value) const;
  bool set_layout_variable(const std::string& name, std::int64_t value, bool* accepted);
  win::LResult frame_message(win::Uint message, win::WParam wparam);
  void set_running_module(const std::string& module);
  void remove_leftovers(const std::string& module);
  void register_builtins();
  // Hands the plots made in the background to their devices (the host is idle).
  void deliver_background_plots();
  Document* next_queued_document();

  HostOptions options_;
  std::filesystem::path install_folder_;
  win::Hwnd main_window_ = 0;
  win::Hwnd mdi_client_ = 0;
  ReactorList reactors_;
  CommandStack commands_;
  ClassRegistry classes_;
  std::unique_ptr<DocumentManager> documents_;
  std::unique_ptr<Editor> editor_;
  std::unique_ptr<LayoutManager> layouts_;
  std::unique_ptr<PaletteManager> palettes_;
  std::unique_ptr<ModuleLoader> modules_;
  std::function<bool(std::string&)> source_;
  std::function<bool()> stopper_;
  std::string typed_input_;  // typed before a document took it
  std::string transcript_;
  std::vector<std::string> resource_log_;
  std::vector<std::string> focus_log_;
  std::map<std::string, std::string, std::less<>> variables_;
  std::vector<Document*> activate_on_run_;
  // Documents whose queued strings wait until the user activates them (sent without
  // wrap-up while inactive).
  std::vector<Document*> wait_for_activation_;
  // Documents with queued strings, in the order they were first sent one.
  std::vector<Document*> sent_order_;
  std::string running_module_;
  std::shared_ptr<automation::Application> application_;
  std::unique_ptr<plot::PlotService> plot_service_;
  ProgressMeter meter_;
  std::vector<std::string> meter_labels_;
  std::vector<int> meter_positions_;
  // (database, handle text) of each highlighted entity.
  std::set<std::pair<const Database*, std::string>> highlighted_;
  struct HookEntry {
    int id;
    MessageHook hook;
    std::string module;
  };
  std::vector<HookEntry> hooks_;
  // Forgets the highlights of a document's database when it closes.
  class HighlightReactor final : public EditorReactor {
   public:
    explicit HighlightReactor(CadHost& host) : host_(host) {}
    void document_to_be_destroyed(Document& document) override;

   private:
    CadHost& host_;
  };
  HighlightReactor highlight_reactor_{*this};
  int next_hook_id_ = 1;
  int resource_depth_ = 0;  // pushes of the resource handle not popped yet
  int dispatch_depth_ = 0;  // messages being dispatched by dispatch_retrieved
  bool in_command_ = false;
  bool terminal_shows_typed_ = false;
  bool prompt_on_screen_ = false;  // "Command: " waits at the end of standard output
  bool line_open_ = false;         // standard output's last line has no end yet
  bool typed_ahead_ = false;       // the open line's answer was typed before it was shown
  bool quit_ = false;
  bool close_requested_ = false;
  bool shut_down_ = false;

  friend void register_builtin_commands(CadHost& host);
};

// A file name at a prompt: a blank ends it unless it is quoted ("C:\My Drawings\a.dwg").
int read_file_name(Editor& editor, std::string_view prompt, std::string* out);

// The host's own commands (group "ACAD"): OPEN, NEW, QSAVE, SAVE, SAVEAS, CLOSE,
// CLOSEALL, ZOOM, REGEN, UCS, ARX, QUIT (which asks about modified drawings as CLOSE does).
void register_builtin_commands(CadHost& host);
// INSERT and XREF (also "-INSERT" and "-XREF"), in their command-line forms.
void register_reference_commands(CadHost& host);
// HELP and "?": the commands of the host and its modules, by group.
void register_help_commands(CadHost& host);
// What ARX prints for its options "?", "Commands" and "Options".
void print_module_listing(CadHost& host, std::string_view option);

}  // namespace platform::cad
