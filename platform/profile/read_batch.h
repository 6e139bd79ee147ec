// The parses that a ReadBatch shares (profile.h). Internal to platform/profile.
// Thread: the batch's.
#pragma once

#include <cstddef>
#include <filesystem>

#include "platform/profile/ini_document.h"
#include "platform/profile/profile.h"

namespace platform::profile::detail {

// The document of `file` for one read: from the thread's batch when the file is as it was
// parsed, else read and parsed now (and kept by the batch, if there is one). Null when the
// file is missing. Every read opens the file (atomic_file.h), also when its parse is
// kept, so an open that refuses sharing is seen: that and any other failure to read it is
// the error. `scratch` holds a parse made outside any batch.
Result<const IniDocument*> document_for_read(const std::filesystem::path& file,
                                             std::optional<IniDocument>& scratch);

// How many files the reads have parsed in this process (for tests).
std::size_t documents_parsed();

}  // namespace platform::profile::detail
