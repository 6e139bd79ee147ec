/*
 * Keeps the run-time classes in a map by name, each with its parent's name and the module that
 * registered it. The constructor puts in the host's own classes, modules add theirs and are
 * removed as a whole, and kinship is found by following parent names through the same map.
 */
#include "platform/cad/host/class_registry.h"

#include <cstdio>
#include <cstdlib>

namespace platform::cad {

namespace {

constexpr const char* kRootClasses[][2] = {
    {"AcRxObject", ""},
    {"AcDbObject", "AcRxObject"},
    {"AcDbEntity", "AcDbObject"},
    {"AcEditorReactor", "AcRxObject"},
    {"AcApDocManagerReactor", "AcRxObject"},
};

void default_abort(std::string_view message) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace

ClassRegistry::ClassRegistry() : abort_(default_abort) {
  for (const auto& entry : kRootClasses)
    classes_.emplace(entry[0], RxClass{entry[0], entry[1], ""});
}

const RxClass* ClassRegistry::register_class(std::string_view name, std::string_view parent,
                                             std::string_view module) {
  auto found = classes_.find(name);
  if (found != classes_.end()) {
    // Parent and module must both match: a plug-in that registers AcDbEntity again clashes even
    // with the right parent, since the host's entry has an empty module.
    if (found->second.parent == parent && found->second.module == module)
      return &found->second;
    abort_(kClassMismatch);
    return nullptr;
  }
  auto [it, added] = classes_.emplace(
      std::string(name), RxClass{std::string(name), std::string(parent), std::string(module)});
  return &it->second;
}

bool ClassRegistry::remove_class(std::string_view name) {
  auto found = classes_.find(name);
  if (found == classes_.end())
    return false;
  classes_.erase(found);
  return true;
}

size_t ClassRegistry::remove_module(std::string_view module) {
  // An empty module name removes nothing, because it would match the host's own classes.
  return std::erase_if(classes_, [&](const auto& entry) {
    return !module.empty() && entry.second.module == module;
  });
}

const RxClass* ClassRegistry::find(std::string_view name) const {
  auto found = classes_.find(name);
  return found == classes_.end() ? nullptr : &found->second;
}

// A class is a kind of itself. A parent that is not registered ends the search with false.
bool ClassRegistry::is_kind_of(std::string_view name, std::string_view ancestor) const {
  // The chain is short; a cycle cannot be made through register_class.
  for (const RxClass* c = find(name); c != nullptr; c = find(c->parent)) {
    if (c->name == ancestor)
      return true;
    if (c->parent.empty())
      break;
  }
  return false;
}

}  // namespace platform::cad
