/*
 * Checks what a rewrite through PendingFile leaves on disk: the old content or the whole new
 * content under the target's name, and no hidden temporary file once a writer has committed,
 * failed or been dropped. A typical test opens a writer beside a target, writes, then commits or
 * overwrites the Result with an error, which ends the PendingFile inside it. The target's content
 * and the full folder listing are then compared with what should remain. Two tests cover leftovers
 * instead, one with hand-made aged files and one with a child process killed in mid-write. The
 * last moves finished files into place within one file system and across two.
 */
#include "platform/fs/pending_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <set>
#include <string>

#include "platform/fs/test_folder.h"
#include "platform/fs/win_error.h"

namespace platform::fs {
namespace {

// Hidden names are included, because directory_iterator skips only "." and "..", so a leftover
// temporary file shows up as an extra entry.
std::set<std::string> entries(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// Follows links. The mask drops the file type and keeps the permission, set-id and sticky bits; if
// stat fails, the test is marked failed and the zeroed struct gives 0.
mode_t mode_of(const std::filesystem::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(PendingFileTest, UnfinishedDataNeverCarriesTheFinalName) {
  TestFolder folder;
  const std::filesystem::path target = folder / "Plan.dwg";
  write_test_file(target, "old");
  // Both writers stay open on the same target at once, so the second has to find a free name while
  // the first one's file exists.
  Result<PendingFile> first = PendingFile::create_beside(target);
  Result<PendingFile> second = PendingFile::create_beside(target);
  ASSERT_TRUE(first.ok() && second.ok());
  // Two writers at once never share a temporary name, and neither is the target.
  EXPECT_NE(first.value().temp_path(), second.value().temp_path());
  EXPECT_EQ(first.value().temp_path().parent_path(), folder.path());
  // rfind with start position 0 can match only at the beginning, so 0 means the name starts with
  // this prefix and npos means it does not.
  EXPECT_EQ(first.value().temp_path().filename().string().rfind(".Plan.dwg.~", 0), 0u);
  ASSERT_TRUE(first.value().write("new, and longer").ok());
  EXPECT_EQ(read_test_file(target), "old");

  ASSERT_TRUE(first.value().commit().ok());
  EXPECT_EQ(read_test_file(target), "new, and longer");
  // The writer that gives up leaves nothing behind.
  second = windows_error(ERROR_GEN_FAILURE);
  // The second writer's file is there until the assignment above ends its PendingFile, so the
  // listing must come after it.
  EXPECT_EQ(entries(folder.path()), std::set<std::string>{"Plan.dwg"});
}

// What writers killed before their rename leave (the names create_beside makes), among
// files that only look alike: the old ones go, of every target or of one.
// An unsynced rewrite takes the target's place by another way than a synced one; what it
// leaves is the same for every kind of target: the new content under the name, a link
// replaced by the file, a folder refused, and no hidden file beside.
TEST(PendingFileTest, UnsyncedAndSyncedRewritesLeaveTheSame) {
  // `make` prepares the target before the rewrite; `replaced` says whether the rewrite is expected
  // to succeed.
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> make;
    bool replaced;
  } cases[] = {
      {"a file", [](const std::filesystem::path& target) { write_test_file(target, "old"); }, true},
      {"no file", [](const std::filesystem::path&) {}, true},
      {"a link to a file",
       [](const std::filesystem::path& target) {
         // The link's destination lies in the same folder under its own name, so the check at the
         // end of the loop can tell a replaced link from one that was written through.
         write_test_file(target.string() + ".real", "old");
         std::filesystem::create_symlink(target.string() + ".real", target);
       },
       true},
      {"a folder",
       [](const std::filesystem::path& target) { std::filesystem::create_directory(target); },
       false},
  };
  for (const Case& c : cases) {
    for (Durability durability : {Durability::kSynced, Durability::kUnsynced}) {
      SCOPED_TRACE(std::string(c.what) + (durability == Durability::kSynced ? " synced" : ""));
      TestFolder folder;
      const std::filesystem::path target = folder / "windows.table";
      c.make(target);
      const std::set<std::string> before = entries(folder.path());
      PendingFileOptions options;
      options.durability = durability;
      EXPECT_EQ(rewrite_file(target, "new", options).ok(), c.replaced);
      if (c.replaced) {
        // is_symlink looks at the name itself while reading follows links, so the content check
        // alone would also pass if the link had survived.
        EXPECT_FALSE(std::filesystem::is_symlink(target));
        EXPECT_EQ(read_test_file(target), "new");
      }
      // The target's name goes into both sets, so the comparison holds whether or not it existed
      // before. For "no file", `before` is empty and both sides become {windows.table}; a
      // forgotten temporary file would be one name too many in `after`.
      std::set<std::string> after = entries(folder.path());
      after.insert("windows.table");
      std::set<std::string> expected = before;
      expected.insert("windows.table");
      EXPECT_EQ(after, expected);
      if (std::filesystem::exists(target.string() + ".real"))
        EXPECT_EQ(read_test_file(target.string() + ".real"), "old");
    }
  }
}

TEST(PendingFileTest, AbandonedTemporaryFilesGoByTheirNameAndAge) {
  TestFolder folder;
  // One hour is well past kAbandonedTempFileAge, which is ten minutes.
  const auto old_time = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  // The time is set after the content, since writing would make the file new again. Gives the bare
  // file name, as entries() lists it.
  auto make = [&](const std::filesystem::path& path, bool old) {
    write_test_file(path, "partial");
    if (old)
      std::filesystem::last_write_time(path, old_time);
    return path.filename().string();
  };
  const std::string plan = make(detail::temp_name_beside(folder / "plan.dwg"), true);
  const std::string pdf = make(detail::temp_name_beside(folder / "F1.pdf"), true);
  // Same target as `plan` but other random digits, and just written: its age alone must keep it,
  // as no PendingFile holds a lock on it.
  const std::string writing = make(detail::temp_name_beside(folder / "plan.dwg"), false);
  // All old, and each misses the name pattern in one way: the target itself, 11 digits instead of
  // 12, upper-case hex digits, no leading dot, and an empty target name between the first dot and
  // ".~".
  const std::set<std::string> alike = {
      make(folder / "plan.dwg", true), make(folder / ".plan.dwg.~12345678901", true),
      make(folder / ".plan.dwg.~0123456789AB", true), make(folder / "plan.dwg.~0123456789ab", true),
      make(folder / "..~0123456789ab", true)};
  // These two have well-formed names but are not regular files. The link leads to plan.dwg, an old
  // regular file, so a sweep that followed links would wrongly take it.
  std::filesystem::create_directory(folder / ".dir.~0123456789ab");
  std::filesystem::create_symlink(folder / "plan.dwg", folder / ".link.~0123456789ab");

  // Only `plan` matches by name and age: `pdf` belongs to F1.pdf and `writing` is too young.
  EXPECT_EQ(remove_abandoned_temp_files(folder.path(), kAbandonedTempFileAge, "plan.dwg"), 1u);
  EXPECT_EQ(entries(folder.path()).count(plan), 0u);
  EXPECT_EQ(entries(folder.path()).count(pdf), 1u) << "another file's";
  // Without a target name `pdf` qualifies too; `plan` is gone already, so the count is 1 again.
  EXPECT_EQ(remove_abandoned_temp_files(folder.path(), kAbandonedTempFileAge), 1u);
  std::set<std::string> left = alike;
  left.insert({writing, ".dir.~0123456789ab", ".link.~0123456789ab"});
  EXPECT_EQ(entries(folder.path()), left);
  EXPECT_EQ(remove_abandoned_temp_files(folder / "missing", kAbandonedTempFileAge), 0u);
}

TEST(PendingFileTest, BufferedStreamedWritesKeepEveryByteInOrder) {
  struct Case {
    const char* name;
    std::size_t buffer;
    std::size_t block;
  };
  const Case cases[] = {
      {"no buffer", 0, 1000},
      {"blocks smaller than the buffer", 4096, 1000},
      {"blocks the buffer's size", 4096, 4096},
      {"blocks larger than the buffer", 4096, 5000},
  };
  // The 23-letter cycle does not divide any block or buffer size used here (1000 leaves 11, 4096
  // leaves 2, 5000 leaves 9), so a block lost, doubled or swapped with its neighbour shifts the
  // letters and shows in the comparison.
  std::string data;
  for (int i = 0; i < 20000; ++i)
    data.push_back(static_cast<char>('a' + i % 23));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestFolder folder;
    const std::filesystem::path target = folder / "big.bin";
    PendingFileOptions options;
    options.write_buffer_bytes = c.buffer;
    Result<PendingFile> pending = PendingFile::create_beside(target, options);
    ASSERT_TRUE(pending.ok());
    // substr shortens the last piece: with 4096-byte blocks the fifth write carries only 3616
    // bytes, less than the buffer holds, so commit has to bring out the remainder.
    for (std::size_t at = 0; at < data.size(); at += c.block)
      ASSERT_TRUE(pending.value().write(std::string_view(data).substr(at, c.block)).ok());
    EXPECT_FALSE(std::filesystem::exists(target));
    ASSERT_TRUE(pending.value().commit().ok());
    EXPECT_EQ(read_test_file(target), data);
  }
}

// Past the first write-back step a synced file is synced by a thread of its own while it
// grows: the file must still come out whole, and a writer that gives up in the middle must
// end that thread before its descriptor goes and leave nothing behind.
TEST(PendingFileTest, LargeSyncedFileSyncedWhileWrittenCommitsWholeOrLeavesNothing) {
  constexpr std::size_t kBlockBytes = 64 * 1024;
  constexpr std::size_t kFileBytes = 20 * 1024 * 1024;  // a few write-back steps
  std::string block(kBlockBytes, '\0');
  for (std::size_t i = 0; i < block.size(); ++i)
    block[i] = static_cast<char>('a' + i % 23);
  for (const bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "committed" : "given up half way");
    TestFolder folder;
    const std::filesystem::path target = folder / "download.dwg";
    write_test_file(target, "old");
    PendingFileOptions options;
    options.write_buffer_bytes = 256 * 1024;
    Result<PendingFile> pending = PendingFile::create_beside(target, options);
    ASSERT_TRUE(pending.ok());
    // 20 MiB in 64 KiB blocks is 320 writes; the writer that gives up stops after 160, at 10 MiB.
    const std::size_t blocks = commit ? kFileBytes / kBlockBytes : kFileBytes / kBlockBytes / 2;
    for (std::size_t i = 0; i < blocks; ++i)
      ASSERT_TRUE(pending.value().write(block).ok());
    if (commit) {
      ASSERT_TRUE(pending.value().commit().ok());
      EXPECT_EQ(std::filesystem::file_size(target), kFileBytes);
      // All blocks are identical, so the last 64 KiB must equal `block`, while the size check
      // above accounts for the number of blocks.
      std::string data = read_test_file(target);
      EXPECT_EQ(data.compare(data.size() - kBlockBytes, kBlockBytes, block), 0);
    } else {
      pending = windows_error(ERROR_GEN_FAILURE);
      EXPECT_EQ(read_test_file(target), "old");
    }
    EXPECT_EQ(entries(folder.path()), std::set<std::string>{"download.dwg"});
  }
}

TEST(PendingFileTest, ReplacedFileKeepsItsPermissionsUnlessACopyBringsItsOwn) {
  TestFolder folder;
  const std::filesystem::path target = folder / "NTUSER.hive";
  write_test_file(target, "old");
  // 0640 differs from the 0644 that the default 0666 gives under the common umask 022, so finding
  // it afterwards points to the replaced file as its source.
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  ASSERT_TRUE(rewrite_file(target, "kept").ok());
  EXPECT_EQ(mode_of(target), 0640u);

  // The target still has 0640 here, so 0600 can only come from the options.
  PendingFileOptions copy;
  copy.keep_target_mode = false;
  copy.new_file_mode = 0600;
  ASSERT_TRUE(rewrite_file(target, "own", copy).ok());
  EXPECT_EQ(mode_of(target), 0600u);
  EXPECT_EQ(read_test_file(target), "own");
}

TEST(PendingFileTest, FailuresLeaveTheOldFileAndNoTemporary) {
  TestFolder folder;
  const std::filesystem::path target = folder / "Settings.ini";
  write_test_file(target, "old");

  Result<void> no_folder = rewrite_file(folder / "missing" / "a.ini", "x");
  ASSERT_FALSE(no_folder.ok());
  EXPECT_EQ(no_folder.error().code, ERROR_PATH_NOT_FOUND);

  // Renaming onto a folder fails after the data is written.
  std::filesystem::create_directory(folder / "Taken.ini");
  EXPECT_FALSE(rewrite_file(folder / "Taken.ini", "x").ok());

  Result<PendingFile> pending = PendingFile::create_beside(target);
  ASSERT_TRUE(pending.ok());
  ASSERT_TRUE(pending.value().write("new").ok());
  // commit reports ERROR_FILE_EXISTS here, not the ERROR_ALREADY_EXISTS that
  // detail::rename_no_replace gives; callers that compare codes depend on the difference.
  Result<void> exclusive = pending.value().commit(/*replace=*/false);
  ASSERT_FALSE(exclusive.ok());
  EXPECT_EQ(exclusive.error().code, ERROR_FILE_EXISTS);
  // Ends the PendingFile before the folder is listed, as a failed commit does not end it.
  pending = windows_error(ERROR_GEN_FAILURE);

  EXPECT_EQ(read_test_file(target), "old");
  EXPECT_EQ(entries(folder.path()), (std::set<std::string>{"Settings.ini", "Taken.ini"}));
}

// A writer killed before its rename leaves its temporary file; the next writer's sweep
// takes it away, but never the file of a writer still at work, another target's, or
// anything that is not a regular file.
TEST(PendingFileTest, TheSweepRemovesOnlyWhatKilledWritersLeft) {
  TestFolder folder;
  const std::filesystem::path target = folder / "Plan.dwg";
  write_test_file(target, "old");
  // A separate process is needed because SIGKILL runs no destructor: the temporary file stays,
  // while the lock goes with the process. _exit is reached only if creating or writing failed, and
  // it keeps the child from running the parent's test cleanup.
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    Result<PendingFile> pending = PendingFile::create_beside(target);
    if (pending.ok() && pending.value().write("half of it").ok())
      ::kill(::getpid(), SIGKILL);
    ::_exit(1);
  }
  int status = 0;
  // Once the child is reaped its descriptors are closed, so its lock is surely released before the
  // sweep.
  ASSERT_EQ(::waitpid(writer, &status, 0), writer);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(entries(folder.path()).size(), 2u);  // the target and the dead writer's file

  // Opened after the fork, so the child never shared these descriptors; a flock lasts as long as
  // any copy of its descriptor is open.
  Result<PendingFile> live = PendingFile::create_beside(target);
  // This target's name begins with "Plan.dwg", so its temporary name shares the start of the swept
  // ones.
  Result<PendingFile> other = PendingFile::create_beside(folder / "Plan.dwg.bak");
  ASSERT_TRUE(live.ok() && other.ok());
  // Well-formed name, but a FIFO: a plain open for reading would wait for a writer and hang the
  // sweep.
  const std::string fifo = (folder / ".Plan.dwg.~0123456789ab").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Twelve characters after ".~", but not hex digits.
  write_test_file(folder / ".Plan.dwg.~notatempname", "kept");
  const std::set<std::string> expected = {"Plan.dwg", live.value().temp_path().filename().string(),
                                          other.value().temp_path().filename().string(),
                                          ".Plan.dwg.~0123456789ab", ".Plan.dwg.~notatempname"};

  // The dead writer's file is only moments old, so it must go regardless of age, and `live` is
  // kept by its lock alone.
  remove_abandoned_beside(target);
  EXPECT_EQ(entries(folder.path()), expected);
  ASSERT_TRUE(live.value().write("new").ok());
  ASSERT_TRUE(live.value().commit().ok());
  EXPECT_EQ(read_test_file(target), "new");
}

TEST(PendingFileTest, MoveIntoPlaceCopiesAcrossFileSystems) {
  TestFolder folder;
  // /dev/shm is a tmpfs: another file system than the test folder's, as a download's
  // staging folder can be.
  std::error_code ec;
  if (!std::filesystem::is_directory("/dev/shm", ec))
    GTEST_SKIP() << "no /dev/shm";
  TestFolder staging("/dev/shm");
  // The first round stays within one file system, where a rename is enough; the second starts in
  // /dev/shm and needs the copy.
  for (const TestFolder* from_folder : {&folder, &staging}) {
    SCOPED_TRACE(from_folder->path());
    const std::filesystem::path staged = *from_folder / "guid-1";
    const std::filesystem::path target = folder / "报告.pdf";
    // Written anew each round, so the second cannot pass on the content the first one left.
    write_test_file(target, "old");
    write_test_file(staged, "%PDF-1.5 whole");
    ASSERT_TRUE(move_into_place(staged, target).ok());
    EXPECT_EQ(read_test_file(target), "%PDF-1.5 whole");
    EXPECT_FALSE(std::filesystem::exists(staged));
  }
  EXPECT_EQ(entries(folder.path()), std::set<std::string>{"报告.pdf"});
  EXPECT_FALSE(move_into_place(folder / "gone", folder / "x.pdf").ok());
}

}  // namespace
}  // namespace platform::fs
