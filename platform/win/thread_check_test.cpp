// The thread checks (platform/thread_check.h) and the window stand-in's entry points that use
// them: a call from the wrong thread ends the process in the checking builds.
#include "platform/thread_check.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/thread_owned.h"

#include "platform/win/messages.h"
#include "platform/win/test_desktop.h"

namespace platform::win {
namespace {

// Runs `call` on a thread of its own and waits for it.
template <class Call>
void on_other_thread(Call call) {
  std::thread other(call);
  other.join();
}

TEST(ThreadCheckerTest, OwnerIsTheMakingThreadOrAfterDetachTheNextCaller) {
  ThreadChecker made_here;
  EXPECT_TRUE(made_here.on_owning_thread());
  bool elsewhere = true;
  on_other_thread([&] { elsewhere = made_here.on_owning_thread(); });
  EXPECT_FALSE(elsewhere);

  ThreadChecker handed_over;
  handed_over.detach();
  bool first_caller = false;
  on_other_thread([&] { first_caller = handed_over.on_owning_thread(); });
  EXPECT_TRUE(first_caller);
  EXPECT_FALSE(handed_over.on_owning_thread());
}

class ThreadCheckDeathTest : public ::testing::Test {
 protected:
  void SetUp() override {
#if !defined(ATELION_THREAD_CHECKS)
    GTEST_SKIP() << "the thread checks are off in this build";
#endif
    // The child runs the test again from the start, so that only its own threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
  testing::TestDesktop desktop_;
};

TEST_F(ThreadCheckDeathTest, FailedCheckNamesThePlaceAndAborts) {
  EXPECT_DEATH(
      {
        ThreadChecker checker;
        on_other_thread([&] { ATELION_CHECK_THREAD(checker); });
      },
      "thread_check_test.cpp:[0-9]+: wrong thread: checker");
}

TEST_F(ThreadCheckDeathTest, AValueOfOneThreadIsNeitherReadNorWrittenFromAnother) {
  ThreadChecker owner;
  ThreadOwned<std::string> title(owner, "plan");
  title = "section";
  EXPECT_EQ(title, "section");
  EXPECT_FALSE(title->empty());
  EXPECT_DEATH(on_other_thread([&] { title = "elevation"; }), "wrong thread: owner_");
  // The read itself is the misuse under test.
  EXPECT_DEATH(on_other_thread([&] { (void)title->size(); }), "wrong thread: owner_");
}

TEST_F(ThreadCheckDeathTest, ModalLoopEndedFromAnotherThreadAborts) {
  // end() wakes the calling thread's queue: from another thread the loop would sleep on.
  EXPECT_DEATH(
      {
        ModalLoop loop;
        loop.end(1);  // binds the loop to this thread
        on_other_thread([&] { loop.end(2); });
      },
      "wrong thread: thread_");
}

}  // namespace
}  // namespace platform::win
