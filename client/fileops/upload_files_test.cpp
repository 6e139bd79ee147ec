// The facade's upload: the sync dialog over object storage, as a page's upload runs it,
// closed by a person once the run has ended.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "client/download/progress_dlg.h"
#include "client/download/testing/progress_fixture.h"
#include "client/fileops/file_client.h"
#include "client/transfer/testing/ftp_test_peers.h"
#include "client/upload/sync_resources.h"
#include "platform/win/messages.h"
#include "testpeers/objstore/objstore_server.h"
#include "testpeers/platform/platform_server.h"

namespace {

namespace stdfs = std::filesystem;
namespace ui = platform::ui;
namespace win = platform::win;
using download::testing::CProgressTest;
using nsFTP::testing::PatternBytes;
using nsFTP::testing::ReadFileBytes;
using nsFTP::testing::WriteFileBytes;
using testpeers::objstore::ObjstoreServer;
using testpeers::objstore::ServerOptions;
using testpeers::test_platform::PlatformServer;

constexpr const char* kBucket = "design-files";
constexpr auto kCloseWait = std::chrono::seconds(60);

// Once `ready` holds, clicks Close until the dialog is gone: a close during the run is
// ignored, the first one after it ends the dialog.
class CCloser {
 public:
  explicit CCloser(std::function<bool()> ready) : m_ready(std::move(ready)) {
    // UploadFiles blocks the test's thread while its dialog is modal, so the clicks have to come
    // from a second one. It starts in the constructor's body, when the window handle and the quit
    // flag are already initialised.
    m_thread = std::thread([this] {
      const auto deadline = std::chrono::steady_clock::now() + kCloseWait;
      while (!m_quit && std::chrono::steady_clock::now() < deadline) {
        const win::Hwnd hwnd = m_hwnd;
        // Nothing is posted before the dialog has reported its window and `ready` holds. A post
        // that fails means the window is gone, which ends the thread.
        if (hwnd != win::kNoWindow && m_ready() &&
            !win::post_message(hwnd, win::WM_COMMAND,
                               ui::make_command_wparam(ui::IDCANCEL, ui::BN_CLICKED), 0)
                 .ok())
          return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    });
  }
  ~CCloser() {
    // The flag goes first so that the join waits for little more than one 50 ms pause. Without the
    // join, destroying a running std::thread would end the process.
    m_quit = true;
    m_thread.join();
  }
  void DialogShown(win::Hwnd hwnd) { m_hwnd = hwnd; }

 private:
  std::function<bool()> m_ready;
  // Written on the dialog's thread and read on the closer's, hence atomic.
  std::atomic<win::Hwnd> m_hwnd{win::kNoWindow};
  std::atomic<bool> m_quit{false};
  std::thread m_thread;
};

class UploadFilesTest : public CProgressTest {};

TEST_F(UploadFilesTest, TheQueueGoesToTheBucketThroughTheSyncDialog) {
  RegisterSyncResources();
  auto platformServer = PlatformServer::start();
  ASSERT_TRUE(platformServer.ok()) << platformServer.error().message;
  ServerOptions keys;
  ObjstoreServer store(keys);
  ASSERT_TRUE(store.started()) << store.error();

  const std::string local = L("平面图.png");
  // 700 * 1024 + 5 is 716805 bytes, no multiple of 1024, so a lost tail would show in the
  // comparison.
  const std::string bytes = PatternBytes(700 * 1024 + 5, 9);
  WriteFileBytes(local, bytes);
  const stdfs::path stored = store.object_path(kBucket, "项目/平面图.png");
  // Declared after `stored`, which the lambda holds by reference, so the thread is joined before
  // the path goes.
  CCloser closer([&] { return stdfs::exists(stored); });
  m_user.on_dialog(IDD_SYNC, [&](const ui::DialogShown& shown) { closer.DialogShown(shown.hwnd); });

  CFileClient client;
  client.SetServerFromFileInfo(
      {.nTransferType = kTransferObjectStorage,
       .strServer = store.ip_endpoint(),
       .strBucket = kBucket,
       .strUser = keys.key_id,
       .strPassword = keys.secret,
       .strEngineService = platformServer.value().url("/tlweb/api/DesignEngine")});
  // The six lists run in parallel, one entry each for the one file. The remote path's leading
  // slash is not part of the object's key in the store.
  EXPECT_EQ(client.UploadFiles({local}, {"/项目/平面图.png"}, {7}, {1}, {0}, {""}, 0, 0), 1);
  // Compared inside EXPECT_TRUE, so a mismatch does not print both buffers.
  EXPECT_TRUE(ReadFileBytes(stored) == bytes);
  EXPECT_EQ(store.unfinished_upload_count(), 0);
}

}  // namespace
