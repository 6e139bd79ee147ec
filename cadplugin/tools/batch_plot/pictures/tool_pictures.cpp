/*
 * Draws small square pictures in code and registers them with the UI kit under fixed resource ids,
 * so dialogs load them by id. One table pairs each id with its kind, icon or bitmap, and its
 * colour, and both registration and look-up walk it. Putting a picture on a button runs the
 * registration first, so a caller needs no set-up step, and the OK and Cancel helper takes the
 * same path.
 */
#include "cadplugin/tools/batch_plot/pictures/tool_pictures.h"

#include "platform/ui/dialogs/controls_basic.h"
#include "platform/ui/dialogs/resources.h"

namespace ui = platform::ui;

namespace {

struct Picture {
  int id;
  bool icon;
  ui::Colour colour;  // of the drawn picture
};

// The kind decides which of the kit's two registries an id goes to and is later loaded from, so a
// wrong flag here would look in the wrong one.
constexpr Picture kPictures[] = {
    {IDI_AUTO_FIND, true, ui::rgb(0, 120, 215)},
    {IDI_WINDOW_ADD, true, ui::rgb(0, 150, 136)},
    {IDI_LOCATE_FRAME, true, ui::rgb(255, 143, 0)},
    {IDB_CANCEL, false, ui::rgb(198, 40, 40)},
    {IDB_OK, false, ui::rgb(46, 125, 50)},
    {IDB_PREVIEW, false, ui::rgb(123, 31, 162)},
    {IDB_SAVE, false, ui::rgb(25, 118, 210)},
    {IDB_PLOT, false, ui::rgb(56, 142, 60)},
    {IDB_EXIT, false, ui::rgb(97, 97, 97)},
    {IDB_OPTIONS, false, ui::rgb(96, 125, 139)},
    {IDB_DELETE, false, ui::rgb(211, 47, 47)},
    {IDB_BATCH_SET, false, ui::rgb(121, 85, 72)},
    {IDB_NEW, false, ui::rgb(2, 136, 209)},
    {IDB_DEFAULT, false, ui::rgb(251, 140, 0)},
    {IDB_LOCATE, false, ui::rgb(255, 143, 0)},
    {IDB_MENU_DELETE, false, ui::rgb(211, 47, 47)},
    {IDB_MENU_EDIT, false, ui::rgb(25, 118, 210)},
    {IDB_MENU_LOCATE, false, ui::rgb(255, 143, 0)},
    {IDB_MENU_VIEW_PLT, false, ui::rgb(0, 137, 123)},
    {IDB_MENU_VIEW_DWF, false, ui::rgb(94, 53, 177)},
    {IDB_MENU_SPARE, false, ui::rgb(117, 117, 117)},
    {IDB_MENU_VIEW_PDF, false, ui::rgb(229, 57, 53)},
};

constexpr int kPicturePx = 16;
constexpr ui::Colour kHotText = ui::rgb(0, 0, 255);

// A square of the colour with a darker rim and a light centre mark.
ui::Image DrawPicture(ui::Colour colour) {
  ui::Image picture(kPicturePx, kPicturePx, ui::rgb(255, 255, 255));
  // Each channel is halved in whole numbers: (0, 120, 215) gets the rim (0, 60, 107).
  const ui::Colour rim =
      ui::rgb(ui::red_of(colour) / 2, ui::green_of(colour) / 2, ui::blue_of(colour) / 2);
  // The loops run from 1 to 14, so the outermost pixels keep the white fill as a margin. The rim
  // lies on 1 and 14, and the mark is the 4 by 4 block from 6 to 9.
  for (int y = 1; y < kPicturePx - 1; ++y)
    for (int x = 1; x < kPicturePx - 1; ++x) {
      const bool edge = y == 1 || x == 1 || y == kPicturePx - 2 || x == kPicturePx - 2;
      const bool centre = x >= 6 && x <= 9 && y >= 6 && y <= 9;
      picture.set_pixel(x, y, edge ? rim : centre ? ui::rgb(255, 255, 255) : colour);
    }
  return picture;
}

const Picture* FindPicture(int id) {
  for (const Picture& p : kPictures)
    if (p.id == id)
      return &p;
  return nullptr;
}

}  // namespace

void RegisterToolPictures() {
  for (const Picture& p : kPictures) {
    // Only an id that loads empty is drawn, so repeated calls register nothing twice and a picture
    // already present under the id stays.
    if (p.icon && ui::load_icon(p.id).empty())
      ui::register_icon(p.id, DrawPicture(p.colour));
    else if (!p.icon && ui::load_bitmap(p.id).empty())
      ui::register_bitmap(p.id, DrawPicture(p.colour));
  }
}

void SetButtonPicture(ui::Dialog& dialog, int buttonId, int pictureId) {
  RegisterToolPictures();
  const Picture* picture = FindPicture(pictureId);
  auto* button = dialog.item_as<ui::Button>(buttonId);
  // An id outside the table leaves the button as it was, just as a missing button does.
  if (picture == nullptr || button == nullptr)
    return;
  button->set_image(picture->icon ? ui::load_icon(pictureId) : ui::load_bitmap(pictureId));
}

void SetOkCancelPictures(ui::Dialog& dialog) {
  for (auto [button, picture] :
       {std::pair{ui::IDOK, IDB_OK}, std::pair{ui::IDCANCEL, IDB_CANCEL}}) {
    SetButtonPicture(dialog, button, picture);
    if (auto* kit = dialog.item_as<ui::Button>(button))
      kit->set_hot_text_colour(kHotText);
  }
}
