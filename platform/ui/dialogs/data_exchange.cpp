/*
 * Copies dialog values between controls and variables in the direction DataExchange::saving()
 * gives, and checks them on the way in. The state shared by a run of calls is the DataExchange
 * object: the ddx functions record their control in it, and the ddv checks report against that
 * last control, so a check has to follow directly after its own ddx call. After the first failure
 * the remaining calls return at once, so the person sees one message and later variables keep
 * their values.
 */
#include "platform/ui/dialogs/data_exchange.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "platform/text/format.h"
#include "platform/text/trim.h"
#include "platform/ui/dialogs/controls_basic.h"
#include "platform/ui/dialogs/controls_list.h"
#include "platform/ui/users/message_box.h"

namespace platform::ui {
namespace {

// Makes a string of its own, because strtol and strtod need text that ends in a null character.
std::string trimmed(std::string_view text) {
  return std::string(text::trim(text));
}

}  // namespace

void DataExchange::fail(int id, const std::string& text) {
  if (failed_)
    return;
  // Set before the box opens, so that code run while it is shown already finds the exchange
  // failed.
  failed_ = true;
  app_message_box(text, MB_OK | MB_ICONWARNING, dialog_.hwnd());
  if (Control* control = dialog_.item(id)) {
    set_focus(control->hwnd());
    // Selects the whole text, so that typing replaces the refused entry.
    if (auto* edit = dynamic_cast<Edit*>(control))
      edit->set_sel(0, -1);
  }
}

void ddx_text(DataExchange& dx, int id, std::string& value) {
  if (dx.failed())
    return;
  dx.set_last_id(id);
  if (dx.saving())
    value = dx.dialog().item_text(id);
  else
    dx.dialog().set_item_text(id, value);
}

void ddx_text(DataExchange& dx, int id, int& value) {
  if (dx.failed())
    return;
  dx.set_last_id(id);
  if (!dx.saving()) {
    dx.dialog().set_item_text(id, std::to_string(value));
    return;
  }
  std::string text = trimmed(dx.dialog().item_text(id));
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would refuse
  // a good number.
  errno = 0;
  long parsed = std::strtol(text.c_str(), &end, 10);
  // Empty text needs its own test, since its end pointer also stands at the null character. "12a"
  // stops at the a and fails. The INT limits matter where long is wider than int, as for
  // 3000000000. On failure value stays as it was.
  if (text.empty() || *end != '\0' || errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX) {
    dx.fail(id, kTextNeedInteger);
    return;
  }
  value = static_cast<int>(parsed);
}

void ddx_text(DataExchange& dx, int id, double& value) {
  if (dx.failed())
    return;
  dx.set_last_id(id);
  if (!dx.saving()) {
    // Fifteen digits show 0.1 as 0.1; seventeen would show 0.10000000000000001.
    dx.dialog().set_item_text(id, text::format("%.15g", value));
    return;
  }
  std::string text = trimmed(dx.dialog().item_text(id));
  char* end = nullptr;
  errno = 0;
  double parsed = std::strtod(text.c_str(), &end);
  // strtod also takes "inf" and "nan", which no edit of a number means.
  if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(parsed)) {
    dx.fail(id, kTextNeedNumber);
    return;
  }
  value = parsed;
}

void ddx_check(DataExchange& dx, int id, int& value) {
  if (dx.failed())
    return;
  dx.set_last_id(id);
  auto* button = dx.dialog().item_as<Button>(id);
  // Without a button of this id, value stays untouched and the exchange goes on.
  if (!button)
    return;
  if (dx.saving())
    value = button->check();
  else
    button->set_check(value);
}

void ddx_radio(DataExchange& dx, int first_id, int& value) {
  if (dx.failed())
    return;
  dx.set_last_id(first_id);
  auto* first = dx.dialog().item_as<Button>(first_id);
  if (!first)
    return;
  // The group: first_id's button and the radio buttons after it up to the next WS_GROUP.
  std::vector<Button*> group;
  bool started = false;
  for (Hwnd child : win::get_children(dx.dialog().hwnd())) {
    auto* button = dynamic_cast<Button*>(Window::from_handle(child));
    // Compared before the style test, so that the first button's own WS_GROUP does not end the
    // group it opens. After it, a child that is not a radio button ends the group too, which keeps
    // null pointers out of the list.
    if (button == first)
      started = true;
    else if (started && (!button || !button->is_radio() || (button->style() & WS_GROUP)))
      break;
    if (started)
      group.push_back(button);
  }
  if (dx.saving()) {
    // Stays -1 when no button is checked; with the second of three checked the result is 1.
    value = -1;
    for (std::size_t i = 0; i < group.size(); ++i)
      if (group[i]->check())
        value = static_cast<int>(i);
  } else {
    // Sets every button, so the old choice is cleared; a value outside the group, such as -1,
    // leaves none checked.
    for (std::size_t i = 0; i < group.size(); ++i)
      group[i]->set_check(static_cast<int>(i) == value ? BST_CHECKED : BST_UNCHECKED);
  }
}

void ddx_cb_index(DataExchange& dx, int id, int& value) {
  if (dx.failed())
    return;
  dx.set_last_id(id);
  // The id may name either kind of list; the cast decides. When saving, no selection is stored as
  // -1.
  if (auto* combo = dx.dialog().item_as<ComboBox>(id)) {
    if (dx.saving())
      value = combo->cur_sel();
    else
      combo->set_cur_sel(value);
  } else if (auto* list = dx.dialog().item_as<ListBox>(id)) {
    if (dx.saving())
      value = list->cur_sel();
    else
      list->set_cur_sel(value);
  }
}

void ddv_min_max(DataExchange& dx, int value, int min, int max) {
  if (dx.failed() || !dx.saving())
    return;
  // Both bounds are allowed. The variable already holds the refused value at this point, and
  // failing does not restore it.
  if (value < min || value > max)
    dx.fail(dx.last_id(), text::format(kTextIntegerRange, min, max));
}

void ddv_min_max(DataExchange& dx, double value, double min, double max) {
  if (dx.failed() || !dx.saving())
    return;
  if (value < min || value > max)
    dx.fail(dx.last_id(), text::format(kTextNumberRange, min, max));
}

void ddv_max_chars(DataExchange& dx, const std::string& value, int max_chars) {
  if (dx.failed() || !dx.saving())
    return;
  // Counts the elements of the to_u32 result, not the bytes of value; a length equal to max_chars
  // passes.
  if (static_cast<int>(to_u32(value).size()) > max_chars)
    dx.fail(dx.last_id(), text::format(kTextMaxChars, max_chars));
}

}  // namespace platform::ui
