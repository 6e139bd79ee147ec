// CEasyInputGridCtrl: the kit's grid made for typing a column or a row of a list in one go,
// as in a spreadsheet. When an edit ends with Enter, Tab or an arrow key, the grid moves to
// the neighbouring cell and at once edits it with its whole text selected; Left, Right,
// Home and End move the caret until it stands at the text's edge, and only then leave the
// cell. The end-of-edit notice is posted to the grid itself, so its owner never gets it, and
// the move and the next edit come once the kit has finished ending the last one.
// Thread: its dialog's UI thread (the posted notice is taken by that thread's loop).
#pragma once

#include "platform/ui/dialogs/grid.h"

class CEasyInputGridCtrl : public platform::ui::Grid {
 public:
  // Extra height of every row and of the header over the kit's own.
  static constexpr int kExtraRowPx = 5;
  static constexpr int kRowHeaderPx = 30;

  // The kit's create: a child window with this style, rectangle and control id.
  platform::Result<void> Create(platform::ui::Uint style, const platform::ui::Rect& rect,
                                platform::ui::Hwnd parent, int id);

  int row_height() const override { return Grid::row_height() + kExtraRowPx; }
  int header_height() const override { return Grid::header_height() + kExtraRowPx; }

 protected:
  bool is_edit_end_key(int vk) const override;
  platform::ui::GridEditKey handle_edit_key(int vk) override;
  std::pair<int, int> edit_start_selection(platform::ui::Uint reason, int length) const override;
  void notify_edit_ended(const platform::ui::GridEditEnd& end) override;
  // The grid moves on when its posted notice arrives, not at once.
  void continue_after_edit(const platform::ui::GridEditEnd&) override {}
  platform::ui::LResult window_proc(platform::ui::Uint message, platform::ui::WParam wparam,
                                    platform::ui::LParam lparam) override;

 private:
  int OnCreate();
  void OnEndInplaceEdit(const platform::ui::GridEditEnd& end);
  void MoveDownAndEdit(const platform::ui::GridEditEnd& end);
  void StartEditIfIdle();
};

// The light grey and blue look of the batch tools' grids.
platform::ui::GridColours EasyInputGridColours();
