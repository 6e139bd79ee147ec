/*
 * Creates palette set windows, fits them to the screen and destroys them with their owning
 * objects. PaletteManager owns the sets and stamps each with the module current at creation, which
 * remove_module later matches. Erasing a set from the list is what destroys its window, through
 * ~PaletteSet. Palettes are added as child windows whose procedures are wrapped so that incoming
 * WM_COPYDATA can be traced.
 */
#include "platform/cad/host/palettes.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/win/windows.h"

namespace platform::cad {

namespace {

constexpr const char* kPaletteSetClass = "AcPaletteSet";
constexpr const char* kPaletteClass = "AcPalette";

// A test that names a folder here gets every WM_COPYDATA a palette receives as a file of its
// bytes ("NNNN-DATA.bin", numbered in order of arrival), so it can compare whole records
// that crossed from another process. Nothing is kept otherwise.
constexpr const char* kPaletteTraceEnvironment = "CADHOST_PALETTE_TRACE";

// One counter serves all palettes and advances only when a file is to be written. A first message
// with dwData 7 gives "/0001-7.bin"; a null lpData leaves an empty file.
void trace_palette_copy_data(win::LParam lparam) {
  const char* folder = std::getenv(kPaletteTraceEnvironment);
  if (folder == nullptr || *folder == '\0' || lparam == 0)
    return;
  static std::atomic<int> number{0};
  const auto* data = reinterpret_cast<const win::CopyDataStruct*>(lparam);
  char name[64];
  std::snprintf(name, sizeof name, "/%04d-%lu.bin", ++number,
                static_cast<unsigned long>(data->dwData));
  std::ofstream out(std::string(folder) + name, std::ios::binary | std::ios::trunc);
  if (data->lpData != nullptr)
    out.write(static_cast<const char*>(data->lpData), static_cast<std::streamsize>(data->cbData));
}

// A floating window is kept on the screen: no larger than it, moved in where it stands out.
win::Rect on_screen(const win::Rect& wanted) {
  const win::Rect screen = win::screen_rect();
  // Capping the size first keeps the upper bound of each clamp from falling below the lower one,
  // which std::clamp requires. On a 1920 by 1080 screen at the origin, a window 300 wide at left
  // 1800 moves to left 1620.
  const int width = std::min(wanted.width(), screen.width());
  const int height = std::min(wanted.height(), screen.height());
  const int left = std::clamp(wanted.left, screen.left, screen.right - width);
  const int top = std::clamp(wanted.top, screen.top, screen.bottom - height);
  return {left, top, left + width, top + height};
}

}  // namespace

PaletteSet::~PaletteSet() {
  if (win::is_window(window_))
    // A window that is gone already needs no destroying.
    (void)win::destroy_window(window_);
}

Result<win::Hwnd> PaletteSet::add_palette(std::string_view name, win::WindowProc proc) {
  win::CreateParams params;
  params.class_name = kPaletteClass;
  params.title = std::string(name);
  params.style = win::WS_CHILD | win::WS_VISIBLE;
  params.parent = window_;
  params.rect = {0, 0, options_.floating_rect.width(), options_.floating_rect.height()};
  win::WindowProc traced;
  // An empty proc is passed on empty; wrapping it would produce a procedure that calls nothing.
  if (proc) {
    traced = [proc = std::move(proc)](win::Hwnd hwnd, win::Uint message, win::WParam wparam,
                                      win::LParam lparam) {
      // Traced before the plug-in's procedure runs, so the file holds the bytes as they arrived.
      if (message == win::WM_COPYDATA)
        trace_palette_copy_data(lparam);
      return proc(hwnd, message, wparam, lparam);
    };
  }
  Result<win::Hwnd> made = win::create_window(params, std::move(traced));
  if (made.ok())
    palettes_.push_back(made.value());
  return made;
}

void PaletteSet::set_opacity(int percent) {
  options_.opacity = std::clamp(percent, 0, 100);
}

// A limit of 0 or less is skipped. With limits 200 and 400, a width of 150 becomes 200 and 500
// becomes 400; the maximum wins if the two conflict. The screen is applied last, so it can shrink
// the result further and move the top-left corner.
win::Rect PaletteSet::set_size(int width, int height) {
  if (options_.min_width > 0)
    width = std::max(width, options_.min_width);
  if (options_.max_width > 0)
    width = std::min(width, options_.max_width);
  if (options_.min_height > 0)
    height = std::max(height, options_.min_height);
  if (options_.max_height > 0)
    height = std::min(height, options_.max_height);
  win::Rect rect = win::get_window_rect(window_);
  rect.right = rect.left + width;
  rect.bottom = rect.top + height;
  rect = on_screen(rect);
  win::move_window(window_, rect);
  return rect;
}

void PaletteSet::show(bool visible) {
  win::show_window(window_, visible ? win::SW_SHOW : win::SW_HIDE);
}

PaletteSet* PaletteManager::create(PaletteSetOptions options) {
  // Corrected before use, so the window and the stored options start from the same rectangle.
  options.floating_rect = on_screen(options.floating_rect);
  win::CreateParams params;
  params.class_name = kPaletteSetClass;
  params.title = options.title;
  params.style = win::WS_POPUP | win::WS_CAPTION | win::WS_VISIBLE;
  params.owner = owner_;
  params.rect = options.floating_rect;
  Result<win::Hwnd> made = win::create_window(params, nullptr);
  // On failure no set is recorded and the caller gets null.
  if (!made.ok())
    return nullptr;
  sets_.push_back(std::make_unique<PaletteSet>(made.value(), std::move(options), current_module_));
  return sets_.back().get();
}

// The pointer is only compared, so null or an unknown set removes nothing; after a match it is
// dangling.
void PaletteManager::destroy(PaletteSet* set) {
  std::erase_if(sets_, [&](const auto& s) { return s.get() == set; });
}

// An empty name matches nothing, so sets created while no module was current are kept. Answers how
// many sets were destroyed.
size_t PaletteManager::remove_module(std::string_view module) {
  return std::erase_if(sets_,
                       [&](const auto& s) { return !module.empty() && s->module() == module; });
}

// Destroys the newest set first.
void PaletteManager::destroy_all() {
  while (!sets_.empty())
    sets_.pop_back();
}

// The match is exact, including case. Titles are not checked for duplicates on creation, so the
// oldest set with the title is returned.
PaletteSet* PaletteManager::find(std::string_view title) const {
  for (const auto& set : sets_) {
    if (set->title() == title)
      return set.get();
  }
  return nullptr;
}

}  // namespace platform::cad
