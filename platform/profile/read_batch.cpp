/*
 * Hands each profile read a parsed INI document, reusing an earlier parse while fstat still
 * reports the state recorded with it. A thread-local pointer names the thread's innermost batch,
 * and reads follow its outer links to the outermost one, whose list holds the parses. Construction
 * and destruction push and pop that pointer, so batches must end in reverse order on the thread
 * that made them.
 */
#include "platform/profile/read_batch.h"

#include <sys/stat.h>

#include <atomic>

#include "platform/fs/win_error.h"
#include "platform/profile/atomic_file.h"
#include "platform/profile/ini_document.h"

namespace platform::profile {

namespace detail {

// What tells one state of a file from another without reading it (outside the anonymous
// namespace, since ReadBatch::Parsed holds one).
struct IniFileState {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};

  bool operator==(const IniFileState& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
           changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
  }
};

}  // namespace detail

namespace {

// Asks the open handle, not the path, so the state belongs to the very file whose bytes are read,
// even if another is renamed onto the path meanwhile.
Result<detail::IniFileState> state_of(fs::File& file) {
  struct stat info {};
  if (::fstat(file.native_handle(), &info) != 0)
    return Error{fs::ERROR_GEN_FAILURE, "无法读取INI文件的状态。"};
  return detail::IniFileState{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

thread_local ReadBatch* g_batch = nullptr;
std::atomic<std::size_t> g_parsed{0};

Result<detail::IniDocument> read_and_parse(fs::File& file) {
  ATELION_ASSIGN_OR_RETURN(std::string bytes, detail::read_all(file));
  ++g_parsed;
  return detail::IniDocument::parse(bytes);
}

}  // namespace

struct ReadBatch::Parsed {
  std::filesystem::path file;
  detail::IniFileState state;
  detail::IniDocument document;
};

struct ReadBatchAccess {
  static ReadBatch* outermost(ReadBatch* batch) {
    while (batch != nullptr && batch->outer_ != nullptr)
      batch = batch->outer_;
    return batch;
  }
  static std::vector<std::unique_ptr<ReadBatch::Parsed>>& parsed(ReadBatch& batch) {
    return batch.parsed_;
  }
};

ReadBatch::ReadBatch() : outer_(g_batch) {
  g_batch = this;
}

ReadBatch::~ReadBatch() {
  g_batch = outer_;
}

namespace detail {

// The result points into the outermost batch or into `scratch`, so it must not outlive that owner.
// A later read in the batch may replace the contents behind a pointer handed out earlier.
Result<const IniDocument*> document_for_read(const std::filesystem::path& file,
                                             std::optional<IniDocument>& scratch) {
  ATELION_ASSIGN_OR_RETURN(std::optional<fs::File> opened,
                           detail::open_existing(file, fs::GENERIC_READ));
  if (!opened)
    return static_cast<const IniDocument*>(nullptr);
  ReadBatch* batch = ReadBatchAccess::outermost(g_batch);
  if (batch == nullptr) {
    ATELION_ASSIGN_OR_RETURN(scratch, read_and_parse(*opened));
    return static_cast<const IniDocument*>(&*scratch);
  }
  // The state of the open file: a change after it is seen by the next read.
  ATELION_ASSIGN_OR_RETURN(const detail::IniFileState state, state_of(*opened));
  auto& parsed = ReadBatchAccess::parsed(*batch);
  for (auto& entry : parsed) {
    if (entry->file != file)
      continue;
    if (!(entry->state == state)) {
      // Parsed before the entry is touched, so a failed read leaves the old state and document
      // paired.
      ATELION_ASSIGN_OR_RETURN(IniDocument document, read_and_parse(*opened));
      entry->state = state;
      entry->document = std::move(document);
    }
    return static_cast<const IniDocument*>(&entry->document);
  }
  ATELION_ASSIGN_OR_RETURN(IniDocument document, read_and_parse(*opened));
  // Each entry has its own allocation, so pointers to earlier documents stay valid when the vector
  // grows.
  parsed.push_back(
      std::make_unique<ReadBatch::Parsed>(ReadBatch::Parsed{file, state, std::move(document)}));
  return static_cast<const IniDocument*>(&parsed.back()->document);
}

std::size_t documents_parsed() {
  return g_parsed.load();
}

}  // namespace detail
}  // namespace platform::profile
