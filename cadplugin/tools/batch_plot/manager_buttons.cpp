#include "cadplugin/tools/batch_plot/manager_buttons.h"

#include "cadplugin/tools/batch_plot/dlg_vantor_mult_plot.h"
#include "platform/ui/dialogs/controls_basic.h"
#include "platform/ui/dialogs/resources.h"

namespace ui = platform::ui;

namespace {

struct ButtonPicture {
  int button;
  int image;
  bool icon;
  ui::Colour colour;  // of the drawn picture
};

// Buttons of one kind of work share a picture, as the resources do.
constexpr ButtonPicture kButtonPictures[] = {
    {IDC_AUTO_FIND, 39147, true, ui::rgb(0, 120, 215)},
    {IDC_SPLIT_FIND, 39152, true, ui::rgb(0, 150, 136)},
    {IDC_WINDOW_ADD, 39152, true, ui::rgb(0, 150, 136)},
    {IDC_BATCH_SET, 39404, false, ui::rgb(121, 85, 72)},
    {IDC_DELETE_FRAMES, 39403, false, ui::rgb(211, 47, 47)},
    {IDC_LOCATE, 39408, false, ui::rgb(255, 143, 0)},
    {IDC_OPTIONS, 39402, false, ui::rgb(96, 125, 139)},
    {IDC_DRIVER, 39400, false, ui::rgb(56, 142, 60)},
    {IDC_PREVIEW, 39398, false, ui::rgb(123, 31, 162)},
    {IDC_PLOT, 39400, false, ui::rgb(56, 142, 60)},
    {ui::IDOK, 39399, false, ui::rgb(25, 118, 210)},
    {ui::IDCANCEL, 39401, false, ui::rgb(97, 97, 97)},
};

constexpr int kPicturePx = 16;

// A square of the colour with a darker rim and a light centre mark.
ui::Image DrawPicture(ui::Colour colour) {
  ui::Image picture(kPicturePx, kPicturePx, ui::rgb(255, 255, 255));
  const ui::Colour rim =
      ui::rgb(ui::red_of(colour) / 2, ui::green_of(colour) / 2, ui::blue_of(colour) / 2);
  for (int y = 1; y < kPicturePx - 1; ++y)
    for (int x = 1; x < kPicturePx - 1; ++x) {
      const bool edge = y == 1 || x == 1 || y == kPicturePx - 2 || x == kPicturePx - 2;
      const bool centre = x >= 6 && x <= 9 && y >= 6 && y <= 9;
      picture.set_pixel(x, y, edge ? rim : centre ? ui::rgb(255, 255, 255) : colour);
    }
  return picture;
}

}  // namespace

void RegisterManagerButtonImages() {
  for (const ButtonPicture& p : kButtonPictures) {
    if (p.icon && ui::load_icon(p.image).empty())
      ui::register_icon(p.image, DrawPicture(p.colour));
    else if (!p.icon && ui::load_bitmap(p.image).empty())
      ui::register_bitmap(p.image, DrawPicture(p.colour));
  }
}

void SetUpManagerButtons(ui::Dialog& dialog) {
  RegisterManagerButtonImages();
  for (const ButtonPicture& p : kButtonPictures) {
    auto* button = dialog.item_as<ui::Button>(p.button);
    if (button == nullptr)
      continue;
    button->set_image(p.icon ? ui::load_icon(p.image) : ui::load_bitmap(p.image));
    button->set_flat(true);
    button->set_hand_cursor(true);
  }
}
