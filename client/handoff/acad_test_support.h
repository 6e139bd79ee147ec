// A temporary machine root with a seeded AutoCAD registry, for the tests of this folder.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/fs/test_folder.h"
#include "platform/registry/registry.h"

namespace handoff::testing {

namespace reg = platform::registry;

inline std::string Text(const reg::Value& value) {
  switch (value.type) {
    case reg::ValueType::kSz:
    case reg::ValueType::kExpandSz:
      return std::string(value.data.begin(), value.data.end());
    case reg::ValueType::kDword:
      return std::to_string(value.data.at(0) | value.data.at(1) << 8 | value.data.at(2) << 16 |
                            value.data.at(3) << 24);
    default:
      return std::to_string(value.data.size()) + " bytes";
  }
}

// Every key and value below `key`, one line each: "path" for a key,
// "path|name|type|text" for a value (texts keep their terminating zero).
inline void Dump(const reg::Key& key, const std::string& path, std::vector<std::string>& lines) {
  lines.push_back(path);
  for (uint32_t i = 0;; ++i) {
    platform::Result<reg::NamedValue> named = key.enum_value(i);
    if (!named.ok())
      break;
    lines.push_back(path + "|" + named.value().name + "|" +
                    std::to_string(static_cast<uint32_t>(named.value().value.type)) + "|" +
                    Text(named.value().value));
  }
  for (uint32_t i = 0;; ++i) {
    platform::Result<std::string> name = key.enum_key(i);
    if (!name.ok())
      break;
    Dump(key.open(name.value()).value(), path + "\\" + name.value(), lines);
  }
}

inline std::vector<std::string> DumpUserAutoCad() {
  std::vector<std::string> lines;
  platform::Result<reg::Key> key =
      reg::open_key(reg::Hive::kCurrentUser, "Software\\Autodesk\\AutoCAD");
  if (key.ok())
    Dump(key.value(), "AutoCAD", lines);
  return lines;
}

// A fresh machine root and user; the client runs as a 32-bit process on 64-bit Windows.
class AcadRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = folder_.path();
    setenv("ATELION_ROOT", root_.c_str(), 1);
    setenv("ATELION_USER", "designer", 1);
    reg::set_system_bitness(reg::Bitness::k64);
    reg::set_process_bitness(reg::Bitness::k32);
  }
  void TearDown() override {
    reg::set_system_bitness(reg::Bitness::k64);
    reg::set_process_bitness(reg::Bitness::k64);
    unsetenv("ATELION_ROOT");
    unsetenv("ATELION_USER");
  }

  // A native folder under the root, with "acad.exe" in it when `with_exe`.
  std::string Folder(const std::string& name, bool with_exe = true) {
    std::filesystem::path folder = root_ / "installs" / name;
    std::filesystem::create_directories(folder);
    if (with_exe)
      std::ofstream(folder / "acad.exe") << "MZ";
    return folder.string();
  }

  static reg::Key Make(reg::Hive hive, const std::string& path, uint32_t view = 0) {
    platform::Result<reg::Key> key = reg::create_key(hive, path, reg::kKeyAllAccess | view);
    EXPECT_TRUE(key.ok()) << key.error().message;
    return std::move(key).value();
  }

  // An installation's HKLM product key in one view; with `cur_ver` also the user's CurVer.
  static void SeedInstall(bool native_view, const std::string& release, const std::string& product,
                          const std::string& location, const std::string& product_name,
                          bool cur_ver = true) {
    reg::Key key =
        Make(reg::Hive::kLocalMachine, "Software\\Autodesk\\AutoCAD\\" + release + "\\" + product,
             native_view ? reg::kKeyWow64_64Key : reg::kKeyWow64_32Key);
    ASSERT_TRUE(key.set_string("AcadLocation", location).ok());
    ASSERT_TRUE(key.set_string("ProductName", product_name).ok());
    if (cur_ver)
      SeedUserRelease(release, product);
  }

  static void SeedUserRelease(const std::string& release, const std::string& product) {
    ASSERT_TRUE(Make(reg::Hive::kCurrentUser, "Software\\Autodesk\\AutoCAD\\" + release)
                    .set_string("CurVer", product)
                    .ok());
  }

  platform::fs::ScratchFolder folder_{"acad-test"};
  std::filesystem::path root_;
};

}  // namespace handoff::testing
