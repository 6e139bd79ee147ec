#include "platform/cad/host/palettes.h"

#include <algorithm>

#include "platform/win/windows.h"

namespace platform::cad {

namespace {

constexpr const char* kPaletteSetClass = "AcPaletteSet";
constexpr const char* kPaletteClass = "AcPalette";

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
  Result<win::Hwnd> made = win::create_window(params, std::move(proc));
  if (made.ok())
    palettes_.push_back(made.value());
  return made;
}

void PaletteSet::set_opacity(int percent) {
  options_.opacity = std::clamp(percent, 0, 100);
}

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
  win::move_window(window_, rect);
  return rect;
}

void PaletteSet::show(bool visible) {
  win::show_window(window_, visible ? win::SW_SHOW : win::SW_HIDE);
}

PaletteSet* PaletteManager::create(PaletteSetOptions options) {
  win::CreateParams params;
  params.class_name = kPaletteSetClass;
  params.title = options.title;
  params.style = win::WS_POPUP | win::WS_CAPTION | win::WS_VISIBLE;
  params.owner = owner_;
  params.rect = options.floating_rect;
  Result<win::Hwnd> made = win::create_window(params, nullptr);
  if (!made.ok())
    return nullptr;
  sets_.push_back(std::make_unique<PaletteSet>(made.value(), std::move(options), current_module_));
  return sets_.back().get();
}

void PaletteManager::destroy(PaletteSet* set) {
  std::erase_if(sets_, [&](const auto& s) { return s.get() == set; });
}

size_t PaletteManager::remove_module(std::string_view module) {
  return std::erase_if(sets_,
                       [&](const auto& s) { return !module.empty() && s->module() == module; });
}

void PaletteManager::destroy_all() {
  while (!sets_.empty())
    sets_.pop_back();
}

PaletteSet* PaletteManager::find(std::string_view title) const {
  for (const auto& set : sets_) {
    if (set->title() == title)
      return set.get();
  }
  return nullptr;
}

}  // namespace platform::cad
