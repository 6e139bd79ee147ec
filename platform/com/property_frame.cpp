// The property frame of the Properties verb: a modal dialog with the pages' windows and
// the frame's three buttons.
#include <memory>
#include <vector>

#include "platform/com/hosting.h"
#include "platform/com/runtime.h"
#include "platform/ui/dialogs/dialog.h"

namespace platform::com {
namespace {

inline constexpr int kApplyButtonId = 0x3021;
// Space around the page and below it for the buttons, in pixels.
inline constexpr int kFrameMarginPx = 6;
inline constexpr int kButtonRowPx = 32;

// Collects what goes wrong in its pages instead of stopping, since the dialog hooks have no way to
// return an error; show_property_frame asks for it when the dialog has ended.
class PropertyFrame : public ui::Dialog {
 public:
  PropertyFrame(ui::DialogTemplate dialog, Hwnd owner, std::vector<ComPtr<PropertyPage>> pages)
      : ui::Dialog(std::move(dialog), owner), pages_(std::move(pages)) {}

  Result<void> failure() const { return failure_; }

 protected:
  bool on_init_dialog() override {
    if (!pages_.empty()) {
      const win::Rect size = pages_.front()->page_rect();
      const win::Rect at{kFrameMarginPx, kFrameMarginPx, kFrameMarginPx + size.width(),
                         kFrameMarginPx + size.height()};
      // Activation waits until here because the page needs the frame's window as its parent.
      keep(pages_.front()->activate(hwnd(), at));
    }
    return ui::Dialog::on_init_dialog();
  }
  void on_ok() override {
    // A page that fails to apply keeps the dialog open, so the user can correct the value or
    // cancel.
    if (apply_all())
      finish(win::IDOK);
  }
  void on_cancel() override { finish(win::IDCANCEL); }
  bool on_command(int id, int notice) override {
    if (id != kApplyButtonId)
      return ui::Dialog::on_command(id, notice);
    apply_all();
    return true;
  }

 private:
  // Stops at the first page that fails. Pages before it have already written their values into the
  // objects, and nothing takes those back.
  bool apply_all() {
    for (const ComPtr<PropertyPage>& page : pages_) {
      Result<void> applied = page->apply();
      if (!applied.ok()) {
        keep(applied);
        return false;
      }
    }
    return true;
  }
  // Deactivates the pages while the frame's window still exists, and only then ends the dialog. A
  // failing page is noted but does not keep the frame open.
  void finish(int result) {
    for (const ComPtr<PropertyPage>& page : pages_)
      keep(page->deactivate());
    end_dialog(result);
  }
  void keep(const Result<void>& result) {
    // The first failure wins, and a later success does not clear it.
    if (!result.ok() && failure_.ok())
      failure_ = result.error();
  }

  std::vector<ComPtr<PropertyPage>> pages_;
  Result<void> failure_ = Success{};
};

}  // namespace

Result<void> show_property_frame(Hwnd owner, const std::string& caption,
                                 std::span<const ComPtr<Dispatch>> objects,
                                 std::span<const Guid> pages) {
  std::vector<ComPtr<PropertyPage>> made;
  win::Rect largest;
  for (const Guid& clsid : pages) {
    ATELION_ASSIGN_OR_RETURN(ComPtr<PropertyPage> page, create_instance_as<PropertyPage>(clsid));
    // The objects go in before anything else is asked of the page, as activation fills the page
    // from them.
    ATELION_RETURN_IF_ERROR(page->set_objects(objects));
    const win::Rect size = page->page_rect();
    largest.right = std::max(largest.right, size.width());
    largest.bottom = std::max(largest.bottom, size.height());
    made.push_back(std::move(page));
  }
  ui::DialogTemplate frame;
  frame.caption = caption;
  const ui::BaseUnits units = ui::dialog_base_units(ui::dialog_font(frame));
  const int width_px = largest.right + 2 * kFrameMarginPx;
  const int height_px = largest.bottom + kFrameMarginPx + kButtonRowPx;
  // Dialog units are a quarter of the base unit across and an eighth down. A page 400 pixels wide
  // with units.x of 8 gives 412 pixels with both margins, so 412 * 4 / 8 = 206 units.
  frame.rect = {0, 0, width_px * 4 / units.x, height_px * 8 / units.y};
  const int button_y = (largest.bottom + 2 * kFrameMarginPx) * 8 / units.y;
  // With a frame 206 units wide this is 202, so the three buttons start at 52, 102 and 152; each
  // is 46 wide, which leaves 4 units between them.
  const int right = frame.rect.cx - 4;
  const win::Uint kButton = win::WS_CHILD | win::WS_VISIBLE;
  frame.controls = {
      {"Button",
       "确定",
       win::IDOK,
       kButton | 0x1 /* BS_DEFPUSHBUTTON */,
       {right - 150, button_y, 46, 14}},
      {"Button", "取消", win::IDCANCEL, kButton, {right - 100, button_y, 46, 14}},
      {"Button", "应用(&A)", kApplyButtonId, kButton, {right - 50, button_y, 46, 14}},
  };
  PropertyFrame dialog(std::move(frame), owner, std::move(made));
  if (dialog.do_modal() == -1)
    return com_error(kEFail, "the property frame could not be made");
  // Cancel also ends in success, unless a page failed while the frame was open.
  return dialog.failure();
}

}  // namespace platform::com
