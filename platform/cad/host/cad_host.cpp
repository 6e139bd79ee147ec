#include "platform/cad/host/cad_host.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <limits>

#include "platform/cad/base/tag.h"
#include "platform/cad/host/registration.h"
#include "platform/cad/plot/plot_service.h"
#include "platform/fs/folders.h"
#include "platform/text/case.h"
#include "platform/text/trim.h"
#include "platform/ui/users/message_box.h"
#include "platform/win/clipboard.h"
#include "platform/win/messages.h"
#include "platform/win/windows.h"

namespace platform::cad {

namespace {

constexpr const char* kMainFrameClass = "AfxMDIFrame110u";
constexpr const char* kCommandPrompt = "Command: ";
constexpr const char* kMdiClientClass = "MDIClient";

// The main frame's "Tile Vertically" command.
constexpr win::Uint kIdWindowTileVert = 57652;

// A support-path entry: a drive-letter path lies under the machine root.
std::filesystem::path search_folder(std::string_view entry) {
  entry = text::trim_end(entry, " \\/");  // blanks and folder separators at the end
  if (entry.size() >= 2 && std::isalpha(static_cast<unsigned char>(entry[0])) && entry[1] == ':')
    return fs::from_windows_path(std::string(entry));
  return std::filesystem::path(entry);
}

// `name` in `folder`, its letter case ignored as the file system of the drawings does.
std::filesystem::path find_in(const std::filesystem::path& folder,
                              const std::filesystem::path& name) {
  std::error_code error;
  if (folder.empty())
    return {};
  const std::filesystem::path exact = folder / name;
  if (std::filesystem::is_regular_file(exact, error))
    return exact;
  const std::filesystem::path parent = exact.parent_path();
  const std::string wanted = exact.filename().string();
  for (std::filesystem::directory_iterator it(parent, error), end; !error && it != end;
       it.increment(error)) {
    if (it->is_regular_file(error) &&
        text::equals_ignore_case(it->path().filename().string(), wanted))
      return it->path();
  }
  return {};
}

}  // namespace

CadHost::CadHost(HostOptions options) : options_(std::move(options)) {
  install_folder_ =
      options_.install_folder.empty() ? registered_install_folder() : options_.install_folder;

  win::CreateParams frame;
  frame.class_name = kMainFrameClass;
  frame.title = kHostProductName;
  frame.style = win::WS_OVERLAPPEDWINDOW | win::WS_VISIBLE;
  frame.rect = {0, 0, 1280, 960};
  Result<win::Hwnd> made =
      win::create_window(frame, [this](win::Hwnd, win::Uint message, win::WParam wparam,
                                       win::LParam) { return frame_message(message, wparam); });
  if (made.ok()) {
    main_window_ = made.value();
    win::CreateParams client;
    client.class_name = kMdiClientClass;
    client.style = win::WS_CHILD | win::WS_VISIBLE;
    client.parent = main_window_;
    client.rect = {0, 0, 1280, 900};
    Result<win::Hwnd> client_made = win::create_window(client, nullptr);
    if (client_made.ok())
      mdi_client_ = client_made.value();
  }

  // The framework's boxes of the host and its plug-ins carry the application's name.
  if (ui::app_caption().empty())
    ui::set_app_caption("AutoCAD");
  documents_ = std::make_unique<DocumentManager>(reactors_, mdi_client_);
  documents_->set_template_path(install_folder_ / "Template" / "acad.dwt");
  documents_->set_notice_sink([this](const std::string& line) { print(line + "\n"); });
  documents_->set_focus_sink(
      [this](const Document& document) { focus_log_.push_back("view " + document.name()); });
  documents_->set_file_search([this](const Document& document, std::string_view name) {
    return find_drawing_file(document, name);
  });
  // Application context: a message the host's loop handles outside every command (a
  // timer, a palette's or a modeless window's message).
  documents_->set_application_context_test([this] { return !in_command_ && dispatch_depth_ > 0; });
  layouts_ = std::make_unique<LayoutManager>(*documents_);
  editor_ = std::make_unique<Editor>(
      *documents_, [this](std::string& buffer) { return refill(buffer); },
      [this](std::string_view text) { print(text); });
  editor_->set_transparent_runner([this](std::string_view name) { run_transparent(name); });
  editor_->set_typed_echo([this](std::string_view text) { echo_typed(text); });
  palettes_ = std::make_unique<PaletteManager>(main_window_);
  modules_ = std::make_unique<ModuleLoader>(static_cast<Host*>(this));
  reactors_.add(&highlight_reactor_, "");

  // Calls into a module nest (a plug-in loading another): the running module is a stack.
  auto stack = std::make_shared<std::vector<std::string>>();
  modules_->set_running_hook([this, stack](const std::string& module) {
    if (!module.empty()) {
      stack->push_back(running_module_);
      set_running_module(module);
    } else if (!stack->empty()) {
      set_running_module(stack->back());
      stack->pop_back();
    }
  });
  modules_->set_unloaded_hook([this](const std::string& module) { remove_leftovers(module); });

  variables_ = {{"SDI", "0"}, {"TILEMODE", "1"}, {"CVPORT", "2"}, {"BACKGROUNDPLOT", "2"}};
  register_builtin_commands(*this);
  register_reference_commands(*this);
  register_help_commands(*this);
}

CadHost::~CadHost() {
  shut_down();
}

void CadHost::start() {
  for (const LoadEntry& entry : read_load_entries()) {
    if (entry.managed) {
      print("Managed application " + entry.name + " (" + entry.loader.string() +
            ") is not loaded: this host runs no .NET assemblies.\n");
      continue;
    }
    if (!(entry.load_ctrls & kLoadOnStartup))
      continue;
    // A failed load is reported by load_module.
    (void)load_module(entry.loader);
  }
  run_pending();
}

void CadHost::shut_down() {
  if (shut_down_)
    return;
  shut_down_ = true;
  documents_->close_all();
  modules_->unload_all();
  palettes_->destroy_all();
  if (main_window_ != 0 && win::is_window(main_window_))
    // A window that is gone already needs no destroying.
    (void)win::destroy_window(main_window_);
}

void CadHost::set_running_module(const std::string& module) {
  running_module_ = module;
  commands_.set_current_module(module);
  palettes_->set_current_module(module);
}

void CadHost::remove_leftovers(const std::string& module) {
  const size_t commands = commands_.remove_module(module);
  const size_t reactors = reactors_.remove_module(module);
  const size_t palettes = palettes_->remove_module(module);
  std::erase_if(hooks_, [&](const HookEntry& entry) { return entry.module == module; });
  classes_.remove_module(module);
  if (commands + reactors + palettes > 0) {
    print(module + " left " + std::to_string(commands) + " command(s), " +
          std::to_string(reactors) + " reactor(s) and " + std::to_string(palettes) +
          " palette set(s); removed.\n");
  }
}

Result<void> CadHost::load_module(const std::filesystem::path& path) {
  Result<void> loaded = modules_->load(path);
  if (loaded.ok())
    return loaded;
  // As the host's loader does: the file and the reason on the command line.
  const std::string line = "Unable to load " + path.string() + ": " + loaded.error().message + ".";
  print(line + "\n");
  return Error{loaded.error(), line};
}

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

void CadHost::add_reactor(EditorReactor* reactor) {
  reactors_.add(reactor, running_module_);
}

void CadHost::remove_reactor(EditorReactor* reactor) {
  reactors_.remove(reactor);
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

void CadHost::push_resource_handle(std::string_view module) {
  resource_log_.push_back("push " + std::string(module));
  ++resource_depth_;
}

void CadHost::pop_resource_handle() {
  resource_log_.push_back("pop");
  if (resource_depth_ == 0) {
    print("** The resource handle was popped without a push. **\n");
    return;
  }
  --resource_depth_;
}

std::string CadHost::get_env(std::string_view name) const {
  return read_profile_value(std::string(name));
}

void CadHost::set_progress_meter(std::string_view label, int min_pos, int max_pos) {
  meter_ = {true, std::string(label), min_pos, std::max(min_pos, max_pos), min_pos};
  meter_labels_.push_back(meter_.label);
}

void CadHost::set_progress_meter_pos(int pos) {
  if (!meter_.shown)
    return;
  meter_.pos = std::clamp(pos, meter_.min_pos, meter_.max_pos);
  meter_positions_.push_back(meter_.pos);
}

void CadHost::restore_status_bar() {
  meter_ = {};
}

void CadHost::highlight(const Entity& entity, bool on) {
  auto key =
      std::make_pair(static_cast<const Database*>(entity.database()), entity.handle().text());
  if (on)
    highlighted_.insert(std::move(key));
  else
    highlighted_.erase(key);
}

void CadHost::HighlightReactor::document_to_be_destroyed(Document& document) {
  const Database* database = &document.database();
  std::erase_if(host_.highlighted_, [&](const auto& key) { return key.first == database; });
}

bool CadHost::is_highlighted(const Entity& entity) const {
  return highlighted_.count({entity.database(), entity.handle().text()}) > 0;
}

void CadHost::dispatch_retrieved(win::Msg& msg) {
  // A hook may remove itself or another while it runs.
  const std::vector<HookEntry> hooks = hooks_;
  for (const HookEntry& entry : hooks) {
    if (std::any_of(hooks_.begin(), hooks_.end(),
                    [&](const HookEntry& e) { return e.id == entry.id; }))
      entry.hook(msg, true);
  }
  win::translate_message(msg);
  ++dispatch_depth_;
  win::dispatch_message(msg);
  --dispatch_depth_;
  // A message handled outside any command and any other handler leaves the host idle.
  if (dispatch_depth_ == 0 && !in_command_)
    deliver_background_plots();
}

void CadHost::deliver_background_plots() {
  if (!quit_ && plot_service_ && plot_service_->pending_background_plots() > 0)
    plot_service_->finish_background_plots();
}

bool CadHost::pump_one_message() {
  win::Msg msg;
  if (!win::peek_message(&msg, win::PM_REMOVE))
    return false;
  if (msg.message == win::WM_QUIT) {
    win::post_quit_message(static_cast<int>(msg.wparam));
    return false;
  }
  dispatch_retrieved(msg);
  return true;
}

int CadHost::add_message_hook(MessageHook hook) {
  const int id = next_hook_id_++;
  hooks_.push_back({id, std::move(hook), running_module_});
  return id;
}

void CadHost::remove_message_hook(int id) {
  std::erase_if(hooks_, [id](const HookEntry& entry) { return entry.id == id; });
}

win::LResult CadHost::frame_message(win::Uint message, win::WParam wparam) {
  // Closing the main window ends the host as QUIT does, asking first; the question waits
  // for the program's loop, where no command and no prompt runs.
  if (message == win::WM_CLOSE) {
    close_requested_ = true;
    return 0;
  }
  if (message == win::WM_SETFOCUS)
    focus_log_.push_back("main frame");
  if (message == win::WM_COMMAND && (wparam & 0xFFFF) == kIdWindowTileVert && documents_)
    documents_->tile_vertically();
  return 0;
}

std::shared_ptr<automation::Application> CadHost::application() {
  if (!application_)
    application_ = std::make_shared<automation::Application>(*this);
  return application_;
}

plot::PlotService& CadHost::plot_service() {
  if (!plot_service_) {
    plot_service_ = std::make_unique<plot::PlotService>(
        plot::plot_folders_from(get_env("PrinterConfigDir"), get_env("PrinterStyleSheetDir")),
        [this](const std::vector<std::filesystem::path>& files) {
          return win::put_files_on_clipboard(main_window_, files);
        });
  }
  return *plot_service_;
}

ViewState CadHost::current_view() const {
  Document* document = documents_->current();
  return document != nullptr ? document->view() : ViewState{};
}

void CadHost::set_current_view(const ViewState& view) {
  if (Document* document = documents_->current())
    documents_->set_view(*document, view);
}

bool CadHost::trans(const Point3d& in, int from, int to, bool displacement, Point3d* out) const {
  return trans_point(current_view(), in, from, to, displacement, out);
}

Point3d CadHost::pixel_to_world(int x, int y) const {
  Document* document = documents_->current();
  return cad::pixel_to_world(
      current_view(), document != nullptr ? document->view_client() : win::Rect{0, 0, 960, 720}, x,
      y);
}

std::filesystem::path CadHost::find_file(std::string_view given) const {
  return find_file_for(documents_->current(), given);
}

std::filesystem::path CadHost::find_drawing_file(const Document& document,
                                                 std::string_view given) const {
  if (std::filesystem::path found = find_file_for(&document, given); !found.empty())
    return found;
  // A style keeps the path its file had where the drawing was made: searched by its name.
  std::string name(given);
  std::replace(name.begin(), name.end(), '\\', '/');
  const std::string file_name = std::filesystem::path(name).filename().string();
  return file_name.empty() || file_name == name ? std::filesystem::path()
                                                : find_file_for(&document, file_name);
}

std::filesystem::path CadHost::find_file_for(const Document* document,
                                             std::string_view given) const {
  std::string name(given);
  std::replace(name.begin(), name.end(), '\\', '/');
  if (name.empty())
    return {};
  std::error_code error;
  const std::filesystem::path as_given = search_folder(name);
  if (as_given.is_absolute())
    return std::filesystem::is_regular_file(as_given, error) ? as_given : std::filesystem::path();
  std::vector<std::filesystem::path> folders;
  if (document != nullptr)
    folders.push_back(document->file_name().parent_path());
  const std::string support = get_env("ACAD");
  size_t start = 0;
  while (start <= support.size()) {
    size_t end = support.find(';', start);
    if (end == std::string::npos)
      end = support.size();
    if (end > start)
      folders.push_back(search_folder(support.substr(start, end - start)));
    start = end + 1;
  }
  folders.push_back(install_folder_);
  folders.push_back(install_folder_ / "Fonts");
  for (const std::filesystem::path& folder : folders) {
    std::filesystem::path found = find_in(folder, name);
    if (!found.empty())
      return found;
  }
  return {};
}

std::string CadHost::view_variable(std::string_view name) const {
  const ViewState view = current_view();
  auto point = [](const Point3d& p) {
    return dxf::format_real(p.x) + "," + dxf::format_real(p.y) + "," + dxf::format_real(p.z);
  };
  if (name == "VIEWCTR") {
    Point3d center;
    trans_point(view, {view.center.x, view.center.y, 0}, kCoordDisplay, kCoordWorld, false,
                &center);
    return point(center);
  }
  if (name == "VIEWSIZE")
    return dxf::format_real(view.height);
  if (name == "VIEWDIR")
    return point({view.direction.x, view.direction.y, view.direction.z});
  if (name == "TARGET")
    return point(view.target);
  if (name == "VIEWTWIST")
    return dxf::format_real(view.twist);
  if (name == "LENSLENGTH")
    return dxf::format_real(view.lens_length);
  if (name == "FRONTZ")
    return dxf::format_real(view.front_clip);
  if (name == "BACKZ")
    return dxf::format_real(view.back_clip);
  if (name == "VIEWMODE")
    return std::to_string(view.mode);
  if (name == "SCREENSIZE") {
    Document* document = documents_->current();
    const win::Rect client =
        document != nullptr ? document->view_client() : win::Rect{0, 0, 960, 720};
    return std::to_string(client.right - client.left) + "," +
           std::to_string(client.bottom - client.top);
  }
  return "";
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

std::string CadHost::get_variable(std::string_view given) const {
  std::string name = text::to_upper(given);
  if (name == "TI")
    name = "TILEMODE";
  Document* document = documents_->current();
  if (name == "INSUNITS" || name == "LTSCALE") {
    if (document == nullptr)
      return name == "INSUNITS" ? "4" : "1.0";
    const Database& db = document->database();
    return name == "INSUNITS" ? std::to_string(db.header_integer("$INSUNITS", 4))
                              : dxf::format_real(db.header_real("$LTSCALE", 1.0));
  }
  if (std::string value; layout_variable(name, &value))
    return value;
  auto found = variables_.find(name);
  return found == variables_.end() ? view_variable(name) : found->second;
}

bool CadHost::layout_variable(const std::string& name, std::string* value) const {
  Document* document = documents_->current();
  if (document == nullptr || (name != "TILEMODE" && name != "CVPORT"))
    return false;
  *value = std::to_string(name == "TILEMODE" ? layouts_->tile_mode(*document)
                                             : layouts_->current_viewport(*document));
  return true;
}

bool CadHost::set_layout_variable(const std::string& name, std::int64_t value, bool* accepted) {
  Document* document = documents_->current();
  if (document == nullptr || (name != "TILEMODE" && name != "CVPORT"))
    return false;
  if (value < 0 || value > std::numeric_limits<int>::max()) {
    *accepted = false;
    return true;
  }
  const int number = static_cast<int>(value);
  Result<void> set = name == "TILEMODE" ? layouts_->set_tile_mode(*document, number)
                                        : layouts_->set_current_viewport(*document, number);
  *accepted = set.ok();
  return true;
}

bool CadHost::set_variable(std::string_view given, std::string_view value) {
  std::string name = text::to_upper(given);
  if (name == "TI")
    name = "TILEMODE";
  Document* document = documents_->current();
  if (name == "INSUNITS") {
    std::optional<std::int64_t> units = dxf::parse_integer(value);
    if (!units || *units < 0 || *units > 24 || document == nullptr)
      return false;
    document->database().set_header_variable("$INSUNITS", {dxf::integer_tag(70, *units)});
    document->set_modified(true);
    return true;
  }
  if (name == "LTSCALE") {
    std::optional<double> scale = dxf::parse_real(value);
    if (!scale || *scale <= 0 || document == nullptr)
      return false;
    document->database().set_header_variable("$LTSCALE", {dxf::real_tag(40, *scale)});
    document->set_modified(true);
    return true;
  }
  auto found = variables_.find(name);
  if (found == variables_.end())
    return false;
  std::optional<std::int64_t> number = dxf::parse_integer(value);
  if (!number)
    return false;
  if (bool accepted = false; set_layout_variable(name, *number, &accepted))
    return accepted;
  if (name == "SDI") {
    if (*number < 0 || *number > 3)
      return false;
    documents_->set_single_document(*number == 1);
  } else if ((name == "TILEMODE" && (*number < 0 || *number > 1)) ||
             (name == "BACKGROUNDPLOT" && (*number < 0 || *number > 3)) ||
             (name == "CVPORT" && *number < 1)) {
    return false;
  }
  found->second = std::to_string(*number);
  return true;
}

bool CadHost::run_variable(std::string_view given) {
  const std::string value = get_variable(given);
  if (value.empty())
    return false;
  std::string name = text::to_upper(given);
  if (name == "TI")
    name = "TILEMODE";
  if (!view_variable(name).empty()) {
    print(name + " = " + value + " (read only)\n");
    return true;
  }
  std::string answer;
  const int status =
      editor_->get_string(false, "Enter new value for " + name + " <" + value + ">: ", &answer);
  if (status == kRtNorm && !answer.empty() && !set_variable(name, answer))
    print("Invalid value for " + name + ".\n");
  return true;
}

}  // namespace platform::cad
