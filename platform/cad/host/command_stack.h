// The command stack: commands registered by group, found by name without regard to case.
//
// A command has a global and a local name; both find it. Groups keep the order their
// commands were added in. Each command remembers the module that was running when it was
// added, so the host can remove a module's leftovers after it unloaded.
// Thread: the host's UI thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace platform::cad {

// Command flags (ACRX_CMD_ values).
inline constexpr int kCmdModal = 0;
inline constexpr int kCmdTransparent = 1;
inline constexpr int kCmdUsePickSet = 2;

// Errors of add_command (eDuplicateKey and friends).
enum CommandError : int {
  kCommandDuplicate = 1,
  kCommandBadName = 2,
};
constexpr ErrorDomain error_domain_of(CommandError) {
  return ErrorDomain::kCadCommands;
}

struct Command {
  std::string group;
  std::string global_name;
  std::string local_name;
  int flags = kCmdModal;
  std::function<void()> run;
  std::string module;  // the plug-in that added it; "" for the host's own
};

class CommandStack {
 public:
  // Adds a command to `group`. Fails when another command of any group has either
  // name (ignoring case), or a name is empty or holds a blank.
  [[nodiscard]] Result<void> add_command(std::string_view group, std::string_view global_name,
                                         std::string_view local_name, int flags,
                                         std::function<void()> run);
  // removeGroup: every command of the group; false when it had none.
  bool remove_group(std::string_view group);
  // Removes every command added while `module` ran; answers how many.
  size_t remove_module(std::string_view module);

  // The command with this global or local name (ignoring case); null when none.
  const Command* find(std::string_view name) const;
  // The commands of a group in the order they were added.
  std::vector<const Command*> group(std::string_view group) const;
  const std::vector<Command>& all() const { return commands_; }

  // The module that commands added from now on belong to.
  void set_current_module(std::string module) { current_module_ = std::move(module); }
  const std::string& current_module() const { return current_module_; }

 private:
  std::vector<Command> commands_;
  std::string current_module_;
};

}  // namespace platform::cad
