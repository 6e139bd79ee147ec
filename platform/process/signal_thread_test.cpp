#include "platform/process/signal_thread.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::process {
namespace {

constexpr auto kWaitLimit = std::chrono::seconds(10);

struct sigaction CurrentAction(int number) {
  struct sigaction action {};
  ::sigaction(number, nullptr, &action);
  return action;
}

// The signals raised reach the body in order, the owner's end as kStopped, and the
// signals get their default actions back.
TEST(SignalThreadTest, TheBodyGetsTheSignalsInOrderAndTheEnd) {
  std::mutex lock;
  std::vector<int> heard;
  {
    SignalThread thread({SIGTERM, SIGINT}, true, [&](SignalThread& signals) {
      for (;;) {
        const int got = signals.next(-1);
        std::lock_guard<std::mutex> guard(lock);
        heard.push_back(got);
        if (got == SignalThread::kStopped)
          return;
      }
    });
    EXPECT_NE(CurrentAction(SIGTERM).sa_handler, SIG_DFL);
    ::raise(SIGINT);
    ::raise(SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
    for (;;) {
      {
        std::lock_guard<std::mutex> guard(lock);
        if (heard.size() >= 2 || std::chrono::steady_clock::now() > deadline)
          break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  EXPECT_EQ(heard, (std::vector<int>{SIGINT, SIGTERM, SignalThread::kStopped}));
  EXPECT_EQ(CurrentAction(SIGTERM).sa_handler, SIG_DFL);
  EXPECT_EQ(CurrentAction(SIGINT).sa_handler, SIG_DFL);
}

// A wait with a limit ends at it when no signal came, the end is told to every later wait,
// and the handler keeps SA_RESTART only where asked.
TEST(SignalThreadTest, AWaitEndsAtItsLimitAndRestartIsAsAsked) {
  constexpr int kNone = -2;
  std::atomic<int> first{kNone};
  std::atomic<int> after_end{kNone};
  {
    SignalThread thread({SIGTERM}, false, [&](SignalThread& signals) {
      first = signals.next(20);
      while (signals.next(-1) != SignalThread::kStopped) {
      }
      after_end = signals.next(-1);
    });
    EXPECT_EQ(CurrentAction(SIGTERM).sa_flags & SA_RESTART, 0);
    const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
    while (first == kNone && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(first.load(), SignalThread::kTimedOut);
  EXPECT_EQ(after_end.load(), SignalThread::kStopped);
  {
    SignalThread thread({SIGTERM}, true, [](SignalThread&) {});
    EXPECT_NE(CurrentAction(SIGTERM).sa_flags & SA_RESTART, 0);
  }
}

}  // namespace
}  // namespace platform::process
