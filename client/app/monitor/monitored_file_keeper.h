// Keeps the user's monitored-file archive in step with the list in memory, so that a
// crash forgets no copy that holds edits not yet uploaded. From the login that loaded it
// the list follows its archive: every change of the records it stores (a record flagged,
// unflagged, added or removed modified, its reference text set) rewrites the file at
// once, through the one atomic rewrite, and nothing else ever deletes it. The file is let
// go when the session's list ends (the document closes, the program exits, another login
// loads its own list); an emptied list then leaves it as it stands.
//
// Thread: any. Its own lock makes one write at a time, and the records are taken inside
// it, so a later state is never overwritten by an earlier one.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "client/transfer/oss_file_info.h"
#include "platform/mutex.h"
#include "platform/result.h"

class CMonitoredFileKeeper {
 public:
  // Gives `visit` each record the archive stores, in the list's order, under the list's
  // lock.
  using ForEachStored = std::function<void(const std::function<void(const OSSFileInfo&)>& visit)>;

  // What a file holds, in a form that compares (the stored form differs each time a
  // password is protected): taken from the records read before they move into the list.
  class Held {
   public:
    explicit Held(const std::vector<std::unique_ptr<OSSFileInfo>>& records);

   private:
    friend class CMonitoredFileKeeper;
    std::string m_strForm;
  };

  // From now on `path`, which holds `held`, follows the list.
  void Follow(const std::filesystem::path& path, Held held);
  // The file keeps what it holds and follows no more.
  void Release();
  // Whether a file follows the list.
  bool Following() const;

  // Writes the records `forEachStored` gives to the followed file when they differ from
  // what the file holds; they are only copied (to be written outside the list's lock)
  // when they do. A failed write is tried again at the next change. `storedChanged`
  // false says the caller changed nothing the file stores: then only a failed write is
  // tried again, and the list is not looked at. False when nothing follows
  // (`forEachStored` is then not called).
  bool Keep(const ForEachStored& forEachStored, bool storedChanged = true);
  // Success, or the failure of the last write while the followed file is behind the list.
  platform::Result<void> LastWrite() const;
  // Writes `records` to `path` now (a list that follows no file, saved on request).
  static platform::Result<void> WriteTo(const std::filesystem::path& path,
                                        const std::vector<OSSFileInfo>& records);

 private:
  mutable platform::Mutex m_lock;
  std::optional<std::filesystem::path> m_path ATELION_GUARDED_BY(m_lock);
  // What the followed file holds, as Held has it.
  std::string m_strHeld ATELION_GUARDED_BY(m_lock);
  // The last write failed: the file is behind the list, for m_behindBy.
  bool m_bBehind ATELION_GUARDED_BY(m_lock) = false;
  platform::Error m_behindBy ATELION_GUARDED_BY(m_lock);
};
