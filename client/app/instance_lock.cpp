// CAtelionApp: one client per user.
//
// The instance check looks for a running client's main frame, which a client has only once
// it is through its splash: two clients started at the same moment would each miss the
// other and both log in. So a start takes the user's instance lock before the check (a
// lock file the kernel frees when its holder ends, also when it dies). A start that finds
// it held waits for the holder's main frame and activates it as the check does.
#include <chrono>
#include <thread>

#include "client/app/atelion_app.h"
#include "platform/fs/folders.h"
#include "platform/fs/win_error.h"

namespace {

constexpr const char* kInstanceLockName = "nimbrel.lock";
// How long a start waits for the holder of the lock to show its main frame: past a splash
// that waits for the server (-autostart waits 10 s, the probe up to 10 s more).
constexpr std::chrono::milliseconds kInstanceStartWaitMs{60000};
constexpr std::chrono::milliseconds kInstancePollMs{50};

}  // namespace

std::filesystem::path CAtelionApp::InstanceLockPath() {
  return platform::fs::temp_folder() / "Atelion" / kInstanceLockName;
}

CAtelionApp::InstanceLock CAtelionApp::TakeInstanceLock() {
  if (m_instanceLock.held())
    return InstanceLock::kTaken;
  const std::filesystem::path path = InstanceLockPath();
  if (!platform::fs::ensure_folder(path.parent_path()))
    return InstanceLock::kUnavailable;
  platform::Result<platform::fs::LockFile> lock =
      platform::fs::LockFile::acquire(path, platform::fs::kNoWait, 0600);
  if (lock.ok()) {
    m_instanceLock = std::move(lock).value();
    return InstanceLock::kTaken;
  }
  return lock.error().code == platform::fs::ERROR_SHARING_VIOLATION ? InstanceLock::kHeldElsewhere
                                                                    : InstanceLock::kUnavailable;
}

bool CAtelionApp::ClaimSingleInstance() {
  const auto deadline = std::chrono::steady_clock::now() + kInstanceStartWaitMs;
  for (;;) {
    // Without a place for the lock, the check alone decides, as it always did.
    if (TakeInstanceLock() != InstanceLock::kHeldElsewhere)
      return !ActivateRunningInstance();
    if (ActivateRunningInstance())
      return false;
    // A client that is starting keeps the user's eyes on its own splash and boxes.
    if (std::chrono::steady_clock::now() >= deadline)
      return false;
    std::this_thread::sleep_for(kInstancePollMs);
  }
}
