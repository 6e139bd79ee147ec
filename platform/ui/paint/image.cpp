/*
 * Keeps pictures as shared cairo ARGB32 surfaces and loads, saves, edits and crops them. Both PNG
 * loaders pass their surface through ToArgb, so the pixel code can treat each pixel as one 32-bit
 * word with alpha in the top byte and colours premultiplied by it. Code that touches those words
 * flushes cairo first and marks the surface dirty after writing. Reading size or pixels of an
 * image without a surface gives 0, and saving one gives an error.
 */
#include "platform/ui/paint/image.h"

#include <cairo.h>

#include <cstring>

namespace platform::ui {
namespace {

// The stride counts bytes, so the row offset is added to the byte pointer before the cast; x then
// steps in whole pixels. Nothing is checked here: callers keep x and y inside a surface that
// exists.
std::uint32_t* pixel_at(cairo_surface_t* surface, int x, int y) {
  unsigned char* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  return reinterpret_cast<std::uint32_t*>(data + y * stride) + x;
}

}  // namespace

// Takes over the caller's reference; cairo_surface_destroy runs when the last copy lets go.
Image::Image(cairo_surface_t* adopted) : surface_(adopted, cairo_surface_destroy) {}

// A width or height below 1 becomes 1, so an empty crop still gives a 1 x 1 picture. The fill is
// opaque.
Image::Image(int width, int height, Colour fill)
    : Image(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width < 1 ? 1 : width,
                                       height < 1 ? 1 : height)) {
  cairo_t* cr = cairo_create(surface_.get());
  cairo_set_source_rgb(cr, red_of(fill) / 255.0, green_of(fill) / 255.0, blue_of(fill) / 255.0);
  cairo_paint(cr);
  cairo_destroy(cr);
}

namespace {

// Always ARGB32 so pixel access is uniform; takes `loaded`.
cairo_surface_t* ToArgb(cairo_surface_t* loaded) {
  cairo_surface_t* argb =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(loaded),
                                 cairo_image_surface_get_height(loaded));
  cairo_t* cr = cairo_create(argb);
  // The new surface starts transparent, so painting over it keeps the alpha of `loaded`.
  cairo_set_source_surface(cr, loaded, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  // Callers must not use `loaded` after this; they own only the returned surface.
  cairo_surface_destroy(loaded);
  return argb;
}

struct PngReader {
  std::string_view bytes;
  size_t at = 0;
};

cairo_status_t ReadPngBytes(void* closure, unsigned char* data, unsigned int length) {
  auto* reader = static_cast<PngReader*>(closure);
  // `at` never passes the size, so the subtraction cannot wrap, where a sum could. Bytes that end
  // early make the load fail instead of reading past the view.
  if (reader->bytes.size() - reader->at < length)
    return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, reader->bytes.data() + reader->at, length);
  reader->at += length;
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

Result<Image> Image::load_png(const std::filesystem::path& path) {
  cairo_surface_t* loaded = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(loaded) != CAIRO_STATUS_SUCCESS) {
    // The status is read from the surface, so this has to come before the destroy.
    std::string reason = cairo_status_to_string(cairo_surface_status(loaded));
    cairo_surface_destroy(loaded);
    return Error{kErrorImageIo, "cannot read " + path.string() + ": " + reason};
  }
  return Image(ToArgb(loaded));
}

Result<Image> Image::from_png(std::string_view png) {
  PngReader reader{png};
  cairo_surface_t* loaded = cairo_image_surface_create_from_png_stream(&ReadPngBytes, &reader);
  if (cairo_surface_status(loaded) != CAIRO_STATUS_SUCCESS) {
    std::string reason = cairo_status_to_string(cairo_surface_status(loaded));
    cairo_surface_destroy(loaded);
    return Error{kErrorImageIo, "cannot read a PNG picture: " + reason};
  }
  return Image(ToArgb(loaded));
}

Result<void> Image::save_png(const std::filesystem::path& path) const {
  if (!surface_)
    return Error{kErrorImageIo, "no picture to write"};
  // Finishes pending drawing so that the file gets the current pixels.
  cairo_surface_flush(surface_.get());
  auto status = cairo_surface_write_to_png(surface_.get(), path.c_str());
  if (status != CAIRO_STATUS_SUCCESS)
    return Error{kErrorImageIo,
                 "cannot write " + path.string() + ": " + cairo_status_to_string(status)};
  return Success{};
}

int Image::width() const {
  return surface_ ? cairo_image_surface_get_width(surface_.get()) : 0;
}
int Image::height() const {
  return surface_ ? cairo_image_surface_get_height(surface_.get()) : 0;
}

Colour Image::pixel(int x, int y) const {
  if (!surface_ || x < 0 || y < 0 || x >= width() || y >= height())
    return 0;
  cairo_surface_flush(surface_.get());
  std::uint32_t p = *pixel_at(surface_.get(), x, y);
  unsigned a = p >> 24;
  // Rounds to nearest by adding half of a: stored 64 at alpha 128 gives (16320 + 64) / 128 = 128.
  // Alpha 0 gives 0 and avoids a division by zero.
  auto un = [a](unsigned c) { return a ? (c * 255 + a / 2) / a : 0; };  // premultiplied
  return rgb(un((p >> 16) & 0xFF), un((p >> 8) & 0xFF), un(p & 0xFF));
}

std::uint8_t Image::alpha(int x, int y) const {
  if (!surface_ || x < 0 || y < 0 || x >= width() || y >= height())
    return 0;
  cairo_surface_flush(surface_.get());
  return *pixel_at(surface_.get(), x, y) >> 24;
}

void Image::set_pixel(int x, int y, Colour colour) {
  if (!surface_ || x < 0 || y < 0 || x >= width() || y >= height())
    return;
  // The stored pixel is fully opaque, so its channels need no premultiplying.
  cairo_surface_flush(surface_.get());
  *pixel_at(surface_.get(), x, y) =
      0xFF000000u | (red_of(colour) << 16) | (green_of(colour) << 8) | blue_of(colour);
  cairo_surface_mark_dirty(surface_.get());
}

Image Image::crop(const Rect& part) const {
  Image out(part.width(), part.height(), 0);
  if (!surface_)
    return out;
  cairo_t* cr = cairo_create(out.surface());
  // SOURCE replaces the black fill, alpha included; the default operator would let black show
  // through transparent pixels. Where `part` reaches beyond the picture the result is transparent.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, surface_.get(), -part.left, -part.top);
  cairo_paint(cr);
  cairo_destroy(cr);
  return out;
}

void Image::make_transparent(Colour colour) {
  if (!surface_)
    return;
  cairo_surface_flush(surface_.get());
  // The key has alpha 255, so a partly transparent pixel of the same colour does not match.
  std::uint32_t key =
      0xFF000000u | (red_of(colour) << 16) | (green_of(colour) << 8) | blue_of(colour);
  for (int y = 0; y < height(); ++y)
    for (int x = 0; x < width(); ++x)
      if (*pixel_at(surface_.get(), x, y) == key)
        *pixel_at(surface_.get(), x, y) = 0;
  cairo_surface_mark_dirty(surface_.get());
}

// A sole owner has nothing to separate. Otherwise crop makes a new surface, and the other copies
// keep the old one.
void Image::detach() {
  if (!surface_ || surface_.use_count() == 1)
    return;
  Image copy = crop(Rect{0, 0, width(), height()});
  surface_ = copy.surface_;
}

}  // namespace platform::ui
