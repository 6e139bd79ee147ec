// What the upload tests of the real client `nimbrel` share: the client logged in on the
// test platform, its sync dialog as a person sees it from outside (the window, its start
// button's text, the clicks), the stores' descriptors the page hands over, and what the
// platform was asked to register. Test-only code.
#pragma once

#include <json/json.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/win/types.h"
#include "testpeers/objstore/objstore_server.h"
#include "tests/mainframe/client_platform.h"
#include "tests/mainframe/client_process.h"

namespace upload_testing {

// How long the client may take to do what it does by itself (start, log in, upload).
inline constexpr int kEventTimeoutMs = mainframe::testing::kClientEventTimeoutMs;
inline constexpr const char* kSyncCaption = "文件上传同步";
// The person leaves the sync dialog open (the rule waits for a text that never comes);
// the test closes it once it has seen what it looks for.
inline constexpr const char* kKeepSyncDialogOpen = "dialog 文件上传同步 => wait 2 (不会出现)";
// Button 1's texts once a run has ended: "开始同步" enabled again, or "同步完成".
inline constexpr const char* kStartText = "开始同步";
inline constexpr const char* kDoneText = "同步完成";
inline constexpr const char* kObjectBucket = "design-files";
// A step a person waits for when the client acts at once: far below the platform's own
// request limit (which a client that holds its thread would wait out), far above what a
// loaded two-core machine takes.
inline constexpr int kPromptMs = 20000;

class UploadClientTest : public mainframe::testing::ClientProcessTest {
 protected:
  // The platform with requests.html making `calls`, the client started with `rules` and
  // logged in.
  void StartLoggedIn(const Json::Value& calls, const std::vector<std::string>& rules);
  // The same in two steps, for what must be in place between them.
  void StartPlatformWithCalls(const Json::Value& calls);
  void StartClientLoggedIn(const std::vector<std::string>& rules);

  // The client's sync dialog, kNoWindow while none is up.
  platform::win::Hwnd SyncDialog() const;
  // The text of the dialog's start button (control 1), "" without one; whether it is
  // enabled.
  std::string StartButtonText(platform::win::Hwnd dialog, bool* enabled = nullptr) const;
  // Whether the run of `dialog` has ended.
  bool RunEnded(platform::win::Hwnd dialog) const;
  // A person's click on control `id` of `dialog`.
  void Click(platform::win::Hwnd dialog, int id);
  // Waits for a sync dialog and for its run to end, then closes it (关闭) and waits for it
  // to go; false, with the test failed, when any of it did not come.
  bool CloseSyncDialogAfterItsRun();

  // The requests the platform got to register a file (SynFileInfo).
  size_t Registrations();
  // The boxes of the transcript whose text holds `text`.
  std::vector<std::string> BoxesHolding(const std::string& text) const;

  // The page's descriptor of an object store.
  static std::string ObjectStoreInfo(const testpeers::objstore::ObjstoreServer& server,
                                     const testpeers::objstore::ServerOptions& keys);
  // The page's UploadFileNewVer of `name` in the work folder's 建筑/平面, to /prj/dir.
  Json::Value UploadCall(const std::string& serverInfo, const std::string& name) const;
  // The work folder's copy of `name` that UploadCall uploads.
  std::filesystem::path UploadedCopy(const std::string& name) const;
};

Json::Value Call(const std::string& name, const Json::Value& args);
// `bytes` bytes that differ from `seed` to `seed`.
std::string Bytes(size_t bytes, unsigned seed);

}  // namespace upload_testing
