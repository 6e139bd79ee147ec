#include "platform/web/page_notice.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/web/json_view.h"

namespace platform::web {
namespace {

// A notice is one object of texts and numbers.
constexpr int kNoticeDepth = 2;

// A position in CSS pixels, which may have a fraction; 0 for what is no number.
int menu_position(const JsonView& value) {
  const double number = std::trunc(value.number());
  if (!std::isfinite(number))
    return 0;
  return static_cast<int>(
      std::clamp<double>(number, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

std::optional<PageNotice> read_page_notice(std::string_view payload) {
  Json::Value parsed;
  if (!parse_json(payload, &parsed, kNoticeDepth) || !parsed.isObject())
    return std::nullopt;
  const JsonView notice(parsed);
  const std::string kind = notice["t"].text();
  PageNotice read;
  if (kind == "close") {
    read.kind = PageNotice::Kind::kClose;
  } else if (kind == "title" && notice["v"].is_string()) {
    read.kind = PageNotice::Kind::kTitle;
    read.title = notice["v"].text();
  } else if (kind == "menu") {
    read.kind = PageNotice::Kind::kMenu;
    read.menu.x = menu_position(notice["x"]);
    read.menu.y = menu_position(notice["y"]);
    read.menu.type_flags = notice["f"].integer();
    read.menu.link_url = notice["l"].text();
    read.menu.selection_text = notice["s"].text();
  } else {
    return std::nullopt;
  }
  return read;
}

}  // namespace platform::web
