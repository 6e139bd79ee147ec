#include "platform/fs/background_sync.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fs/unique_fd.h"

namespace platform::fs {
namespace {

// The kernel reports a failed write-back to one sync only: the error a background sync
// saw must come back from finish, or the final sync would report a broken file as whole.
TEST(BackgroundSyncTest, FinishGivesTheErrorASyncReported) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  UniqueFd read_end(ends[0]), write_end(ends[1]);
  std::unique_ptr<BackgroundSync> sync = BackgroundSync::start(write_end.get());
  ASSERT_NE(sync, nullptr);
  sync->request();  // a pipe cannot be synced
  EXPECT_EQ(sync->finish(), EINVAL);
  EXPECT_EQ(sync->finish(), EINVAL);  // kept, and a second finish is harmless

  std::unique_ptr<BackgroundSync> second = BackgroundSync::start(write_end.get());
  ASSERT_NE(second, nullptr);
  second->request();
  second.reset();  // a writer giving up with a request outstanding ends the thread
}

}  // namespace
}  // namespace platform::fs
