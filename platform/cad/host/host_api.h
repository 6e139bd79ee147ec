// What a plug-in sees of the CAD host: the entry point it exports, the numbers it gets
// and gives back, and the Host interface handed to it with every entry-point message.
//
// A plug-in is a shared object, whatever its file is called (".arx"), exporting
//   extern "C" int acrxEntryPoint(int message, void* packet);
// It gets kInitAppMsg once after it was loaded and kUnloadAppMsg once before it is
// unloaded; `packet` is the Host (cast it with host_of). Everything a plug-in adds while
// its entry point or one of its commands runs (commands, reactors, palette sets) is
// recorded as its own, and the host removes whatever is left of it after kUnloadAppMsg,
// so nothing points into the unloaded code.
//
// Thread: the host's UI thread, for every call.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/cad/host/views/views.h"
#include "platform/result.h"
#include "platform/win/types.h"

namespace platform::cad {

namespace automation {
class Application;
}
namespace plot {
class PlotService;
}
class ClassRegistry;
class Entity;
class CommandStack;
class DocumentManager;
class Editor;
class EditorReactor;
class LayoutManager;
class PaletteManager;

// Entry-point messages and answers (the values plug-ins are written against).
inline constexpr int kInitAppMsg = 1;
inline constexpr int kUnloadAppMsg = 2;
inline constexpr int kRetOK = 0;
inline constexpr int kRetError = 3;
inline constexpr const char* kEntryPointName = "acrxEntryPoint";
using EntryPoint = int (*)(int message, void* packet);

// The release this host stands in for.
inline constexpr const char* kHostRelease = "R19.1";
inline constexpr const char* kHostVersion = "19.1s (LMS Tech)";
inline constexpr int kHostYear = 2014;

// A WH_GETMESSAGE hook: sees (and may change) every message the host's loops take off
// the UI thread's queue; `removed` is false for a look without removal.
using MessageHook = std::function<void(win::Msg& msg, bool removed)>;

class Host {
 public:
  virtual ~Host() = default;

  // acedArxLoad: loads a plug-in by path and sends it kInitAppMsg. A plug-in already
  // loaded from the same path is not loaded again (success). A failed load is reported
  // on the command line with the path and the reason, and answered with that line.
  [[nodiscard]] virtual Result<void> load_module(const std::filesystem::path& path) = 0;
  // acutPrintf: text on the command line (captured; also written to the terminal).
  virtual void print(std::string_view text) = 0;

  virtual CommandStack& commands() = 0;
  virtual ClassRegistry& classes() = 0;
  virtual DocumentManager& documents() = 0;
  virtual Editor& editor() = 0;
  virtual PaletteManager& palettes() = 0;
  // The layout manager (layouts.h): each document's current layout, TILEMODE and CVPORT.
  virtual LayoutManager& layouts() = 0;

  // acedEditor->addReactor / removeReactor. The reactor must outlive its registration.
  virtual void add_reactor(EditorReactor* reactor) = 0;
  virtual void remove_reactor(EditorReactor* reactor) = 0;

  // acDocManager->sendStringToExecute: queues `text` as typed input of the document
  // (the current one when null); it runs after the handler that is running returns,
  // with that document current.
  virtual void send_string_to_execute(class Document* document, std::string_view text,
                                      bool activate = true, bool wrap_up = false,
                                      bool echo = true) = 0;

  // The resource-handle bracket of dialogs: recorded; each push is popped before the
  // command that made it ends, or the host says so.
  virtual void push_resource_handle(std::string_view module) = 0;
  virtual void pop_resource_handle() = 0;

  // acedGetEnv: "ACAD" (the support path), "PrinterStyleSheetDir", "PrinterConfigDir".
  virtual std::string get_env(std::string_view name) const = 0;
  // The host's installation folder (the folder of "acad.exe").
  virtual std::filesystem::path install_folder() const = 0;
  // The window handle of the main frame (platform::win).
  virtual std::uint32_t main_window() const = 0;

  // The status-bar progress meter (acedSetStatusBarProgressMeter, ...Pos,
  // acedRestoreStatusBar). Positions outside the range are held at its ends.
  virtual void set_progress_meter(std::string_view label, int min_pos, int max_pos) = 0;
  virtual void set_progress_meter_pos(int pos) = 0;
  virtual void restore_status_bar() = 0;

  // Entity::highlight / unhighlight (the whole entity): kept per database until the
  // entity is unhighlighted or its document closes.
  virtual void highlight(const Entity& entity, bool on) = 0;
  virtual bool is_highlighted(const Entity& entity) const = 0;

  // Takes at most one waiting message of the UI thread off its queue, shows it to the
  // message hooks and dispatches it; false when none was waiting. A quit message is put
  // back for the main loop.
  virtual bool pump_one_message() = 0;
  // SetWindowsHookEx(WH_GETMESSAGE) for the UI thread: answers an id for removal.
  // A hook a plug-in leaves behind is removed when the plug-in is unloaded.
  virtual int add_message_hook(MessageHook hook) = 0;
  virtual void remove_message_hook(int id) = 0;

  // The view of the current document's drawing window; setting it (acedSetCurrentView)
  // tells the reactors (view_changed). Without a document: a default view, set ignored.
  virtual ViewState current_view() const = 0;
  virtual void set_current_view(const ViewState& view) = 0;
  // acedTrans in the current view: kCoordWorld, kCoordUser, kCoordDisplay; false for an
  // unknown code.
  virtual bool trans(const Point3d& in, int from, int to, bool displacement,
                     Point3d* out) const = 0;
  // acedCoordFromPixelToWorld: the world point under a pixel of the current view window.
  virtual Point3d pixel_to_world(int x, int y) const = 0;

  // System variables by name; "" for an unknown one. set_variable answers false for an
  // unknown name or a value it refuses. TILEMODE and CVPORT are the current document's
  // (the layout manager's), the host's own while no document is open.
  virtual std::string get_variable(std::string_view name) const = 0;
  virtual bool set_variable(std::string_view name, std::string_view value) = 0;
  // The host's plot object, on the folders of PrinterConfigDir and PrinterStyleSheetDir
  // (made when first asked for). Its background plots are delivered when the host is
  // idle again.
  virtual plot::PlotService& plot_service() = 0;
  // The automation object of the application (acedGetAcadWinApp()->GetIDispatch()).
  virtual std::shared_ptr<automation::Application> application() = 0;

  // acedFindFile: `name` as given when it is a path to a file, else the first file of
  // that name in the drawing's folder, the support path ("ACAD"), the installation
  // folder and its "Fonts" folder; empty when none.
  virtual std::filesystem::path find_file(std::string_view name) const = 0;
};

inline Host& host_of(void* packet) {
  return *static_cast<Host*>(packet);
}

}  // namespace platform::cad
