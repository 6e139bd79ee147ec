#include "platform/profile/read_batch.h"

#include <sys/stat.h>

#include <atomic>

#include "platform/profile/atomic_file.h"

namespace platform::profile {

namespace {

thread_local ReadBatch* g_batch = nullptr;
std::atomic<std::size_t> g_parsed{0};

// What tells one state of a file from another without reading it.
struct FileState {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};

  bool operator==(const FileState& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
           changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
  }
};

std::optional<FileState> state_of(const std::filesystem::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0)
    return std::nullopt;
  return FileState{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

std::optional<detail::IniDocument> read_and_parse(const std::filesystem::path& file) {
  Result<std::optional<std::string>> bytes = detail::read_file(file);
  if (!bytes.ok() || !bytes.value())
    return std::nullopt;
  ++g_parsed;
  return detail::IniDocument::parse(*bytes.value());
}

}  // namespace

struct ReadBatch::Parsed {
  std::filesystem::path file;
  FileState state;
  std::optional<detail::IniDocument> document;  // none: missing or unreadable then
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

const IniDocument* document_for_read(const std::filesystem::path& file,
                                     std::optional<IniDocument>& scratch) {
  ReadBatch* batch = ReadBatchAccess::outermost(g_batch);
  if (batch == nullptr) {
    scratch = read_and_parse(file);
    return scratch ? &*scratch : nullptr;
  }
  // The state is taken before the read: a change in between is seen by the next read.
  const std::optional<FileState> state = state_of(file);
  if (!state)
    return nullptr;
  auto& parsed = ReadBatchAccess::parsed(*batch);
  for (auto& entry : parsed) {
    if (entry->file != file)
      continue;
    if (!(entry->state == *state)) {
      entry->state = *state;
      entry->document = read_and_parse(file);
    }
    return entry->document ? &*entry->document : nullptr;
  }
  parsed.push_back(
      std::make_unique<ReadBatch::Parsed>(ReadBatch::Parsed{file, *state, read_and_parse(file)}));
  return parsed.back()->document ? &*parsed.back()->document : nullptr;
}

std::size_t documents_parsed() {
  return g_parsed.load();
}

}  // namespace detail
}  // namespace platform::profile
