// A hive in memory and in its file.
//
// Each hive is one text file, rewritten whole for every change: under an exclusive
// lock on "<file>.lock" (shared by every process of the machine root) the writer
// reads the current file, changes the tree and writes it through the file layer's
// writer (a uniquely named temporary file, synced, renamed over the file:
// platform/fs/pending_file.h). Readers take no lock: a rename is atomic, so they see
// the old file or the new one, never half of one, also after a writer crashed.
//
// The file format (one record a line, '\n' ends each line):
//   atelion-registry 1          first line: format and version
//   V <name> <type> <data>      a value of the current key (the root before any K)
//   K <path>                    the key whose values follow, from the hive's root
//   end                         last line: a file without it is refused as cut off
// Names are UTF-8 with '%', '@', '\', space and control bytes written as %XX; the
// default value's name is "@". Path components are joined with '\'. <type> is the
// decimal REG_ number, <data> the bytes in hex ("-" for none). A key's parent comes
// before it; keys without values have their own K line so that they persist.
//
// Thread: any; every call works on its own copy of the tree.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/types.h"
#include "platform/registry/views.h"
#include "platform/result.h"
#include "platform/text/case.h"

namespace platform::registry {

struct KeyNode {
  std::vector<NamedValue> values;  // in the order they were first set
  std::map<std::string, std::unique_ptr<KeyNode>, text::IgnoreCaseLess> subkeys;

  // The key at `path` below this one, or null.
  KeyNode* find(const std::vector<std::string>& path);
  // The key at `path`, made with its missing parents; `created` says whether the
  // last one was new.
  KeyNode& make(const std::vector<std::string>& path, bool* created);
  NamedValue* find_value(std::string_view name);
};

std::string serialize_hive(const KeyNode& root);
// Fails with kErrorRegistryCorrupt, naming the first line that is not understood.
Result<KeyNode> parse_hive(std::string_view file_text);

// The file of a hive: HKLM is <root>/registry/HKLM.hive, HKCU is NTUSER.hive in the
// current user's profile folder. kClassesRoot lies inside HKLM (see views.h).
std::filesystem::path hive_file(Hive hive);

// The tree stored in `file`; an empty tree when the file does not exist yet.
Result<KeyNode> load_hive(const std::filesystem::path& file);

// Runs `change` on the current tree while holding the hive's lock. When it answers
// true the tree is written back; its error is passed on unchanged.
using HiveChange = std::function<Result<bool>(KeyNode& root)>;
Result<void> update_hive(const std::filesystem::path& file, const HiveChange& change);

}  // namespace platform::registry
