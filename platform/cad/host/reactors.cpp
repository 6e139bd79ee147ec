/*
 * Keeps a duplicate-free list of reactor pointers it does not own, so a reactor must be removed
 * before it is destroyed.
 */
#include "platform/cad/host/reactors.h"

#include <algorithm>

namespace platform::cad {

void ReactorList::add(EditorReactor* reactor, std::string module) {
  if (reactor != nullptr && !contains(reactor))
    entries_.push_back(Entry{reactor, std::move(module)});
}

void ReactorList::remove(EditorReactor* reactor) {
  std::erase_if(entries_, [&](const Entry& e) { return e.reactor == reactor; });
}

// An empty name removes nothing; reactors added without a module leave only through remove().
size_t ReactorList::remove_module(std::string_view module) {
  return std::erase_if(entries_,
                       [&](const Entry& e) { return !module.empty() && e.module == module; });
}

bool ReactorList::contains(EditorReactor* reactor) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const Entry& e) { return e.reactor == reactor; });
}

}  // namespace platform::cad
