// HELP (and "?") and the listings of ARX: what the host and its loaded modules registered,
// so a person at the command line can find the commands to type.
#include <map>
#include <string>
#include <vector>

#include "platform/cad/host/cad_host.h"

namespace platform::cad {

namespace {

// "GROUP (module): NAME NAME ..." for each group, in the order the groups came.
std::string group_lines(const CommandStack& commands, std::string_view only_module,
                        bool every_module) {
  std::vector<std::string> order;
  std::map<std::string, std::string> lines;
  for (const Command& command : commands.all()) {
    if (!every_module && command.module != only_module)
      continue;
    auto [line, added] = lines.try_emplace(command.group);
    if (added) {
      order.push_back(command.group);
      line->second =
          command.group + (command.module.empty() ? "" : " (" + command.module + ")") + ":";
    }
    line->second += " " + command.global_name;
  }
  std::string text;
  for (const std::string& group : order)
    text += lines[group] + "\n";
  return text;
}

}  // namespace

void print_module_listing(CadHost& host, std::string_view option) {
  const std::vector<std::string> modules = host.modules().names();
  if (option == "?") {
    if (modules.empty()) {
      host.print("No ObjectARX applications are loaded.\n");
      return;
    }
    host.print("Loaded ObjectARX applications:\n");
    for (const std::string& name : modules)
      host.print("  " + name + "\n");
    return;
  }
  if (option == "Commands") {
    std::string text;
    for (const std::string& name : modules)
      text += group_lines(host.commands(), name, false);
    host.print(text.empty() ? "No commands were registered by ObjectARX applications.\n" : text);
    return;
  }
  if (option != "Options")
    return;
  Editor& editor = host.editor();
  editor.init_get(0, "Group CLasses");
  std::string listing;
  if (editor.get_keyword("Enter an option [Group/CLasses]: ", &listing) != kRtNorm)
    return;
  if (listing == "Group") {
    host.print(group_lines(host.commands(), "", true));
    return;
  }
  for (const auto& [name, rx] : host.classes().all()) {
    host.print(name + (rx.parent.empty() ? "" : " : " + rx.parent) +
               (rx.module.empty() ? "" : " (" + rx.module + ")") + "\n");
  }
}

void register_help_commands(CadHost& host) {
  auto help = [&host] {
    host.print("Commands by group, with the module that registered them:\n" +
               group_lines(host.commands(), "", true));
  };
  // Both answer at a prompt too, as a person asks for help in the middle of a command.
  for (const char* name : {"HELP", "?"})
    // The host's own names, fixed and distinct: only a programming error is refused.
    (void)host.commands().add_command("ACAD", name, name, kCmdTransparent, help);
}

}  // namespace platform::cad
