// ReadBatch, the scope in which a thread's profile reads (profile.h) share their parses,
// and the parses it shares, which are internal to platform/profile.
// Thread: the batch's.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "platform/result.h"

namespace platform::profile {

// While one lives on a thread, that thread's reads share one parse of each file for as
// long as the file stays the same file with the same size and times, so a series of
// reads (the settings of a start) reads and parses a file once however long its lines.
// A rewrite through write_string renames a new file into place and is seen at once.
// Batches nest; the outermost one holds the parses. Thread: the creating thread's.
class ReadBatch {
 public:
  ReadBatch();
  ~ReadBatch();
  ReadBatch(const ReadBatch&) = delete;
  ReadBatch& operator=(const ReadBatch&) = delete;

  struct Parsed;  // one file's parse and the state of the file it came from; internal

 private:
  ReadBatch* outer_;
  std::vector<std::unique_ptr<Parsed>> parsed_;
  friend struct ReadBatchAccess;
};

namespace detail {

class IniDocument;  // ini_document.h

// The document of `file` for one read: from the thread's batch when the file is as it was
// parsed, else read and parsed now (and kept by the batch, if there is one). Null when the
// file is missing. Every read opens the file (atomic_file.h), also when its parse is
// kept, so an open that refuses sharing is seen: that and any other failure to read it is
// the error. `scratch` holds a parse made outside any batch.
Result<const IniDocument*> document_for_read(const std::filesystem::path& file,
                                             std::optional<IniDocument>& scratch);

// How many files the reads have parsed in this process (for tests).
std::size_t documents_parsed();

}  // namespace detail
}  // namespace platform::profile
