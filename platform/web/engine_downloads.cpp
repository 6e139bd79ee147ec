#include "platform/web/engine_downloads.h"

#include <system_error>
#include "platform/fs/pending_file.h"
#include "platform/web/engine.h"

namespace platform::web {
namespace {

// A page's suggested download name as a plain file name: the last path part, without
// control bytes, never empty, "." or "..".
std::string safe_file_name(std::string name) {
  auto slash = name.find_last_of("/\\");
  if (slash != std::string::npos)
    name = name.substr(slash + 1);
  std::string clean;
  for (char c : name)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)
      clean += c;
  if (clean.empty() || clean == "." || clean == "..")
    clean = "download";
  return clean;
}

}  // namespace

EngineDownloads::EngineDownloads(DevToolsPipe& pipe, EngineDialogs& dialogs,
                                 std::filesystem::path staging)
    : pipe_(pipe), dialogs_(dialogs), staging_(std::move(staging)) {
  ui_thread_.detach();  // made while the engine connects, used on its UI thread
}

void EngineDownloads::on_begin(const DevToolsEvent& event, std::shared_ptr<Browser> browser) {
  ATELION_CHECK_THREAD(ui_thread_);
  const JsonView p(event.params);
  const std::string guid = p["guid"].text();
  Download download;
  download.browser = std::move(browser);
  download.item.id = next_id_++;
  download.item.url = p["url"].text();
  download.item.suggested_name = safe_file_name(p["suggestedFilename"].text());
  std::string target;
  bool dialog = false;
  DownloadHandler* handler =
      download.browser ? download.browser->client()->download_handler() : nullptr;
  if (handler)
    handler->on_before_download(*download.browser, download.item, &target, &dialog);
  if (handler && dialog) {
    // The engine's save dialog, starting at the handler's path; its answer is the path.
    auto chosen = dialogs_.save_file(*download.browser, target);
    target = chosen.value_or(std::string());
  }
  if (target.empty() || !std::filesystem::path(target).is_absolute()) {
    refused_.insert(guid);
    Json::Value cancel;
    cancel["guid"] = guid;
    pipe_.send("", "Browser.cancelDownload", cancel);
    return;
  }
  download.item.full_path = target;
  download.chosen = true;
  downloads_[guid] = std::move(download);
}

void EngineDownloads::on_progress(const DevToolsEvent& event) {
  ATELION_CHECK_THREAD(ui_thread_);
  const JsonView p(event.params);
  const std::string guid = p["guid"].text();
  const std::string state = p["state"].text();
  Download download;
  {
    auto it = downloads_.find(guid);
    if (it == downloads_.end()) {
      // A refused download that Chromium had already fetched (part of) stays staged
      // until it ends; then it goes.
      if (state != "inProgress" && refused_.erase(guid)) {
        std::error_code ec;
        std::filesystem::remove(staging_ / guid, ec);
      }
      return;
    }
    auto& item = it->second.item;
    item.received_bytes = static_cast<std::int64_t>(p["receivedBytes"].number());
    double total = p["totalBytes"].number();
    item.total_bytes = total > 0 ? static_cast<std::int64_t>(total) : -1;
    download = it->second;
    if (state != "inProgress")
      downloads_.erase(it);
  }
  DownloadItem& item = download.item;
  if (state == "completed") {
    // The file carries its final name only once it is whole and synced, also when it has
    // to be copied to another file system (platform/fs/pending_file.h).
    std::error_code ec;
    std::filesystem::path staged = staging_ / guid;
    std::filesystem::path final_path(item.full_path);
    std::filesystem::create_directories(final_path.parent_path(), ec);
    const bool placed = fs::move_into_place(staged, final_path).ok();
    if (!placed)
      std::filesystem::remove(staged, ec);
    item.in_progress = false;
    item.complete = placed;
    item.canceled = !placed;
  } else if (state == "canceled") {
    item.in_progress = false;
    item.canceled = true;
  }
  bool cancel = false;
  if (auto* handler = download.browser->client()->download_handler())
    handler->on_download_updated(*download.browser, item, &cancel);
  if (cancel && item.in_progress) {
    Json::Value stop;
    stop["guid"] = guid;
    pipe_.send("", "Browser.cancelDownload", stop);
  }
}

}  // namespace platform::web
