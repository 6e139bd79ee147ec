/*
 * Paints a frame window into an image and lays the browser's screenshot over the view's area. The
 * two render functions pick the view and its browser and hand them to RenderWithPage, which goes
 * through DecodePng to turn the screenshot into an image; saving renders the main window first.
 * Rendering fails only when the frame's window is gone: without a view, a browser or a usable
 * screenshot, the kit's own painting is returned.
 */
#include "client/mainframe/window_picture.h"

#include <fstream>

#include "client/mainframe/file_view.h"
#include "client/mainframe/frames/file_frame.h"
#include "client/mainframe/main_frame.h"
#include "platform/fs/folders.h"
#include "platform/ui/paint/canvas.h"
#include "platform/ui/windows/render.h"

namespace ui = platform::ui;

namespace {

// A PNG held in memory as an image (the image layer reads PNG files).
platform::Result<ui::Image> DecodePng(const std::string& png) {
  const auto file = platform::fs::temp_folder() / "Atelion" / "MainWindowPage.png";
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  {
    // The inner scope closes the stream, so the bytes are written out before load_png reads the
    // file.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(png.data(), static_cast<std::streamsize>(png.size()));
  }
  auto image = ui::Image::load_png(file);
  std::filesystem::remove(file, ec);
  return image;
}

// The frame as the kit paints it, with the browser's page laid into the view's place.
platform::Result<ui::Image> RenderWithPage(const ui::Window& frame, const ui::Window* view,
                                           const std::shared_ptr<platform::web::Browser>& browser) {
  if (!platform::win::is_window(frame.hwnd()))
    return platform::Error{ui::kErrorImageIo, "the window is gone"};
  ui::Image picture = ui::render_window(frame.hwnd());
  if (!view || !browser)
    return picture;
  auto shot = browser->screenshot();
  if (!shot.ok())
    return picture;
  auto page = DecodePng(shot.value());
  if (!page.ok())
    return picture;
  ui::Rect area = view->rect();
  // The picture starts at the frame's top edge, so the view's area moves down by client_top: with
  // 30, a view from 0 to 500 is drawn from 30 to 530.
  area.top += frame.client_top();
  area.bottom += frame.client_top();
  {
    ui::Canvas canvas(picture);
    canvas.draw_image(page.value(), area);
  }
  return picture;
}

}  // namespace

platform::Result<ui::Image> RenderMainWindow(CMainFrame& frame) {
  CAtelionView* view = frame.GetActiveView();
  return RenderWithPage(frame, view, view ? view->GetBrowser() : nullptr);
}

platform::Result<ui::Image> RenderFileFrame(CFileFrame& frame) {
  // Null for no view and for a view of another kind; the frame is then returned without a page.
  auto* view = dynamic_cast<CFileView*>(frame.GetActiveView());
  return RenderWithPage(frame, frame.GetActiveView(), view ? view->GetBrowser() : nullptr);
}

platform::Result<void> SaveMainWindowPng(CMainFrame& frame, const std::filesystem::path& path) {
  auto picture = RenderMainWindow(frame);
  if (!picture.ok())
    return picture.error();
  return picture.value().save_png(path);
}
