// The notices a page's watcher script sends the host through its binding (engine_events.cpp):
// the top document's title, a right click, the page's own close. Any frame can call the
// binding with any text, so a notice is read by the types it must have and is flat: a
// text nested deeper, of another kind or without its fields is no notice.
// Thread: any (no state).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/web/handlers.h"

namespace platform::web {

struct PageNotice {
  enum class Kind { kTitle, kMenu, kClose };
  Kind kind = Kind::kClose;
  std::string title;       // kTitle
  ContextMenuParams menu;  // kMenu
};

// The notice of a binding's payload; nullopt for anything else.
std::optional<PageNotice> read_page_notice(std::string_view payload);

}  // namespace platform::web
