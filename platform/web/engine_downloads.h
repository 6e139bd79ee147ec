// EngineDownloads: the pages' downloads, from Chromium's first word to the file in place.
//
// Chromium names a download and writes it into the staging folder under its guid; the
// browser's download handler (or, when it asks, the engine's save dialog) says where it goes.
// A download without a place is cancelled, and what was staged of it removed once it ends; a
// completed one gets its final name only once it is whole.
//
// Thread: the engine's UI thread, where the handlers run (checked); so it needs no lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/thread_check.h"
#include "platform/web/browser.h"
#include "platform/web/devtools_pipe.h"
#include "platform/web/user_dialogs.h"

namespace platform::web {

class EngineDownloads {
 public:
  // `pipe` and `dialogs` must outlive it.
  EngineDownloads(DevToolsPipe& pipe, EngineDialogs& dialogs, std::filesystem::path staging);
  EngineDownloads(const EngineDownloads&) = delete;
  EngineDownloads& operator=(const EngineDownloads&) = delete;

  // Browser.downloadWillBegin, of the browser whose frame started it (null: none left).
  void on_begin(const DevToolsEvent& event, std::shared_ptr<Browser> browser);
  // Browser.downloadProgress.
  void on_progress(const DevToolsEvent& event);

 private:
  struct Download {
    std::shared_ptr<Browser> browser;
    DownloadItem item;
    bool chosen = false;
  };

  DevToolsPipe& pipe_;
  EngineDialogs& dialogs_;
  const std::filesystem::path staging_;
  ThreadChecker ui_thread_;                    // bound to the first caller, the UI thread
  std::map<std::string, Download> downloads_;  // by guid
  std::set<std::string> refused_;              // cancelled before they began; staged until done
  std::uint32_t next_id_ = 1;
};

}  // namespace platform::web
