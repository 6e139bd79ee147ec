#include "platform/cad/host/documents.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/cad/base/status.h"
#include "platform/cad/host/host_test_support.h"
#include "platform/cad/host/reactors.h"
#include "platform/cad/test_support.h"
#include "platform/fs/attributes.h"
#include "platform/fs/pending_file.h"
#include "platform/fs/win_error.h"
#include "platform/text/case.h"

namespace platform::cad {
namespace {

class DocumentManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    a_ = desktop_.folder() / "a.dxf";
    b_ = desktop_.folder() / "B.dxf";
    testing::make_drawing(a_);
    testing::make_drawing(b_);
  }
  static int write_open_error(const std::filesystem::path& path) {
    Result<fs::File> file =
        fs::open_file(path, fs::GENERIC_WRITE, fs::kShareAll, fs::Disposition::kOpenExisting);
    return file.ok() ? 0 : file.error().code;
  }

  win::testing::TestDesktop desktop_;
  ReactorList reactors_;
  DocumentManager documents_{reactors_, 0};
  std::filesystem::path a_, b_;
};

TEST_F(DocumentManagerTest, AnOpenDrawingIsInUseForOthersUntilClosed) {
  Result<Document*> opened = documents_.open(a_);
  ASSERT_TRUE(opened.ok()) << opened.error().message;
  EXPECT_EQ(write_open_error(a_), fs::ERROR_SHARING_VIOLATION);
  // Readers may still look at it.
  EXPECT_TRUE(
      fs::open_file(a_, fs::GENERIC_READ, fs::kShareAll, fs::Disposition::kOpenExisting).ok());

  // Saving keeps it locked, on the new file.
  ASSERT_TRUE(documents_.save(opened.value()).ok());
  EXPECT_TRUE(std::filesystem::exists(desktop_.folder() / "a.bak"));
  EXPECT_EQ(write_open_error(a_), fs::ERROR_SHARING_VIOLATION);

  documents_.close(opened.value());
  EXPECT_EQ(write_open_error(a_), 0);

  // A read-only document locks nothing and cannot be saved under its name.
  Result<Document*> read_only = documents_.open(a_, true);
  ASSERT_TRUE(read_only.ok());
  EXPECT_EQ(write_open_error(a_), 0);
  Result<void> saved = documents_.save(read_only.value());
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error().code, kDocumentReadOnly);
}

TEST_F(DocumentManagerTest, FindsByPathIgnoringCaseAndTracksCurrentAndActive) {
  Document* a = documents_.open(a_).value();
  Document* b = documents_.open(b_).value();
  EXPECT_EQ(documents_.active(), b);
  EXPECT_EQ(documents_.find(desktop_.folder() / "b.DXF"), b);
  // Opening an open drawing again activates it.
  EXPECT_EQ(documents_.open(desktop_.folder() / "A.DXF").value(), a);
  EXPECT_EQ(documents_.count(), 2u);
  EXPECT_EQ(documents_.active(), a);

  // Opened without activation, a drawing leaves the active and current ones alone.
  const auto c = desktop_.folder() / "c.dxf";
  testing::make_drawing(c);
  Document* opened_behind = documents_.open(c, false, false).value();
  EXPECT_EQ(documents_.active(), a);
  EXPECT_EQ(documents_.current(), a);
  documents_.close(opened_behind);

  documents_.set_current(b);
  EXPECT_EQ(documents_.current(), b);
  EXPECT_EQ(documents_.active(), a);
  documents_.close(b);
  EXPECT_EQ(documents_.current(), a);
  EXPECT_EQ(documents_.find(b_), nullptr);
}

TEST_F(DocumentManagerTest, OpeningADrawingRemovesWhatAKilledSaveOfItLeft) {
  const auto old_time = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  auto left_by_save = [&](const std::filesystem::path& drawing, bool old) {
    const std::filesystem::path temp = fs::detail::temp_name_beside(drawing);
    testing::write_text(temp, "part of a drawing");
    if (old)
      std::filesystem::last_write_time(temp, old_time);
    return temp;
  };
  const auto killed = left_by_save(a_, true);
  const auto saving = left_by_save(a_, false);  // another writer at work
  const auto others = left_by_save(b_, true);
  ASSERT_TRUE(documents_.open(a_).ok());
  EXPECT_FALSE(std::filesystem::exists(killed));
  EXPECT_TRUE(std::filesystem::exists(saving));
  EXPECT_TRUE(std::filesystem::exists(others)) << "B's own open takes it";
  ASSERT_TRUE(documents_.open(b_).ok());
  EXPECT_FALSE(std::filesystem::exists(others));
}

TEST_F(DocumentManagerTest, OpenFailuresKeepTheirStatus) {
  Result<Document*> missing = documents_.open(desktop_.folder() / "none.dwg");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().code, kStatusFileNotFound);
  EXPECT_EQ(documents_.count(), 0u);

  // Another program that shares not even reading: in use.
  Result<fs::File> holder = fs::open_file(a_, fs::GENERIC_READ, 0, fs::Disposition::kOpenExisting);
  ASSERT_TRUE(holder.ok());
  Result<Document*> in_use = documents_.open(a_);
  ASSERT_FALSE(in_use.ok());
  EXPECT_EQ(in_use.error().code, kDocumentInUse);
}

// A drawing another program holds for writing opens read-only and says why; no save puts
// this host's copy over the file another program has open.
TEST_F(DocumentManagerTest, WhatAnotherProgramHoldsOpensReadOnlyAndIsNotSavedOver) {
  std::vector<std::string> notices;
  documents_.set_notice_sink([&](const std::string& line) { notices.push_back(line); });
  Result<fs::File> writer = fs::open_file(a_, fs::GENERIC_READ | fs::GENERIC_WRITE,
                                          fs::FILE_SHARE_READ, fs::Disposition::kOpenExisting);
  ASSERT_TRUE(writer.ok());
  Result<Document*> opened = documents_.open(a_);
  ASSERT_TRUE(opened.ok()) << opened.error().message;
  Document* a = opened.value();
  EXPECT_TRUE(a->read_only());
  EXPECT_EQ(notices,
            std::vector<std::string>{"a.dxf is in use by another program: opened read-only."});
  EXPECT_EQ(documents_.save(a).error().code, kDocumentReadOnly);
  // Under another name it saves, and is the new file's to write.
  const auto copy = desktop_.folder() / "copy.dxf";
  ASSERT_TRUE(documents_.save_as(a, copy).ok());
  EXPECT_FALSE(a->read_only());
  EXPECT_EQ(write_open_error(copy), fs::ERROR_SHARING_VIOLATION);

  // A reader that shares writing but not deletion (a copy being taken) holds the file: the
  // save is refused and told, the file stays as it was, and once it is gone the save works.
  Result<Document*> b = documents_.open(b_);
  ASSERT_TRUE(b.ok());
  const std::string before = testing::read_text(b_);
  b.value()->set_modified(true);
  {
    Result<fs::File> reader =
        fs::open_file(b_, fs::GENERIC_READ, fs::FILE_SHARE_READ | fs::FILE_SHARE_WRITE,
                      fs::Disposition::kOpenExisting);
    ASSERT_TRUE(reader.ok());
    Result<void> refused = documents_.save(b.value());
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, kDocumentInUse);
    EXPECT_NE(refused.error().message.find("another program has it open"), std::string::npos);
    EXPECT_EQ(testing::read_text(b_), before);
    EXPECT_TRUE(b.value()->is_modified());
    // Still locked for this host.
    EXPECT_EQ(write_open_error(b_), fs::ERROR_SHARING_VIOLATION);
  }
  EXPECT_TRUE(documents_.save(b.value()).ok());
  EXPECT_FALSE(b.value()->is_modified());
}

TEST_F(DocumentManagerTest, SaveAsTakesTheNewNameAndRefusesAnotherOpenDrawing) {
  Document* a = documents_.open(a_).value();
  documents_.open(b_).value();
  Result<void> onto_b = documents_.save_as(a, b_);
  ASSERT_FALSE(onto_b.ok());
  EXPECT_EQ(onto_b.error().code, kDocumentOpenElsewhere);

  const auto copy = desktop_.folder() / "copy.dxf";
  ASSERT_TRUE(documents_.save_as(a, copy).ok());
  EXPECT_EQ(a->file_name(), copy);
  EXPECT_EQ(write_open_error(copy), fs::ERROR_SHARING_VIOLATION);
  EXPECT_EQ(write_open_error(a_), 0);  // the old name is free again
}

TEST_F(DocumentManagerTest, NamedPipesAndFoldersAreRefusedWithoutWaiting) {
  const auto pipe = desktop_.folder() / "pipe.dwg";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  for (const auto& path : {pipe, desktop_.folder()}) {
    SCOPED_TRACE(path.string());
    Result<Document*> opened = documents_.open(path);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().code, kStatusCannotReadFile);
  }
  EXPECT_EQ(documents_.count(), 0u);
}

// A target named "*.bak" is its own ".bak" name: the old file is kept beside it as
// "*.bak.bak", and no save removes the only copy.
TEST_F(DocumentManagerTest, SavesOfABakNamedDrawingKeepItsData) {
  const auto bak = desktop_.folder() / "plan.bak";
  const auto other = desktop_.folder() / "other.BAK";
  testing::make_drawing(bak);
  testing::make_drawing(other);
  Document* plan = documents_.open(bak).value();
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(documents_.save(plan).ok());
    EXPECT_TRUE(std::filesystem::exists(desktop_.folder() / "plan.bak.bak"));
    Database reread;
    EXPECT_TRUE(reread.read_dxf_file(bak).ok()) << "round " << round;
  }
  Document* a = documents_.open(a_).value();
  ASSERT_TRUE(documents_.save_as(a, other).ok());
  Database reread;
  EXPECT_TRUE(reread.read_dxf_file(other).ok());
  EXPECT_TRUE(std::filesystem::exists(desktop_.folder() / "other.BAK.bak"));
}

TEST_F(DocumentManagerTest, AReadOnlyFileOpensReadOnlyAndIsNeverReplaced) {
  std::vector<std::string> notices;
  documents_.set_notice_sink([&](const std::string& line) { notices.push_back(line); });
  ASSERT_TRUE(fs::set_read_only(a_, true).ok());
  const std::string before = testing::read_text(a_);

  Document* a = documents_.open(a_).value();
  EXPECT_TRUE(a->read_only());
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], "a.dxf opened read-only.");
  Document* b = documents_.open(b_).value();

  // Its own save, and a save of another drawing onto it, fail as the file layer fails.
  const Result<void> saves[] = {documents_.save(a), documents_.save_as(b, a_)};
  for (const Result<void>& saved : saves) {
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().code, fs::ERROR_ACCESS_DENIED);
    EXPECT_NE(saved.error().message.find(fs::system_message(fs::ERROR_ACCESS_DENIED)),
              std::string::npos)
        << saved.error().message;
  }
  EXPECT_EQ(testing::read_text(a_), before);
  EXPECT_TRUE(fs::is_read_only(a_));
  EXPECT_FALSE(std::filesystem::exists(desktop_.folder() / "a.bak"));
  EXPECT_EQ(b->file_name(), b_);
}

// Another program moves files while the drawing is open (renames are not stopped by
// share modes here): it runs when the save begins, while the lock is still held.
class MoveOnSave : public EditorReactor {
 public:
  MoveOnSave(std::filesystem::path from, std::filesystem::path to)
      : from_(std::move(from)), to_(std::move(to)) {}
  void begin_save(Database&, std::string_view) override { std::filesystem::rename(from_, to_); }

 private:
  std::filesystem::path from_, to_;
};

TEST_F(DocumentManagerTest, AFailedSaveAsKeepsTheOpenDrawingLocked) {
  Document* a = documents_.open(a_).value();
  const auto moved = desktop_.folder() / "moved.dxf";
  MoveOnSave mover(a_, moved);
  reactors_.add(&mover, "test");
  Result<void> saved = documents_.save_as(a, desktop_.folder() / "no-folder" / "copy.dxf");
  reactors_.remove(&mover);
  ASSERT_FALSE(saved.ok());
  EXPECT_TRUE(saved.error().is(kStatusCannotWriteFile)) << saved.error().message;
  // The lock was never let go, so the drawing is still in use wherever it went.
  EXPECT_EQ(write_open_error(moved), fs::ERROR_SHARING_VIOLATION);
  EXPECT_EQ(a->file_name(), a_);
}

TEST_F(DocumentManagerTest, AFailedSaveThatLosesTheLockSaysSo) {
  const auto folder = desktop_.folder() / "drawings";
  std::filesystem::create_directory(folder);
  const auto drawing = folder / "d.dxf";
  testing::make_drawing(drawing);
  Document* d = documents_.open(drawing).value();
  // The folder goes away while the save runs: the save fails, and the lock cannot be
  // taken again on the old name.
  MoveOnSave mover(folder, desktop_.folder() / "drawings-moved");
  reactors_.add(&mover, "test");
  Result<void> saved = documents_.save(d);
  reactors_.remove(&mover);
  ASSERT_FALSE(saved.ok());
  EXPECT_TRUE(saved.error().is(kStatusCannotWriteFile)) << saved.error().message;
  EXPECT_NE(saved.error().message.find("no longer locked"), std::string::npos)
      << saved.error().message;
}

TEST_F(DocumentManagerTest, SingleDocumentModeKeepsOneDrawing) {
  documents_.set_single_document(true);
  Document* a = documents_.open(a_).value();
  a->set_modified(true);
  Result<Document*> refused = documents_.open(b_);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().code, kDocumentModifiedSdi);
  a->set_modified(false);
  ASSERT_TRUE(documents_.open(b_).ok());
  EXPECT_EQ(documents_.count(), 1u);
  EXPECT_EQ(documents_.current()->name(), "B.dxf");
}

TEST_F(DocumentManagerTest, UseFromAnotherThreadAborts) {
#if !defined(ATELION_THREAD_CHECKS)
  GTEST_SKIP() << "the thread checks are off in this build";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A command run from a worker thread would race the UI thread over the open drawings.
  EXPECT_DEATH(
      {
        // The open itself is the misuse under test.
        std::thread worker([&] { (void)documents_.open(a_); });
        worker.join();
      },
      "wrong thread: ui_thread_");
}

}  // namespace
}  // namespace platform::cad
