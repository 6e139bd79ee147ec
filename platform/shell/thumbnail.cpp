/*
 * Turns a PNG or JPEG file into a smaller PNG held in memory. thumbnail_png picks a loader by the
 * file's extension; the loader opens the file through OpenPicture and yields a cairo surface that
 * owns its pixels. That surface is painted, scaled, onto a second one, whose PNG bytes AppendBytes
 * gathers into a string. A loader reports failure as null or as a surface in an error state, and
 * Ok tests for both. Nothing is kept between calls.
 */
#include "platform/shell/thumbnail.h"

#include <cairo.h>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/fs/regular_file.h"

namespace platform::shell {

namespace {

// The largest picture side taken (a larger one is refused as unreadable rather than
// making a huge surface).
constexpr int kMaxSourcePixels = 16384;

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using PictureFile = std::unique_ptr<FILE, FileCloser>;

// The picture file for reading; null when it is missing or no regular file (a FIFO named
// like a picture would hold the reader for good).
PictureFile OpenPicture(const std::string& path) {
  const int fd = fs::open_regular_file(path, O_RDONLY);
  if (fd < 0)
    return nullptr;
  PictureFile file(::fdopen(fd, "rb"));
  // fdopen takes over the descriptor only when it succeeds, so on failure it still has to be
  // closed here.
  if (!file)
    ::close(fd);
  return file;
}

// Cairo asks for an exact number of bytes, so a short read counts as an error, and so does the end
// of the file.
cairo_status_t ReadPng(void* closure, unsigned char* data, unsigned int length) {
  return std::fread(data, 1, length, static_cast<FILE*>(closure)) == length
             ? CAIRO_STATUS_SUCCESS
             : CAIRO_STATUS_READ_ERROR;
}

Surface LoadPng(const std::string& path) {
  PictureFile file = OpenPicture(path);
  if (!file)
    return nullptr;
  // Cairo reads the whole stream inside this call, so the file may close on return. Bad data gives
  // a non-null surface in an error state, which the caller must check with Ok.
  return Surface(cairo_image_surface_create_from_png_stream(ReadPng, file.get()));
}

bool Ok(cairo_surface_t* surface) {
  return surface && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
}

std::string LowerExtension(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

// The manager has to stay the first member: libjpeg hands back only a pointer to it, and
// OnJpegError casts that to the whole struct to reach the jump buffer.
struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// libjpeg requires that error_exit does not return, and its default one ends the process. The jump
// makes a bad picture an ordinary failure of LoadJpeg.
void OnJpegError(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

Surface LoadJpeg(const std::string& path) {
  PictureFile file = OpenPicture(path);
  if (!file)
    return nullptr;
  jpeg_decompress_struct info{};
  JpegError error{};
  info.err = jpeg_std_error(&error.manager);
  // Set after jpeg_std_error, which fills in every handler and would overwrite this one.
  error.manager.error_exit = OnJpegError;
  // Declared before the jump point, so that a decoding error (which jumps back here)
  // skips no destructor and finds the surface to free.
  std::vector<unsigned char> row;
  // Volatile because it is assigned after setjmp and read after the jump; a plain local would have
  // an indeterminate value there.
  cairo_surface_t* volatile raw = nullptr;
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    if (raw)
      cairo_surface_destroy(raw);
    return nullptr;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file.get());
  jpeg_read_header(&info, TRUE);
  // jpeg_read_header sets a default here and jpeg_start_decompress acts on the value, so it must
  // be set between the two. The copy loop relies on three bytes per pixel.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  // The output size is known once decompression has started. Checking it here bounds the surface
  // and keeps the casts to int in range.
  if (info.output_width == 0 || info.output_height == 0 || info.output_width > kMaxSourcePixels ||
      info.output_height > kMaxSourcePixels) {
    jpeg_destroy_decompress(&info);
    return nullptr;
  }
  int width = static_cast<int>(info.output_width);
  raw = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, static_cast<int>(info.output_height));
  if (!Ok(raw)) {
    jpeg_destroy_decompress(&info);
    cairo_surface_destroy(raw);
    return nullptr;
  }
  cairo_surface_t* surface = raw;
  row.resize(static_cast<size_t>(width) * 3);
  unsigned char* pixels = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[1] = {row.data()};
    // Read before the call below, which advances output_scanline.
    unsigned line = info.output_scanline;
    jpeg_read_scanlines(&info, rows, 1);
    // Rows are stride bytes apart, which may be more than width * 4. Each pixel is one
    // native-endian 32-bit value with red in bits 16 to 23: the bytes 12 34 56 (hex) become
    // 0x00123456.
    auto* out = reinterpret_cast<uint32_t*>(pixels + static_cast<size_t>(line) *
                                                         static_cast<size_t>(stride));
    for (int x = 0; x < width; ++x)
      out[x] = (uint32_t{row[x * 3]} << 16) | (uint32_t{row[x * 3 + 1]} << 8) | row[x * 3 + 2];
  }
  // This can still raise an error, so the surface stays in raw for the jump point to free until
  // the Surface takes it at the return.
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  // Cairo must be told that its pixels were written directly, or it may use stale cached content.
  cairo_surface_mark_dirty(surface);
  return Surface(surface);
}

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

Result<std::string> thumbnail_png(const std::string& path, int width, int height) {
  if (width <= 0 || height <= 0)
    return Error{kErrorBadSize, "thumbnail size"};
  std::string extension = LowerExtension(path);
  Surface source;
  if (extension == ".png") {
    source = LoadPng(path);
  } else if (extension == ".jpg" || extension == ".jpeg" || extension == ".jpe") {
    source = LoadJpeg(path);
  } else {
    return Error{kErrorNoThumbnail, "no thumbnail for this type: " + path};
  }
  if (!Ok(source.get()))
    return Error{kErrorUnreadable, "unreadable picture: " + path};
  int sourceWidth = cairo_image_surface_get_width(source.get());
  int sourceHeight = cairo_image_surface_get_height(source.get());
  if (sourceWidth <= 0 || sourceHeight <= 0 || sourceWidth > kMaxSourcePixels ||
      sourceHeight > kMaxSourcePixels)
    return Error{kErrorUnreadable, "unreadable picture: " + path};
  // The tighter side decides, and 1.0 prevents enlarging: 320 by 90 in a box of 160 by 90 gives
  // min(1, 0.5, 1) = 0.5.
  double scale = std::min(
      {1.0, static_cast<double>(width) / sourceWidth, static_cast<double>(height) / sourceHeight});
  // Rounds to the nearest pixel, but keeps at least one: 1000 by 2 at scale 0.1 would otherwise
  // have height 0.
  int outWidth = std::max(1, static_cast<int>(sourceWidth * scale + 0.5));
  int outHeight = std::max(1, static_cast<int>(sourceHeight * scale + 0.5));
  Surface target(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, outWidth, outHeight));
  if (!Ok(target.get()))
    return Error{kErrorUnreadable, "no surface"};
  cairo_t* cr = cairo_create(target.get());
  // Taken from the rounded sizes, not from scale, so that the source covers the target exactly and
  // leaves no partly transparent edge.
  cairo_scale(cr, static_cast<double>(outWidth) / sourceWidth,
              static_cast<double>(outHeight) / sourceHeight);
  cairo_set_source_surface(cr, source.get(), 0, 0);
  // The filter belongs to the pattern that the line above created, so it must be set after it.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_destroy(cr);
  std::string png;
  if (cairo_surface_write_to_png_stream(target.get(), AppendBytes, &png) != CAIRO_STATUS_SUCCESS)
    return Error{kErrorUnreadable, "PNG encoding failed"};
  return png;
}

}  // namespace platform::shell
