// The small pictures of the batch tools' buttons and menu items, as the module's resources
// hold them: icons and bitmaps under their resource ids, drawn and registered with the UI kit
// on first use, and the kit's way of putting one on a dialog's button.
// Thread: the host's UI thread.
#pragma once

#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/paint/ui_types.h"

// The button pictures (resource ids).
inline constexpr int IDI_AUTO_FIND = 39147;
inline constexpr int IDI_WINDOW_ADD = 39152;
inline constexpr int IDI_LOCATE_FRAME = 39394;
inline constexpr int IDB_CANCEL = 39396;
inline constexpr int IDB_OK = 39397;
inline constexpr int IDB_PREVIEW = 39398;
inline constexpr int IDB_SAVE = 39399;
inline constexpr int IDB_PLOT = 39400;
inline constexpr int IDB_EXIT = 39401;
inline constexpr int IDB_OPTIONS = 39402;
inline constexpr int IDB_DELETE = 39403;
inline constexpr int IDB_BATCH_SET = 39404;
inline constexpr int IDB_NEW = 39406;
inline constexpr int IDB_DEFAULT = 39407;
inline constexpr int IDB_LOCATE = 39408;
// The frame row menu's item pictures.
inline constexpr int IDB_MENU_DELETE = 39338;
inline constexpr int IDB_MENU_EDIT = 39339;
inline constexpr int IDB_MENU_LOCATE = 39340;
inline constexpr int IDB_MENU_VIEW_DWF = 39342;
inline constexpr int IDB_MENU_VIEW_PLT = 39341;
inline constexpr int IDB_MENU_SPARE = 39343;
inline constexpr int IDB_MENU_VIEW_PDF = 39344;

// Registers every picture that is not registered yet.
void RegisterToolPictures();
// Gives the dialog's button the picture (an icon or a bitmap resource); nothing when the
// dialog has no such button.
void SetButtonPicture(platform::ui::Dialog& dialog, int buttonId, int pictureId);
// OK and Cancel of the set dialogs: their bitmaps, and blue text while the mouse is over
// them.
void SetOkCancelPictures(platform::ui::Dialog& dialog);
