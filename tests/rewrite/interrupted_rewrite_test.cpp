// A writer killed between writing its new bytes and the rename leaves the old file whole
// under its name, and no lock behind: for the profile, the registry and a drawing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/cad/db/database.h"
#include "platform/fs/test_folder.h"
#include "platform/profile/profile.h"
#include "platform/registry/hive.h"
#include "platform/registry/registry.h"
#include "testkit/child_process.h"

namespace {

namespace fs = platform::fs;
namespace reg = platform::registry;
using platform::Result;

constexpr const char* kRegistryKey = "Software\\Atelion\\Rewrite";

// The hidden temporary files beside `target` (".<name>.~<hex>").
std::vector<std::filesystem::path> TemporariesBeside(const std::filesystem::path& target) {
  std::vector<std::filesystem::path> found;
  const std::string prefix = "." + target.filename().string() + ".~";
  for (const auto& entry : std::filesystem::directory_iterator(target.parent_path())) {
    if (entry.path().filename().string().rfind(prefix, 0) == 0)
      found.push_back(entry.path());
  }
  return found;
}

struct StoreCase {
  const char* name;
  // Writes the old content, gives the file that holds it.
  std::function<std::filesystem::path(const fs::TestFolder&)> write_old;
  // The writer's arguments for that file.
  std::function<std::vector<std::string>(const std::filesystem::path&)> writer_args;
  // The value the store reads back: the old one before the writer runs.
  std::function<std::string(const std::filesystem::path&)> read_value;
  const char* old_value;
  const char* new_value;
};

std::string ProfileColour(const std::filesystem::path& ini) {
  return platform::profile::get_string(ini, "Settings", "Colour", "(none)", 64);
}

// Read from the hive file itself, so that a temporary file can be read as well.
std::string RegistryColour(const std::filesystem::path& hive) {
  Result<reg::KeyNode> root = reg::load_hive(hive);
  if (!root.ok())
    return root.error().message;
  reg::KeyNode* key = root.value().find({"Software", "Atelion", "Rewrite"});
  reg::NamedValue* colour = key ? key->find_value("Colour") : nullptr;
  if (colour == nullptr)
    return "(none)";
  std::string text(colour->value.data.begin(), colour->value.data.end());
  return text.substr(0, text.find('\0'));
}

std::string DrawingLinetypeScale(const std::filesystem::path& dxf) {
  platform::cad::Database db;
  Result<void> read = db.read_dxf_file(dxf);
  return read.ok() ? std::to_string(db.header_real("$LTSCALE")) : read.error().message;
}

const std::vector<StoreCase>& StoreCases() {
  static const std::vector<StoreCase> cases = {
      {"profile",
       [](const fs::TestFolder& folder) {
         std::filesystem::path ini = folder / "Settings.ini";
         EXPECT_TRUE(platform::profile::write_string(ini, "Settings", "Colour", "旧的").ok());
         return ini;
       },
       [](const std::filesystem::path& ini) {
         return std::vector<std::string>{"profile", ini};
       },
       ProfileColour, "旧的", "新的"},
      {"registry",
       [](const fs::TestFolder&) {
         auto key = reg::create_key(reg::Hive::kCurrentUser, kRegistryKey);
         EXPECT_TRUE(key.ok() && key.value().set_string("Colour", "old").ok());
         return reg::hive_file(reg::Hive::kCurrentUser);
       },
       [](const std::filesystem::path&) { return std::vector<std::string>{"registry"}; },
       RegistryColour, "old", "new"},
      {"drawing",
       [](const fs::TestFolder& folder) {
         std::filesystem::path dxf = folder / "Plan.dxf";
         EXPECT_TRUE(platform::cad::Database::create_default()->save_as(dxf).ok());
         return dxf;
       },
       [](const std::filesystem::path& dxf) {
         return std::vector<std::string>{"drawing", dxf};
       },
       DrawingLinetypeScale, "1.000000", "4.000000"},
  };
  return cases;
}

TEST(InterruptedRewriteTest, WriterKilledBeforeTheRenameLeavesTheOldFileWhole) {
  for (const StoreCase& store : StoreCases()) {
    SCOPED_TRACE(store.name);
    fs::TestFolder folder;
    const std::filesystem::path target = store.write_old(folder);
    const std::string old_bytes = fs::read_test_file(target);
    ASSERT_FALSE(old_bytes.empty());
    ASSERT_EQ(store.read_value(target), store.old_value);

    auto started = testkit::ChildProcess::Start(INTERRUPTED_WRITER, store.writer_args(target));
    ASSERT_TRUE(started.ok()) << started.error().message;
    testkit::ChildProcess writer = std::move(started).value();
    int status = 0;
    ASSERT_EQ(::waitpid(writer.pid(), &status, WUNTRACED), writer.pid());
    ASSERT_TRUE(WIFSTOPPED(status)) << "the writer ended before its rename, status " << status;

    // Stopped between write and rename: the new bytes are whole under a temporary name,
    // the final name still holds the old ones.
    std::vector<std::filesystem::path> temporaries = TemporariesBeside(target);
    ASSERT_EQ(temporaries.size(), 1u);
    EXPECT_NE(fs::read_test_file(temporaries[0]), old_bytes);
    EXPECT_EQ(store.read_value(temporaries[0]), store.new_value);
    EXPECT_EQ(fs::read_test_file(target), old_bytes);

    writer.Kill();
    EXPECT_EQ(fs::read_test_file(target), old_bytes);
    EXPECT_EQ(store.read_value(target), store.old_value);

    // The dead writer's lock went with it: the next writer gets through.
    auto again = testkit::ChildProcess::Start(INTERRUPTED_WRITER, store.writer_args(target));
    ASSERT_TRUE(again.ok()) << again.error().message;
    ASSERT_EQ(::waitpid(again.value().pid(), &status, WUNTRACED), again.value().pid());
    ASSERT_TRUE(WIFSTOPPED(status));
    ::kill(again.value().pid(), SIGCONT);
    EXPECT_EQ(again.value().Wait(60000), 0);
    EXPECT_EQ(store.read_value(target), store.new_value);
  }
}

}  // namespace
