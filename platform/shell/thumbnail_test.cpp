/*
 * Checks the thumbnails on real files written to a temporary folder. MakePng and MakeJpeg produce
 * sources of a chosen size, thumbnail_png shrinks them, and PngSize decodes the result to compare
 * its dimensions. The other test covers refusals: an unsupported type, broken data, a missing file
 * and FIFOs, the last in a bounded child so that a blocked open cannot stall the run.
 */
#include "platform/shell/thumbnail.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>

#include "platform/fs/test_folder.h"
#include "testkit/bounded_child.h"

namespace {

namespace shell = platform::shell;

void MakePng(const std::string& path, int width, int height) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_write_to_png(surface, path.c_str());
  cairo_surface_destroy(surface);
}

void MakeJpeg(const std::string& path, int width, int height) {
  FILE* file = std::fopen(path.c_str(), "wb");
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  // Must precede jpeg_set_defaults, which chooses the file's color space and sampling from it.
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_start_compress(&info, TRUE);
  // One grey row serves for every line, since only the dimensions matter to the tests.
  std::vector<unsigned char> row(static_cast<size_t>(width) * 3, 0x40);
  // jpeg_write_scanlines advances next_scanline, which ends the loop.
  while (info.next_scanline < info.image_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::fclose(file);
}

// The size of PNG bytes, read back through cairo.
std::pair<int, int> PngSize(const std::string& png, const platform::fs::TestFolder& folder) {
  std::string path = (folder / "read.png").native();
  // The temporary stream closes at the end of this statement, so the bytes are in the file before
  // cairo opens it.
  std::ofstream(path, std::ios::binary) << png;
  cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
  std::pair<int, int> size{cairo_image_surface_get_width(surface),
                           cairo_image_surface_get_height(surface)};
  cairo_surface_destroy(surface);
  return size;
}

TEST(ThumbnailTest, PicturesFitTheBoxKeepingTheirShape) {
  platform::fs::TestFolder folder;
  struct Case {
    const char* name;
    bool jpeg;
    int width, height;
    std::pair<int, int> expected;
  };
  // Upper-case extensions are there because the type is matched without regard to case. For
  // tall.PNG the height decides: 90 / 360 = 0.25, and the width 22.5 rounds up to 23.
  const Case cases[] = {
      {"wide.png", false, 320, 90, {160, 45}},  {"tall.PNG", false, 90, 360, {23, 90}},
      {"small.png", false, 40, 20, {40, 20}},  // never enlarged
      {"photo.jpg", true, 640, 360, {160, 90}}, {"photo.JPEG", true, 100, 300, {30, 90}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = (folder / c.name).native();
    if (c.jpeg)
      MakeJpeg(path, c.width, c.height);
    else
      MakePng(path, c.width, c.height);
    auto png = shell::thumbnail_png(path, 160, 90);
    ASSERT_TRUE(png.ok()) << png.error().message;
    // A PNG signature has these letters after one leading non-text byte.
    EXPECT_EQ(png.value().substr(1, 3), "PNG");
    EXPECT_EQ(PngSize(png.value(), folder), c.expected);
  }
}

TEST(ThumbnailTest, OtherTypesAndBrokenPicturesHaveNone) {
  platform::fs::TestFolder folder;
  std::string drawing = (folder / "a.dwg").native();
  std::ofstream(drawing) << "AC1018";
  auto none = shell::thumbnail_png(drawing, 160, 90);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().code, shell::kErrorNoThumbnail);
  // The two names take different failure paths to the same code: cairo returns a surface in an
  // error state, while libjpeg jumps out of the decoder.
  for (const char* name : {"broken.png", "broken.jpg"}) {
    std::string path = (folder / name).native();
    std::ofstream(path) << "not a picture";
    auto broken = shell::thumbnail_png(path, 160, 90);
    ASSERT_FALSE(broken.ok()) << name;
    EXPECT_EQ(broken.error().code, shell::kErrorUnreadable);
  }
  EXPECT_FALSE(shell::thumbnail_png((folder / "missing.png").native(), 160, 90).ok());
  // A FIFO named like a picture is no picture, and is never waited on.
  for (const char* name : {"pipe.png", "pipe.jpg"})
    ASSERT_EQ(::mkfifo((folder / name).c_str(), 0644), 0);
  // The body reports by its return value, 0 when both FIFOs were refused as unreadable.
  EXPECT_EQ(testkit::RunInBoundedChild([&] {
              for (const char* name : {"pipe.png", "pipe.jpg"}) {
                auto piped = shell::thumbnail_png((folder / name).native(), 160, 90);
                // ok() is tested first because only a failed result has an error to look at.
                if (piped.ok() || piped.error().code != shell::kErrorUnreadable)
                  return 1;
              }
              return 0;
            }),
            0)
      << "1: a FIFO gave a thumbnail, -1: it hung";
}

}  // namespace
