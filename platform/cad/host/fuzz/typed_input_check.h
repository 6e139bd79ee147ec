// What the CAD host's input fuzzer checks: any bytes as a script, read the way `cadhost
// --script` reads one, run at the command line of a host with one small drawing, end without
// a fault and with all the input used. Commands that open, save or load files (the host's
// own group) are taken out first, so that no input reaches a file outside the check's folder;
// in their place come the view commands and one command per kind of prompt, so that every
// input function of the editor reads typed text.
// Returns what was broken, empty when nothing was.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cad/host/cad_host.h"
#include "platform/cad/host/command_input.h"
#include "platform/fs/test_folder.h"

namespace platform::cad::fuzz {

// A line, a circle and a block reference, for picks and selections.
inline constexpr std::string_view kDrawing =
    "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1018\n  0\nENDSEC\n"
    "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\n0\n 10\n0\n 20\n0\n 30\n0\n 11\n10\n 21\n10\n"
    " 31\n0\n  0\nCIRCLE\n  8\n0\n 10\n5\n 20\n5\n 30\n0\n 40\n2\n  0\nENDSEC\n  0\nEOF\n";

// The host's commands kept for the input: they read keywords, points and windows.
inline constexpr std::string_view kKeptCommands[] = {"ZOOM", "REGEN", "UCS", "QUIT"};

struct HostFolders {
  HostFolders() : folder("atelion-cad-host-fuzz") {
    std::filesystem::create_directories(folder.path() / "root");
    std::filesystem::create_directories(folder.path() / "desktop");
    ::setenv("ATELION_ROOT", (folder.path() / "root").c_str(), 1);
    ::setenv("ATELION_DESKTOP", (folder.path() / "desktop").c_str(), 1);
    ::setenv("ATELION_USER", "designer", 1);
    drawing = folder.path() / "plan.dwg";
    script = folder.path() / "input.scr";
    fs::write_test_file(drawing, std::string(kDrawing));
  }
  fs::ScratchFolder folder;
  std::filesystem::path drawing;
  std::filesystem::path script;
};

// Puts one command per prompt kind where the host's own group was.
inline void replace_commands(CadHost& host) {
  CommandStack& commands = host.commands();
  std::vector<Command> kept;
  for (std::string_view name : kKeptCommands) {
    if (const Command* command = commands.find(name))
      kept.push_back(*command);
  }
  std::set<std::string> groups;
  for (const Command& command : commands.all())
    groups.insert(command.group);
  for (const std::string& group : groups)
    // Each group was just listed: none is missing.
    (void)commands.remove_group(group);
  for (const Command& command : kept)
    // Distinct names into a group of their own: none is refused.
    (void)commands.add_command("FUZZ", command.global_name, command.local_name, command.flags,
                               command.run);
  Editor& editor = host.editor();
  auto add = [&](const char* name, int flags, std::function<void()> run) {
    // The harness's own names, distinct: none is refused.
    (void)commands.add_command("FUZZ", name, name, flags, std::move(run));
  };
  add("FZSTRING", kCmdModal, [&editor] {
    std::string text;
    // Any answer is right: only a fault or input left unread is a finding.
    (void)editor.get_string(false, "Word: ", &text);
    (void)editor.get_string(true, "Line: ", &text);
  });
  add("FZNUMBER", kCmdTransparent, [&editor] {
    double real = 0;
    int whole = 0;
    // Any answer is right: only a fault or input left unread is a finding.
    (void)editor.get_real("Real: ", &real);
    (void)editor.get_int("Integer: ", &whole);
  });
  add("FZKWORD", kCmdModal, [&editor] {
    std::string word;
    editor.init_get(kInitNoNull, "Alpha Beta Gamma");
    // Any answer is right: only a fault or input left unread is a finding.
    (void)editor.get_keyword("Choose [Alpha/Beta/Gamma]: ", &word);
    editor.init_get(0, "Yes No");
    Point3d point;
    // Any answer is right: only a fault or input left unread is a finding.
    (void)editor.get_point(nullptr, "Point or [Yes/No]: ", &point);
  });
  add("FZPOINT", kCmdTransparent, [&editor] {
    Point3d first;
    Point3d second;
    if (editor.get_point(nullptr, "First point: ", &first) == kRtNorm) {
      // Any answer is right: only a fault or input left unread is a finding.
      (void)editor.get_point(&first, "Next point: ", &second);
      (void)editor.get_corner(first, "Other corner: ", &second);
    }
  });
  add("FZPICK", kCmdModal, [&editor] {
    ObjectId id;
    Point3d picked;
    // Any answer is right: only a fault or input left unread is a finding.
    (void)editor.entity_select("Select object: ", &id, &picked);
    NestedPick nested;
    // Any answer is right: only a fault or input left unread is a finding.
    (void)editor.nested_entity_select("Select nested object: ", &nested, &picked);
  });
  add("FZSELECT", kCmdModal, [&editor] {
    std::vector<ObjectId> ids;
    // Any answer is right: only a fault or input left unread is a finding.
    (void)editor.select("", "Select objects: ", {}, {}, &ids);
  });
}

inline std::string check_typed_input(std::string_view input) {
  static HostFolders folders;
  fs::write_test_file(folders.script, std::string(input));
  ScriptInput script;
  if (!script.open(folders.script).ok())
    return "a script file does not open";
  HostOptions options;
  options.load_registered = false;
  CadHost host(options);
  replace_commands(host);
  if (Result<Document*> opened = host.documents().open(folders.drawing); !opened.ok())
    return "the drawing does not open: " + opened.error().message;
  host.set_input_source([&script](std::string& buffer) { return script.next(buffer); });
  host.run_pending();
  std::string rest;
  if (!host.quit_requested() && script.next(rest))
    return "the host stopped before the script's end";
  host.shut_down();
  return {};
}

}  // namespace platform::cad::fuzz
