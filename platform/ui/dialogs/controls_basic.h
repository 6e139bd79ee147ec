// Static texts and pictures, edits, buttons (push, check, radio, group box).
#pragma once

#include <optional>

#include "platform/ui/dialogs/control.h"

namespace platform::ui {

inline constexpr int STN_CLICKED = 0;

class Static : public Control {
 public:
  void set_bitmap(Image bitmap);
  const Image& bitmap() const { return bitmap_; }
  // The kit static's own text colour; by default the visual manager's.
  void set_text_colour(Colour colour) { text_colour_ = colour; }
  void on_paint(Canvas& canvas) override;

 protected:
  LResult window_proc(Uint message, WParam wparam, LParam lparam) override;

 private:
  Image bitmap_;
  std::optional<Colour> text_colour_;
};

// Single- or multi-line edit (ES_MULTILINE, ES_READONLY, ES_PASSWORD, ES_NUMBER).
// WM_CHAR types at the caret over the selection; arrows, Home, End, Backspace and
// Delete edit as usual, with Shift extending the selection. Every change sends EN_CHANGE.
class Edit : public Control {
 public:
  bool read_only() const { return style() & ES_READONLY; }
  void set_read_only(bool read_only);
  // Selection in characters; start == end is the caret.
  void set_sel(int start, int end);
  int sel_start() const { return sel_start_; }
  int sel_end() const { return sel_end_; }
  void replace_sel(std::string_view text);
  // The colours a parent gives for WM_CTLCOLOREDIT: the text and the background it paints.
  void set_colours(Colour text, Colour background);
  void on_paint(Canvas& canvas) override;

 protected:
  LResult window_proc(Uint message, WParam wparam, LParam lparam) override;

 private:
  void type_char(char32_t c);
  void key(int vk, bool shift);
  void changed(std::u32string text);
  int sel_start_ = 0;
  int sel_end_ = 0;
  int anchor_ = 0;
  std::optional<Colour> text_colour_;
  std::optional<Colour> background_colour_;
};

// The kit's push button also shows an image above its text when it is tall enough, else
// left of it (alone when there is no text), may be flat (no border, the dialog's face behind it),
// may show the hand cursor, and may take a text colour of its own while the mouse is over it.
class Button : public Control {
 public:
  Uint kind() const { return style() & BS_TYPEMASK; }
  bool is_check() const;
  bool is_radio() const;
  int check() const { return checked_; }
  void set_check(int state);
  // BM_CLICK: what a mouse click does (toggle, group, BN_CLICKED).
  void click();
  void set_image(Image image);
  const Image& image() const { return image_; }
  void set_flat(bool flat);
  bool flat() const { return flat_; }
  // IDC_HAND over the button instead of the arrow.
  void set_hand_cursor(bool hand);
  void set_hot_text_colour(Colour colour) { hot_text_colour_ = colour; }
  // Whether the mouse is over the button (its last move was inside; WM_MOUSELEAVE ends it).
  bool hot() const { return hot_; }
  void on_paint(Canvas& canvas) override;

 protected:
  LResult window_proc(Uint message, WParam wparam, LParam lparam) override;

 private:
  void uncheck_group();
  void set_hot(bool hot);
  int checked_ = BST_UNCHECKED;
  Image image_;
  bool flat_ = false;
  bool hot_ = false;
  std::optional<Colour> hot_text_colour_;
};

}  // namespace platform::ui
