/*
 * Builds the host and ties its managers together. The constructor makes the main window and the
 * MDI client, then the managers, which reach back into the host through callbacks. start() loads
 * the modules registered for startup, and messages taken from the queue pass through
 * dispatch_retrieved, which runs the hooks before the window procedures. The name of the running
 * module is shared state: commands, palettes, reactors and hooks are tagged with it, so that what
 * a module leaves behind can be removed when it unloads. shut_down() takes everything apart in a
 * fixed order.
 */
#include "platform/cad/host/cad_host.h"

#include <algorithm>

#include "platform/cad/host/registration.h"
#include "platform/cad/plot/plot_service.h"
#include "platform/ui/users/message_box.h"
#include "platform/win/clipboard.h"
#include "platform/win/messages.h"
#include "platform/win/windows.h"

namespace platform::cad {

namespace {

constexpr const char* kMainFrameClass = "AfxMDIFrame110u";
constexpr const char* kMdiClientClass = "MDIClient";

// The main frame's "Tile Vertically" command.
constexpr win::Uint kIdWindowTileVert = 57652;

}  // namespace

// The order matters: the document manager needs the MDI client's handle, the layout manager and
// the editor need the document manager, and the palettes need the main window. Commands are
// registered last, on a host whose managers all exist.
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
  // Registered under an empty module name, as it belongs to the host and not to a plug-in.
  reactors_.add(&highlight_reactor_, "");

  // Calls into a module nest (a plug-in loading another): the running module is a stack.
  auto stack = std::make_shared<std::vector<std::string>>();
  // The hook gets a module's name on entry and an empty name on return. If A loads B, the running
  // module goes from "" to A to B, then back to A and to "". The stack is held by a shared
  // pointer, so copies of the hook work on the same one. A return with nothing stacked is ignored.
  modules_->set_running_hook([this, stack](const std::string& module) {
    if (!module.empty()) {
      stack->push_back(running_module_);
      set_running_module(module);
    } else if (!stack->empty()) {
      // Set before the pop: set_running_module takes a reference, which here points into the
      // vector.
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

// Does nothing more when shut_down() was already called, because of its flag.
CadHost::~CadHost() {
  shut_down();
}

// Entries are handled one by one, and a managed or failing one does not keep the rest from
// loading. Pending work runs once, after the last entry.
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

// Documents close while the modules are still loaded, so that plug-in reactors can still be
// called. Unloading may report leftovers, which uses the palette manager, so the palettes go after
// the modules, and the main window goes last. The flag is set first, so a nested call returns at
// once.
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

// Keeps the three holders of the name in step. Reactors and hooks take their tag from
// running_module_, while commands and palettes are told separately.
void CadHost::set_running_module(const std::string& module) {
  running_module_ = module;
  commands_.set_current_module(module);
  palettes_->set_current_module(module);
}

// Runs when a module has been unloaded: entries still registered would lead into code that is
// gone. Only commands, reactors and palette sets are counted, so a module that left just a message
// hook is tidied up without a line on the screen.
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

// The text printed is also the message of the error returned, so a caller such as start() may drop
// the result without hiding the failure.
Result<void> CadHost::load_module(const std::filesystem::path& path) {
  Result<void> loaded = modules_->load(path);
  if (loaded.ok())
    return loaded;
  // As the host's loader does: the file and the reason on the command line.
  const std::string line = "Unable to load " + path.string() + ": " + loaded.error().message + ".";
  print(line + "\n");
  return Error{loaded.error(), line};
}

void CadHost::add_reactor(EditorReactor* reactor) {
  reactors_.add(reactor, running_module_);
}

void CadHost::remove_reactor(EditorReactor* reactor) {
  reactors_.remove(reactor);
}

void CadHost::push_resource_handle(std::string_view module) {
  resource_log_.push_back("push " + std::string(module));
  ++resource_depth_;
}

void CadHost::pop_resource_handle() {
  resource_log_.push_back("pop");
  // An unmatched pop is logged and reported but leaves the depth at 0, so a later push still
  // counts as 1.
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
  // A maximum below the minimum is raised to it, so 10 and 5 give the range 10 to 10. The position
  // starts at the minimum.
  meter_ = {true, std::string(label), min_pos, std::max(min_pos, max_pos), min_pos};
  meter_labels_.push_back(meter_.label);
}

void CadHost::set_progress_meter_pos(int pos) {
  if (!meter_.shown)
    return;
  // std::clamp needs a minimum no greater than the maximum, which set_progress_meter ensures. With
  // a range of 0 to 100, a position of 150 is recorded as 100.
  meter_.pos = std::clamp(pos, meter_.min_pos, meter_.max_pos);
  meter_positions_.push_back(meter_.pos);
}

void CadHost::restore_status_bar() {
  meter_ = {};
}

// The key joins the database with the handle, because handles are unique only within one database.
// Highlighting is not counted: one call with off undoes any number with on.
void CadHost::highlight(const Entity& entity, bool on) {
  auto key =
      std::make_pair(static_cast<const Database*>(entity.database()), entity.handle().text());
  if (on)
    highlighted_.insert(std::move(key));
  else
    highlighted_.erase(key);
}

// The keys hold the database's address, which a later database could be given, so its entries must
// go before it is destroyed.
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
    // If the first hook removes the second, the copy still holds the second but hooks_ does not,
    // and it is skipped. A hook added during the run first sees the next message.
    if (std::any_of(hooks_.begin(), hooks_.end(),
                    [&](const HookEntry& e) { return e.id == entry.id; }))
      entry.hook(msg, true);
  }
  win::translate_message(msg);
  // A window procedure may pump messages itself and come back here, taking the depth to 2. Only
  // the return to 0 is the outermost one.
  ++dispatch_depth_;
  win::dispatch_message(msg);
  --dispatch_depth_;
  // A message handled outside any command and any other handler leaves the host idle.
  if (dispatch_depth_ == 0 && !in_command_)
    deliver_background_plots();
}

// The service is made on first use, so the null test keeps an idle host from needing one.
void CadHost::deliver_background_plots() {
  if (!quit_ && plot_service_ && plot_service_->pending_background_plots() > 0)
    plot_service_->finish_background_plots();
}

bool CadHost::pump_one_message() {
  win::Msg msg;
  if (!win::peek_message(&msg, win::PM_REMOVE))
    return false;
  if (msg.message == win::WM_QUIT) {
    // The quit message is put back with its exit code, so that an outer loop sees it too. False
    // therefore means either an empty queue or a quit.
    win::post_quit_message(static_cast<int>(msg.wparam));
    return false;
  }
  dispatch_retrieved(msg);
  return true;
}

int CadHost::add_message_hook(MessageHook hook) {
  // Ids are not reused, so dispatch_retrieved can tell by id whether a copied hook is still
  // registered.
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
  // The command id is in the low 16 bits of wparam; the high bits tell where the command came
  // from. The window exists before documents_ does, hence the null test.
  if (message == win::WM_COMMAND && (wparam & 0xFFFF) == kIdWindowTileVert && documents_)
    documents_->tile_vertically();
  return 0;
}

// Made on first request and then shared, so visibility and menus set by one caller are seen by the
// next.
std::shared_ptr<automation::Application> CadHost::application() {
  if (!application_)
    application_ = std::make_shared<automation::Application>(*this);
  return application_;
}

plot::PlotService& CadHost::plot_service() {
  if (!plot_service_) {
    // The two folders are read from the profile here only, so changing those values later does not
    // affect a service that already exists.
    plot_service_ = std::make_unique<plot::PlotService>(
        plot::plot_folders_from(get_env("PrinterConfigDir"), get_env("PrinterStyleSheetDir")),
        [this](const std::vector<std::filesystem::path>& files) {
          return win::put_files_on_clipboard(main_window_, files);
        });
  }
  return *plot_service_;
}

}  // namespace platform::cad
