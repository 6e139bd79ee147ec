/*
 * Counts the living holders and, apart from that, how often the first count left zero.
 */
#include "platform/ui/windows/wait_cursor.h"

#include <atomic>

namespace platform::ui {
namespace {

std::atomic<int> g_holders{0};
std::atomic<std::uint64_t> g_shows{0};

}  // namespace

WaitCursor::WaitCursor() {
  // fetch_add() gives the old value, so a holder nested in another sees 1 or more and adds no
  // show.
  if (g_holders.fetch_add(1) == 0)
    g_shows.fetch_add(1);
}

WaitCursor::~WaitCursor() {
  g_holders.fetch_sub(1);
}

bool wait_cursor_shown() {
  return g_holders.load() > 0;
}

std::uint64_t wait_cursor_show_count() {
  return g_shows.load();
}

}  // namespace platform::ui
