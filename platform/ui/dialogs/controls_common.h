// The common controls a dialog built in code may hold besides the kit's others: up-down
// ("msctls_updown32"), hot key ("msctls_hotkey32"), tree view ("SysTreeView32"), animation
// ("SysAnimate32"), rich edit ("RICHEDIT"), IP address ("SysIPAddress32") and the extended
// combo box ("ComboBoxEx32"). Each keeps and shows what its caller gives it; a person's
// keys and clicks reach only the ones that derive from the kit's edit and combo box.
// Thread: the UI thread of its dialog.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/dialogs/controls_basic.h"
#include "platform/ui/dialogs/controls_list.h"

namespace platform::ui {

// UDM_SETRANGE32 / UDM_SETPOS32: the position stays in the range.
class UpDown : public Control {
 public:
  void set_range(int min, int max);
  int set_pos(int pos);  // answers the previous position
  int pos() const { return pos_; }
  void on_paint(Canvas& canvas) override;

 private:
  int min_ = 0;
  int max_ = 100;
  int pos_ = 0;
};

// HKM_SETHOTKEY: a virtual key and its HOTKEYF_ modifiers; "None" while there is none.
class HotKey : public Control {
 public:
  void set_hot_key(int virtual_key, int modifiers);
  int virtual_key() const { return key_; }
  int modifiers() const { return modifiers_; }
  void on_paint(Canvas& canvas) override;

 private:
  int key_ = 0;
  int modifiers_ = 0;
};

// TVM_INSERTITEM: items by text under a parent item (kTreeRoot for the top level), each
// answered by its index; shown in insertion order, indented by depth.
class TreeView : public Control {
 public:
  static constexpr int kTreeRoot = -1;
  int insert_item(std::string text, int parent = kTreeRoot);
  int count() const { return static_cast<int>(items_.size()); }
  std::string item_text(int index) const;
  void on_paint(Canvas& canvas) override;

 private:
  struct Item {
    std::string text;
    int depth = 0;
  };
  std::vector<Item> items_;
};

// An animation with no clip open: it shows the dialog's background.
class Animate : public Control {
 public:
  void on_paint(Canvas&) override {}
};

// Rich text is shown and edited as plain text.
class RichEdit : public Edit {};

// Items with images are shown and chosen by their texts.
class ComboBoxEx : public ComboBox {};

// IPM_SETADDRESS / IPM_GETADDRESS: four fields, the first in the high byte.
class IPAddress : public Control {
 public:
  void set_address(std::uint32_t address);
  std::uint32_t address() const { return address_; }
  // "a.b.c.d".
  std::string address_text() const;
  void on_paint(Canvas& canvas) override;

 private:
  std::uint32_t address_ = 0;
};

}  // namespace platform::ui
