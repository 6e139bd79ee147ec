/*
 * Keeps the commands in one vector and answers queries by scanning it from the front. Adding goes
 * through the same find that lookups use, so no two commands share a name in any case. Adding or
 * removing may move the elements, so a pointer from find or group should not be kept across
 * either.
 */
#include "platform/cad/host/command_stack.h"

#include <algorithm>

#include "platform/text/case.h"

namespace platform::cad {

namespace {

bool valid_name(std::string_view name) {
  return !name.empty() && name.find_first_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace

Result<void> CommandStack::add_command(std::string_view group, std::string_view global_name,
                                       std::string_view local_name, int flags,
                                       std::function<void()> run) {
  // Comes before the checks so that the fallback is checked too: "PickIt" with no local name gets
  // "PickIt" for both, while two empty names stay empty and are refused.
  if (local_name.empty())
    local_name = global_name;
  if (!valid_name(global_name) || !valid_name(local_name))
    return Error{kCommandBadName, "bad command name \"" + std::string(global_name) + "\""};
  if (find(global_name) != nullptr || find(local_name) != nullptr)
    return Error{kCommandDuplicate, "command \"" + std::string(global_name) + "\" exists"};
  commands_.push_back(Command{std::string(group), std::string(global_name), std::string(local_name),
                              flags, std::move(run), current_module_});
  return Success{};
}

bool CommandStack::remove_group(std::string_view group) {
  const size_t before = commands_.size();
  std::erase_if(commands_,
                [&](const Command& c) { return text::equals_ignore_case(c.group, group); });
  return commands_.size() != before;
}

// Module names are compared exactly, case included, unlike groups; "" matches the commands added
// while no module was set.
size_t CommandStack::remove_module(std::string_view module) {
  return std::erase_if(commands_, [&](const Command& c) { return c.module == module; });
}

const Command* CommandStack::find(std::string_view name) const {
  for (const Command& c : commands_) {
    if (text::equals_ignore_case(c.global_name, name) ||
        text::equals_ignore_case(c.local_name, name))
      return &c;
  }
  return nullptr;
}

std::vector<const Command*> CommandStack::group(std::string_view group_name) const {
  std::vector<const Command*> out;
  for (const Command& c : commands_) {
    if (text::equals_ignore_case(c.group, group_name))
      out.push_back(&c);
  }
  return out;
}

}  // namespace platform::cad
