/*
 * Drives the real client's sync dialog from outside, by window titles and posted messages, and
 * reads results back from the client's transcript and the platform's recorded requests. The
 * platform and its settings have to be in place before the client starts, so StartLoggedIn runs
 * its two halves in that order. Closing a dialog rests on a chain of lookups: SyncDialog finds the
 * window, StartButtonText reads its button, and RunEnded judges the run by that text and the
 * enabled state. The JSON builders produce the calls that the page makes on the client.
 */
#include "tests/upload/upload_client.h"

#include <algorithm>

#include "client/transfer/testing/ftp_test_peers.h"
#include "platform/text/base64.h"
#include "platform/ui/paint/ui_types.h"
#include "platform/win/messages.h"
#include "platform/win/windows.h"
#include "testkit/child_process.h"

namespace upload_testing {

namespace win = platform::win;
namespace ui = platform::ui;
using mainframe::testing::JsonText;

namespace {

constexpr const char* kSynFileInfo = "/tlweb/api/DesignEngine/SynFileInfo";
// What button 1 shows: before and after a run, during it, while records go, at its end.
constexpr const char* kStartButtonTexts[] = {kStartText, "取消同步", "正在同步", kDoneText};

}  // namespace

Json::Value Call(const std::string& name, const Json::Value& args) {
  Json::Value call;
  call["name"] = name;
  call["args"] = args;
  return call;
}

std::string Bytes(size_t bytes, unsigned seed) {
  return nsFTP::testing::PatternBytes(bytes, seed);
}

void UploadClientTest::StartLoggedIn(const Json::Value& calls,
                                     const std::vector<std::string>& rules) {
  ASSERT_NO_FATAL_FAILURE(StartPlatformWithCalls(calls));
  ASSERT_NO_FATAL_FAILURE(StartClientLoggedIn(rules));
}

void UploadClientTest::StartPlatformWithCalls(const Json::Value& calls) {
  ASSERT_NO_FATAL_FAILURE(StartPlatform());
  SetCalls(calls);
  WriteSettings();
}

void UploadClientTest::StartClientLoggedIn(const std::vector<std::string>& rules) {
  ASSERT_NO_FATAL_FAILURE(StartClient(rules));
  // The page's answer under "login" is the sign that the client is ready; the client's stderr is
  // printed when it does not come.
  ASSERT_TRUE(testkit::WaitFor([&] { return Answer("login").has_value(); }, kEventTimeoutMs))
      << Stderr();
}

win::Hwnd UploadClientTest::SyncDialog() const {
  // Caption and process id must both match, so a dialog of the same title in another process is
  // passed over. Without a started client the result is kNoWindow.
  for (win::Hwnd hwnd : win::enum_windows())
    if (auto info = win::get_window_info(hwnd);
        info && info->title == kSyncCaption && client_ && info->process == client_->pid())
      return hwnd;
  return win::kNoWindow;
}

std::string UploadClientTest::StartButtonText(win::Hwnd dialog, bool* enabled) const {
  for (win::Hwnd child : win::get_children(dialog)) {
    auto info = win::get_window_info(child);
    // The button is recognised by its text, not by its control id, so a new button text in the
    // client has to be added to kStartButtonTexts or the button is no longer found.
    if (info && std::find(std::begin(kStartButtonTexts), std::end(kStartButtonTexts),
                          info->title) != std::end(kStartButtonTexts)) {
      // Written only when the button is found: a caller has to set its own default first, as
      // RunEnded does with false.
      if (enabled)
        *enabled = info->enabled();
      return info->title;
    }
  }
  return "";
}

bool UploadClientTest::RunEnded(win::Hwnd dialog) const {
  bool enabled = false;
  const std::string text = StartButtonText(dialog, &enabled);
  // Before its run the button shows the start text too, but disabled.
  return text == kDoneText || (text == kStartText && enabled);
}

void UploadClientTest::Click(win::Hwnd dialog, int id) {
  EXPECT_TRUE(
      win::post_message(dialog, win::WM_COMMAND, ui::make_command_wparam(id, ui::BN_CLICKED), 0)
          .ok());
}

bool UploadClientTest::CloseSyncDialogAfterItsRun() {
  win::Hwnd dialog = win::kNoWindow;
  const bool ended = testkit::WaitFor(
      [&] {
        // Looked up again at each poll, because the dialog may not be up yet; the handle of the
        // last poll is the one clicked and watched below.
        dialog = SyncDialog();
        return dialog != win::kNoWindow && RunEnded(dialog);
      },
      kEventTimeoutMs);
  if (!ended) {
    ADD_FAILURE() << "the sync dialog's run did not end\n" << Transcript() << Stderr();
    return false;
  }
  Click(dialog, ui::IDCANCEL);
  if (!testkit::WaitFor([&] { return !win::is_window(dialog); }, kPromptMs)) {
    ADD_FAILURE() << "the sync dialog did not close\n" << Transcript() << Stderr();
    return false;
  }
  return true;
}

size_t UploadClientTest::Registrations() {
  return QueriesOf(kSynFileInfo).size();
}

std::vector<std::string> UploadClientTest::BoxesHolding(const std::string& text) const {
  std::vector<std::string> boxes;
  const std::string transcript = Transcript();
  size_t start = 0;
  while (start < transcript.size()) {
    size_t end = transcript.find('\n', start);
    // A last line without a newline still counts: for "a\nb" the second search finds nothing, end
    // becomes 3, start becomes 4 and the loop stops.
    if (end == std::string::npos)
      end = transcript.size();
    const std::string line = transcript.substr(start, end - start);
    if (line.rfind("message|", 0) == 0 && line.find(text) != std::string::npos)
      boxes.push_back(line);
    start = end + 1;
  }
  return boxes;
}

std::string UploadClientTest::ObjectStoreInfo(const testpeers::objstore::ObjstoreServer& server,
                                              const testpeers::objstore::ServerOptions& keys) {
  Json::Value store;
  store["FTPType"] = 2;
  // The endpoint, user id and password go in as base64, while the bucket names stay plain text.
  store["FileServer"] = platform::text::base64_encode(server.ip_endpoint());
  store["FileBucket"] = kObjectBucket;
  store["FileBucketCHName"] = mainframe::testing::kBucket;
  store["FileUserId"] = platform::text::base64_encode(keys.key_id);
  store["FileUserPWD"] = platform::text::base64_encode(keys.secret);
  store["Id"] = 6;
  return JsonText(store);
}

Json::Value UploadClientTest::UploadCall(const std::string& serverInfo,
                                         const std::string& name) const {
  // The arguments are positional. The DisplayPath here has to agree with the folder in
  // UploadedCopy, or the call names a file other than the one the test wrote.
  Json::Value args(Json::arrayValue);
  args.append(ClientParam());
  args.append(serverInfo);
  args.append(R"({"Id":7,"PMId":4,"DisplayPath":"建筑/平面","FTPPath":"/prj/dir"})");
  args.append(name);
  return Call("UploadFileNewVer", args);
}

std::filesystem::path UploadClientTest::UploadedCopy(const std::string& name) const {
  return LocalCopy(name, "建筑/平面");
}

}  // namespace upload_testing
