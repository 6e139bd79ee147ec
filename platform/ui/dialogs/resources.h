// The program's resources by id: string tables, dialog templates, bitmaps and icons.
// The system code fills the registry at start-up with its own ids and texts (as the
// resource compiler would have). Thread: any; registered before use.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/paint/image.h"
#include "platform/ui/paint/ui_types.h"

namespace platform::ui {

// A rectangle in dialog units: x, y, width, height as a template writes them.
struct DluRect {
  int x = 0;
  int y = 0;
  int cx = 0;
  int cy = 0;
};

struct ControlTemplate {
  std::string class_name;  // "Button", "Edit", "Static", "ComboBox", "SysListView32", ...
  std::string text;
  int id = 0;
  Uint style = win::WS_CHILD | win::WS_VISIBLE;
  DluRect rect;
};

struct DialogTemplate {
  std::string caption;
  Uint style = win::WS_POPUP | win::WS_CAPTION | DS_MODALFRAME;
  std::string font_face = "Microsoft Sans Serif";
  int font_points = 9;
  DluRect rect;
  std::vector<ControlTemplate> controls;
};

// The framework's own texts, in every program's string table from the start (a program
// may register its own under the same id).
inline constexpr int AFX_IDS_OPENFILE = 61440;
inline constexpr int AFX_IDS_SAVEFILE = 61441;
inline constexpr int AFX_IDS_ALLFILTER = 61442;
inline constexpr int AFX_IDS_SAVEFILECOPY = 61444;
inline constexpr int AFX_IDP_FAILED_TO_SAVE_DOC = 61698;
inline constexpr int AFX_IDP_ASK_TO_SAVE = 61699;  // names the document at "%1"
inline constexpr int AFX_IDP_FAILED_TO_CREATE_DOC = 61700;

void register_string(int id, std::string text);
// LoadString: "" when the table has no such id.
std::string load_string(int id);
bool has_string(int id);

void register_dialog(int id, DialogTemplate dialog);
std::optional<DialogTemplate> find_dialog(int id);

void register_bitmap(int id, Image bitmap);
// LoadBitmap; an empty image when there is none.
Image load_bitmap(int id);
void register_icon(int id, Image icon);
Image load_icon(int id);

}  // namespace platform::ui
