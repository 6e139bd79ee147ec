// Run-time classes registered by name ("ClassDictionary"), with their parents, so a
// plug-in can ask whether a class is a kind of another.
//
// A class is the same class when it is registered again with the same parent by the same
// module; any other registration under a taken name is a programming error that AutoCAD
// answers with a fatal abort, "Class mismatch". The host does the same through its abort
// handler (tests replace it).
// Thread: the host's UI thread.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace platform::cad {

inline constexpr const char* kClassMismatch = "Class mismatch";

struct RxClass {
  std::string name;
  std::string parent;  // "" for a root class
  std::string module;  // who registered it
};

class ClassRegistry {
 public:
  using AbortHandler = std::function<void(std::string_view message)>;

  // The classes the host itself provides (AcRxObject, AcDbObject, AcEditorReactor...).
  ClassRegistry();

  // Registers `name` below `parent` for `module`. Answers the class record; a clash
  // calls the abort handler with "Class mismatch" (which by default ends the process)
  // and answers null when the handler returns.
  const RxClass* register_class(std::string_view name, std::string_view parent,
                                std::string_view module);
  // deleteAcRxClass; false when there was no such class.
  bool remove_class(std::string_view name);
  size_t remove_module(std::string_view module);
  const RxClass* find(std::string_view name) const;
  // Every class, by name.
  const std::map<std::string, RxClass, std::less<>>& all() const { return classes_; }
  // isKindOf along the parent chain.
  bool is_kind_of(std::string_view name, std::string_view ancestor) const;

  void set_abort_handler(AbortHandler handler) { abort_ = std::move(handler); }

 private:
  std::map<std::string, RxClass, std::less<>> classes_;
  AbortHandler abort_;
};

}  // namespace platform::cad
