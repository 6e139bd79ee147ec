// A picture in memory (32-bit, alpha kept): bitmap resources, what windows render to,
// and PNG files. Copies share pixels until one is changed through set_pixel or a
// Canvas; call detach() first to change a copy alone. Thread: one at a time.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/result.h"
#include "platform/ui/paint/ui_types.h"

typedef struct _cairo_surface cairo_surface_t;

namespace platform::ui {

enum ImageError : int {
  kErrorImageIo = 30001,  // a PNG could not be read or written
};
constexpr ErrorDomain error_domain_of(ImageError) {
  return ErrorDomain::kWindows;
}

class Image {
 public:
  Image() = default;
  Image(int width, int height, Colour fill = rgb(255, 255, 255));

  static Result<Image> load_png(const std::filesystem::path& path);
  // A PNG file's bytes held in memory.
  static Result<Image> from_png(std::string_view png);
  Result<void> save_png(const std::filesystem::path& path) const;

  bool empty() const { return !surface_; }
  int width() const;
  int height() const;
  Colour pixel(int x, int y) const;
  std::uint8_t alpha(int x, int y) const;
  void set_pixel(int x, int y, Colour colour);
  // A copy of a part (a frame of a strip of icons, for example).
  Image crop(const Rect& part) const;
  // Pixels of `colour` become transparent (bitmaps with a mask colour).
  void make_transparent(Colour colour);
  void detach();

  cairo_surface_t* surface() const { return surface_.get(); }

 private:
  explicit Image(cairo_surface_t* adopted);
  std::shared_ptr<cairo_surface_t> surface_;
};

}  // namespace platform::ui
