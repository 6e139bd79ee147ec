// CDirectoryChangeHandlerMonitor: the application's handler of the work-folder watch.
// It flags a monitored record as modified when its copy changes on disk (a drawing saved
// in AutoCAD, say), makes the main frame remind the user (message 2214) and
// tells a running sync dialog; a removed copy that was not modified leaves the list.
//
// The kit reports full paths; the list's keys are paths relative to the work folder, so
// each path is made relative to the watched folder before it is looked up.
//
// A notice says only that something may have changed: whether a copy's content changed
// is told by its stamp (size, last-write time, file id) against the one the record keeps.
// Thread: the main (UI) thread, where the folder-change kit delivers; OnMonitoredFileChanged
// also on the page's thread, for a copy looked at before a handler uses it (the lock covers
// the record, and the main frame's reminder is sent, as from the main thread).
#pragma once

#include <string>

#include "platform/win/folder_watch.h"

class CMonitoredFileService;

class CDirectoryChangeHandlerMonitor : public platform::win::FolderChangeHandler {
 public:
  // `files` must outlive the handler.
  explicit CDirectoryChangeHandlerMonitor(CMonitoredFileService& files) : m_files(files) {}

  // A file added under a listed name is a change of that copy.
  void on_file_added(const std::string& path) override;
  void on_file_removed(const std::string& path) override;
  // Counts only when the new path holds ".dwg" (case-sensitive).
  void on_file_name_changed(const std::string& old_path, const std::string& new_path) override;
  void on_file_modified(const std::string& path) override;
  // Lost changes: every listed copy is looked at again. Folders of the tree that the
  // user's watches do not cover: the user is told once.
  void on_read_error(const std::string& folder, platform::win::Uint error) override;

  // The change filter, for a path in the keys' form: AutoCAD's temporary, backup and
  // lock files ("tmp", "bak", "dwl", "dwl2", in any case) and names without a '.' are
  // ignored, and so is a listed copy whose size, last-write time and file id are as the
  // list knows them (an attribute change alone is no edit); otherwise the record is
  // flagged and the main frame told when the change is news (not reported yet, or the
  // record was not modified), and the sync dialog hears of it.
  void OnMonitoredFileChanged(const std::string& strKey);

 private:
  CMonitoredFileService& m_files;
};
