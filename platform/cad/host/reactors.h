// Editor reactors: what the host tells plug-ins about commands, saves and documents.
//
// Every method has an empty default, so a reactor overrides only what it needs. Order:
// command_will_start, then exactly one of command_ended / command_cancelled /
// command_failed, each with the command's upper-case global name ("CLOSE" also when it
// was typed "close"). A save gives begin_save before the file is written (the database
// may still be changed; what is changed then is saved) and save_complete after it was
// written under its actual name. CLOSE reports its start while the document is still
// open and its end after it has closed; document_to_be_destroyed comes in between.
// Thread: the host's UI thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::cad {

class Database;
class Document;

class EditorReactor {
 public:
  virtual ~EditorReactor() = default;
  virtual void command_will_start(std::string_view /*global_name*/) {}
  virtual void command_ended(std::string_view /*global_name*/) {}
  virtual void command_cancelled(std::string_view /*global_name*/) {}
  virtual void command_failed(std::string_view /*global_name*/) {}
  virtual void begin_save(Database& /*database*/, std::string_view /*intended_name*/) {}
  virtual void save_complete(Database& /*database*/, std::string_view /*actual_name*/) {}
  virtual void document_to_be_destroyed(Document& /*document*/) {}
  virtual void view_changed() {}
};

// The registered reactors, each with the module that added it. Events go to a copy of the
// list, so a reactor may remove itself (or another) while it is called.
class ReactorList {
 public:
  void add(EditorReactor* reactor, std::string module);
  void remove(EditorReactor* reactor);
  size_t remove_module(std::string_view module);
  size_t size() const { return entries_.size(); }

  template <class Event>
  void fire(Event event) const {
    const std::vector<Entry> copy = entries_;
    for (const Entry& entry : copy) {
      if (contains(entry.reactor))
        event(*entry.reactor);
    }
  }

 private:
  struct Entry {
    EditorReactor* reactor;
    std::string module;
  };
  bool contains(EditorReactor* reactor) const;
  std::vector<Entry> entries_;
};

}  // namespace platform::cad
