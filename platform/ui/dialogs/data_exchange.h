// Dialog data exchange: moves values between members and controls (DDX) and checks
// them (DDV). A failed check shows the framework's message, gives the control the focus
// and marks the exchange failed, so OK keeps the dialog open.
#pragma once

#include <string>

#include "platform/ui/dialogs/dialog.h"

namespace platform::ui {

// The framework's own texts for failed checks.
inline constexpr const char* kTextNeedInteger = "请输入一个整数。";
inline constexpr const char* kTextNeedNumber = "请输入一个数字。";
inline constexpr const char* kTextIntegerRange = "请输入一个介于 %d 和 %d 之间的整数。";
inline constexpr const char* kTextNumberRange = "请输入一个介于 %g 和 %g 之间的数字。";
inline constexpr const char* kTextMaxChars = "请输入不超过 %d 个字符。";

class DataExchange {
 public:
  DataExchange(Dialog& dialog, bool save) : dialog_(dialog), save_(save) {}
  Dialog& dialog() const { return dialog_; }
  // True while values go from the controls to the members.
  bool saving() const { return save_; }
  bool failed() const { return failed_; }
  // Shows `text`, focuses control `id` and fails the exchange.
  void fail(int id, const std::string& text);
  int last_id() const { return last_id_; }
  void set_last_id(int id) { last_id_ = id; }

 private:
  Dialog& dialog_;
  bool save_;
  bool failed_ = false;
  int last_id_ = 0;
};

// Edits and other texts. Numbers read leading and trailing blanks but nothing else.
void ddx_text(DataExchange& dx, int id, std::string& value);
void ddx_text(DataExchange& dx, int id, int& value);
void ddx_text(DataExchange& dx, int id, double& value);
// Check box state (BST_UNCHECKED / BST_CHECKED).
void ddx_check(DataExchange& dx, int id, int& value);
// The index of the checked radio button of the group that starts at first_id; -1 none.
void ddx_radio(DataExchange& dx, int first_id, int& value);
// Combo box or list box selection.
void ddx_cb_index(DataExchange& dx, int id, int& value);
// Checks of the value just exchanged (only while saving).
void ddv_min_max(DataExchange& dx, int value, int min, int max);
void ddv_min_max(DataExchange& dx, double value, double min, double max);
void ddv_max_chars(DataExchange& dx, const std::string& value, int max_chars);

}  // namespace platform::ui
