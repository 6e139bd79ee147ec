// Palette sets and their palettes as windows of platform::win.
//
// A palette set is a top-level window owned by the host's main window (docked or not,
// as AutoCAD keeps it), found by its title from any process; its palettes are child
// windows titled with their names, so a search among the set's descendants finds them.
// A palette's procedure is the plug-in's: messages sent to it (WM_COPYDATA from the
// client) are handled on the host's UI thread, and its answer goes back to the sender.
// Docking side, roll-up, opacity and size limits are kept as state. A set floats on
// win::screen_rect(): it is made and sized no larger than the screen and moved onto it.
// Sets remember the module that made them and are destroyed when it unloads.
// Thread: the host's UI thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "platform/win/local_windows.h"
#include "platform/win/types.h"

namespace platform::cad {

// Docking sides (CBRS_ALIGN_ values).
inline constexpr unsigned kDockLeft = 0x1000;
inline constexpr unsigned kDockRight = 0x4000;
inline constexpr unsigned kDockNone = 0;

struct PaletteSetOptions {
  std::string title;
  win::Rect floating_rect{0, 0, 300, 600};
  unsigned style = 0;  // the set's style bits, kept
  unsigned dock_allowed = kDockLeft | kDockRight;
  unsigned docked = kDockNone;  // the side it is docked at, kDockNone when floating
  bool rolled_up = false;
  int opacity = 100;                                                 // per cent
  int min_width = 0, min_height = 0, max_width = 0, max_height = 0;  // 0: no limit
};

class PaletteSet {
 public:
  PaletteSet(win::Hwnd window, PaletteSetOptions options, std::string module)
      : window_(window), options_(std::move(options)), module_(std::move(module)) {}
  ~PaletteSet();
  PaletteSet(const PaletteSet&) = delete;
  PaletteSet& operator=(const PaletteSet&) = delete;

  win::Hwnd window() const { return window_; }
  const std::string& title() const { return options_.title; }
  const std::string& module() const { return module_; }

  // Adds a palette window titled `name` with the plug-in's procedure.
  [[nodiscard]] Result<win::Hwnd> add_palette(std::string_view name, win::WindowProc proc);
  const std::vector<win::Hwnd>& palettes() const { return palettes_; }

  // State kept as given (sizes are clamped to the limits).
  void dock(unsigned side) { options_.docked = side & options_.dock_allowed; }
  unsigned docked() const { return options_.docked; }
  void set_rolled_up(bool rolled_up) { options_.rolled_up = rolled_up; }
  bool rolled_up() const { return options_.rolled_up; }
  void set_opacity(int percent);
  int opacity() const { return options_.opacity; }
  // Sets the size within the limits; answers the size taken.
  win::Rect set_size(int width, int height);
  void show(bool visible);

 private:
  win::Hwnd window_;
  PaletteSetOptions options_;
  std::string module_;
  std::vector<win::Hwnd> palettes_;
};

class PaletteManager {
 public:
  explicit PaletteManager(win::Hwnd owner) : owner_(owner) {}
  PaletteSet* create(PaletteSetOptions options);
  void destroy(PaletteSet* set);
  size_t remove_module(std::string_view module);
  void destroy_all();
  PaletteSet* find(std::string_view title) const;
  const std::vector<std::unique_ptr<PaletteSet>>& sets() const { return sets_; }
  void set_current_module(std::string module) { current_module_ = std::move(module); }

 private:
  win::Hwnd owner_;
  std::string current_module_;
  std::vector<std::unique_ptr<PaletteSet>> sets_;
};

}  // namespace platform::cad
