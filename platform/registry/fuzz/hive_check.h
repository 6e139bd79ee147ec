// What the registry hive fuzzer checks. Any bytes as the HKLM hive file of a machine root of
// the check's own: a hive that does not parse fails every call, reading and writing, and its
// file stays as it was (a write would lose what it held); one that parses writes text that
// parses to the same text, its keys and values all read through the calls, and a value set
// in it reads back.
// Returns what was broken, empty when nothing was.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/fs/test_folder.h"
#include "platform/registry/hive.h"
#include "platform/registry/registry.h"

namespace platform::registry::fuzz {

// Enough keys and values to walk any seed; every call rereads the file.
inline constexpr int kWalkedItemLimit = 200;

// Reads every key and value below `key` through the calls; `budget` bounds the walk.
inline std::string walk(const Key& key, int depth, int& budget) {
  for (uint32_t i = 0; budget > 0; ++i, --budget) {
    Result<NamedValue> named = key.enum_value(i);
    if (!named.ok())
      break;
    Result<Value> value = key.query_value(named.value().name);
    if (!value.ok() || value.value() != named.value().value)
      return "value \"" + named.value().name + "\" of " + key.path_text() + " does not read";
  }
  for (uint32_t i = 0; budget > 0 && depth < 8; ++i, --budget) {
    Result<std::string> name = key.enum_key(i);
    if (!name.ok())
      break;
    Result<Key> child = key.open(name.value());
    if (!child.ok())
      return "subkey \"" + name.value() + "\" of " + key.path_text() + " does not open";
    if (std::string problem = walk(child.value(), depth + 1, budget); !problem.empty())
      return problem;
  }
  return {};
}

inline std::string check_damaged_hive(const std::filesystem::path& file, std::string_view bytes) {
  Key root = Key::root(Hive::kLocalMachine);
  if (root.enum_key(0).ok() || root.enum_value(0).ok() || root.query_value("").ok() ||
      root.open("Software").ok())
    return "a read of a damaged hive succeeded";
  if (root.create("Fuzz").ok() || root.set_string("Fuzz", "x").ok() ||
      root.delete_tree("Software").ok())
    return "a write to a damaged hive succeeded";
  if (fs::read_test_file(file) != bytes)
    return "a damaged hive file was changed";
  return {};
}

inline std::string check_hive_input(std::string_view bytes) {
  static fs::TestFolder machine;
  Result<KeyNode> parsed = parse_hive(bytes);
  const std::filesystem::path file = hive_file(Hive::kLocalMachine);
  std::filesystem::create_directories(file.parent_path());
  fs::write_test_file(file, std::string(bytes));
  if (!parsed.ok())
    return check_damaged_hive(file, bytes);

  const std::string written = serialize_hive(parsed.value());
  Result<KeyNode> again = parse_hive(written);
  if (!again.ok())
    return "a written hive does not parse: " + again.error().message;
  if (serialize_hive(again.value()) != written)
    return "a written hive parses to another";
  int budget = kWalkedItemLimit;
  Key root = Key::root(Hive::kLocalMachine);
  if (std::string problem = walk(root, 0, budget); !problem.empty())
    return problem;
  Result<Key> made = root.create("Fuzz\\Made");
  if (!made.ok() || !made.value().set_string("Value", "written").ok())
    return "a write to a hive that parses failed";
  Result<std::string> read = made.value().query_string("Value");
  if (!read.ok() || read.value() != "written")
    return "a value set does not read back";
  return {};
}

}  // namespace platform::registry::fuzz
