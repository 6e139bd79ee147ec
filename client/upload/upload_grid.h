// The upload grid of the sync dialog: one row per queued file with its icon and name,
// size, upload operation (a drop-down list), status, a progress cell and the drawing's
// reference information. Each row owns its UploadItem and is the view its transport
// updates while the file goes up.
// Thread: the sync dialog's UI thread.
#pragma once

#include <memory>
#include <string>

#include "client/upload/sync_transport.h"
#include "client/upload/upload_item.h"
#include "platform/ui/dialogs/grid.h"

// The grid's columns.
enum EUploadColumn : int {
  kColumnName = 0,
  kColumnSize = 1,
  kColumnOperation = 2,
  kColumnStatus = 3,
  kColumnProgress = 4,
  kColumnXref = 5,
};
inline constexpr int kUploadColumnCount = 6;
// Rows are this much taller than the kit's.
inline constexpr int kUploadRowExtraPx = 8;
// A progress cell draws its bar only when more than this is left beside the text.
inline constexpr int kProgressBarMinPx = 10;
inline constexpr int kProgressRange = 100;

// Row colours (RGB).
inline constexpr platform::ui::Colour kTextRed = platform::ui::rgb(255, 0, 0);
inline constexpr platform::ui::Colour kTextBlue = platform::ui::rgb(0, 0, 255);
inline constexpr platform::ui::Colour kTextGreen = platform::ui::rgb(0, 128, 0);
inline constexpr platform::ui::Colour kTextBlack = platform::ui::rgb(0, 0, 0);

// The status of a file that waits, and of one that could not be measured.
inline constexpr const char* kStatusWaiting = "待同步";
inline constexpr const char* kStatusUnreadable = "文件被占用或损坏";

// The progress cell: "%d%%" and, where there is room, a bar in the visual manager's
// progress style.
class CProgressItem : public platform::ui::GridItem {
 public:
  CProgressItem(int value, int range);
  int Range() const { return m_nRange; }
  void on_draw_value(platform::ui::Canvas& canvas, const platform::win::Rect& r) override;

 private:
  int m_nRange;
};

class CUpLoadGridRow : public platform::ui::GridRow, public CUploadRowView {
 public:
  explicit CUpLoadGridRow(int columns) : GridRow(columns) {}

  UploadItem* Item() const { return m_pItem.get(); }
  CProgressItem* ProgressItem() const { return m_pProgressItem; }
  platform::ui::GridItem* OperationItem() const { return m_pOperationItem; }
  // Frees the item (the grid's RemoveAllItems and WM_DESTROY).
  void FreeItem() { m_pItem.reset(); }

  // The status cell's text in a colour (kDefaultColour: the grid's).
  void SetStatus(const std::string& text, platform::ui::Colour colour);

  // CUploadRowView.
  void SetProgress(int percent) override;
  void SetStatusText(const std::string& text) override { SetStatus(text, kTextBlack); }

 private:
  friend class CUpLoadTreeCtrl;
  std::unique_ptr<UploadItem> m_pItem;
  CProgressItem* m_pProgressItem = nullptr;            // owned by the row's cells
  platform::ui::GridItem* m_pOperationItem = nullptr;  // owned by the row's cells
};

class CUpLoadTreeCtrl : public platform::ui::Grid {
 public:
  // The six columns with their headers (string table) and widths, and the icons of
  // bitmap 176.
  void SetUpColumns();

  std::unique_ptr<platform::ui::GridRow> create_row(int columns) override;
  int row_height() const override { return Grid::row_height() + kUploadRowExtraPx; }

  // Builds the row of an item (ownership passes to the row) and adds it.
  CUpLoadGridRow* AddUploadRow(std::unique_ptr<UploadItem> item);
  // Frees every row's item, then removes all rows.
  void RemoveAllItems();

 protected:
  platform::win::LResult window_proc(platform::win::Uint message, platform::win::WParam wparam,
                                     platform::win::LParam lparam) override;
};
