/*
 * Exercises sends, posts, thread messages, timers and modal loops with real threads, on a fresh
 * desktop for each test. The test body's thread usually owns a window of its own; UiThread
 * supplies a second thread with a window and a loop where the receiver must live elsewhere. Window
 * procedures write into locals of the test, so every thread that may run them is joined before
 * those locals go. Answers are chosen so that a handled message can be told from the 0 a failed
 * send gives.
 */
#include "platform/win/messages.h"

#include <stdlib.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <future>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/win/clock.h"
#include "platform/win/errors.h"
#include "platform/win/process_identity.h"
#include "platform/win/test_desktop.h"
#include "platform/win/windows.h"

namespace platform::win {
namespace {

using ::testing::ElementsAre;

constexpr Uint WM_ASK = WM_USER + 1;
constexpr Uint WM_ASK_BACK = WM_USER + 2;
constexpr Uint WM_STOP = WM_USER + 3;

// The window belongs to the calling thread, so a test that wants a receiver on another thread must
// call this there.
Hwnd make(const std::string& title, WindowProc proc) {
  CreateParams params;
  params.class_name = "MsgTest";
  params.title = title;
  return create_window(params, std::move(proc)).value();
}

// A thread with one window that runs a message loop until WM_STOP, as a UI thread does.
class UiThread {
 public:
  explicit UiThread(WindowProc proc) {
    std::promise<Hwnd> made;
    auto ready = made.get_future();
    // The promise is moved in, and the lambda is mutable because set_value changes it.
    thread_ = std::thread([proc = std::move(proc), made = std::move(made)]() mutable {
      Hwnd hwnd = make("ui", [proc](Hwnd h, Uint message, WParam w, LParam l) -> LResult {
        // Taken before proc sees it, so a test's procedure cannot swallow the message the
        // destructor relies on to end the loop.
        if (message == WM_STOP) {
          post_quit_message(0);
          return 0;
        }
        return proc ? proc(h, message, w, l) : 0;
      });
      // Given out before the loop starts; a message sent or posted in between waits until
      // get_message takes it.
      made.set_value(hwnd);
      Msg msg;
      while (get_message(&msg))
        dispatch_message(msg);
    });
    // Blocks until the window exists, so hwnd() is usable as soon as the constructor returns.
    hwnd_ = ready.get();
  }
  ~UiThread() {
    // A thread whose window is gone has ended already.
    (void)post_message(hwnd_, WM_STOP, 0, 0);
    // Needed before the members go, as destroying a joinable std::thread terminates the program.
    // It also lets proc refer to locals declared before the UiThread, which outlive its thread.
    thread_.join();
  }
  Hwnd hwnd() const { return hwnd_; }

 private:
  std::thread thread_;
  Hwnd hwnd_ = kNoWindow;
};

class MessagesTest : public ::testing::Test {
 protected:
  // Runs even when a failed ASSERT left the test early, so a virtual clock does not carry over
  // into the next test.
  void TearDown() override { use_real_clock(); }
  // Built before the test body runs, so the first message call already sees the temporary desktop.
  testing::TestDesktop desktop_;
};

TEST_F(MessagesTest, SameThreadSendIsADirectCallAndCopyDataIsACopy) {
  std::string seen;
  const void* seen_address = nullptr;
  Hwnd hwnd = make("w", [&](Hwnd, Uint message, WParam wparam, LParam lparam) -> LResult {
    if (message != WM_COPYDATA)
      return static_cast<LResult>(wparam) * 2;
    auto* copy = reinterpret_cast<const CopyDataStruct*>(lparam);
    seen.assign(static_cast<const char*>(copy->lpData), copy->cbData);
    seen_address = copy->lpData;
    return static_cast<LResult>(copy->dwData);
  });
  EXPECT_EQ(send_message(hwnd, WM_USER, 21, 0), 42);
  const char bytes[] = "abc\0def";
  // Seven bytes with a zero in the middle: a copy that stopped at the zero would deliver only the
  // first three.
  CopyDataStruct copy{77, 7, bytes};
  EXPECT_EQ(send_message(hwnd, WM_COPYDATA, 0, reinterpret_cast<LParam>(&copy)), 77);
  EXPECT_EQ(seen, std::string("abc\0def", 7));
  // Even a direct call on the same thread must hand over a copy, not the sender's buffer.
  EXPECT_NE(seen_address, static_cast<const void*>(bytes));
  // Malformed copy data never reaches the window.
  CopyDataStruct broken{1, 10, nullptr};
  // The procedure would answer dwData, here 1, so 0 shows it was not called.
  EXPECT_EQ(send_message(hwnd, WM_COPYDATA, 0, reinterpret_cast<LParam>(&broken)), 0);
  EXPECT_EQ(send_message(hwnd, WM_COPYDATA, 0, 0), 0);
  EXPECT_EQ(send_message(kNoWindow, WM_USER, 1, 0), 0);
}

TEST_F(MessagesTest, CrossThreadSendCarriesCopyDataAndAnswers) {
  // Atomic because the UI thread writes it and the test's thread reads it.
  std::atomic<bool> in_send{false};
  UiThread ui([&](Hwnd, Uint message, WParam wparam, LParam lparam) -> LResult {
    if (message != WM_COPYDATA)
      return 0;
    in_send = in_send_message();
    auto* copy = reinterpret_cast<const CopyDataStruct*>(lparam);
    const auto* data = static_cast<const unsigned char*>(copy->lpData);
    LResult sum = 0;
    for (std::uint32_t i = 0; i < copy->cbData; ++i)
      sum += data[i];
    return sum + static_cast<LResult>(copy->dwData) + static_cast<LResult>(wparam);
  });
  // Bytes count 0 to 255 and wrap: 16 full rounds and 64 more. They sum to 524256, and with dwData
  // 1000 and wparam 5 the answer must be 525261, so a lost or changed byte shows.
  std::vector<unsigned char> payload(4160);
  for (std::size_t i = 0; i < payload.size(); ++i)
    payload[i] = static_cast<unsigned char>(i);
  LResult expected = 0;
  for (unsigned char c : payload)
    expected += c;
  CopyDataStruct copy{1000, static_cast<std::uint32_t>(payload.size()), payload.data()};
  EXPECT_EQ(send_message(ui.hwnd(), WM_COPYDATA, 5, reinterpret_cast<LParam>(&copy)),
            expected + 1005);
  EXPECT_TRUE(in_send);
}

TEST_F(MessagesTest, ReceiverThatAsksBackIsAnsweredWhileTheSenderWaits) {
  Hwnd mine = make("sender", [](Hwnd, Uint message, WParam wparam, LParam) -> LResult {
    return message == WM_ASK_BACK ? static_cast<LResult>(wparam) + 1 : 0;
  });
  UiThread ui([&](Hwnd, Uint message, WParam wparam, LParam) -> LResult {
    if (message != WM_ASK)
      return 0;
    // Asks the waiting sender, which must serve this while it waits.
    return send_message(mine, WM_ASK_BACK, wparam * 10, 0) * 100;
  });
  // The receiver gets 4 and asks back with 40, the sender's window answers 41, and the receiver
  // returns 41 * 100 = 4100. This thread runs no loop, so the question back can only be handled
  // inside this send_message.
  EXPECT_EQ(send_message(ui.hwnd(), WM_ASK, 4, 0), 4100);
}

TEST_F(MessagesTest, TwoThreadsAskingEachOtherAtOnceDoNotDeadlock) {
  constexpr int kRounds = 200;
  // The first procedure needs a handle that does not exist yet when it is made. It is filled in
  // before either WM_ASK_BACK is posted.
  std::atomic<Hwnd> second_window{kNoWindow};
  // Counts right answers only, so the wait below ends just when all 2 * 200 = 400 sends were
  // answered correctly.
  std::atomic<int> answered{0};
  UiThread first([&](Hwnd, Uint message, WParam wparam, LParam) -> LResult {
    if (message == WM_ASK)
      return static_cast<LResult>(wparam) + 1;
    if (message == WM_ASK_BACK) {
      // Sends to the other thread while that one sends to this one.
      for (int i = 0; i < kRounds; ++i)
        if (send_message(second_window, WM_ASK, i, 0) == i + 1)
          ++answered;
    }
    return 0;
  });
  UiThread second([&](Hwnd, Uint message, WParam wparam, LParam) -> LResult {
    if (message == WM_ASK)
      return static_cast<LResult>(wparam) + 1;
    if (message == WM_ASK_BACK) {
      for (int i = 0; i < kRounds; ++i)
        if (send_message(first.hwnd(), WM_ASK, i, 0) == i + 1)
          ++answered;
    }
    return 0;
  });
  second_window = second.hwnd();
  // Posted, not sent: a send would hold this thread until the first window had done all its
  // rounds, and the two would never ask at the same time.
  ASSERT_TRUE(post_message(first.hwnd(), WM_ASK_BACK, 0, 0).ok());
  ASSERT_TRUE(post_message(second.hwnd(), WM_ASK_BACK, 0, 0).ok());
  // Both loops finish their rounds; the answers prove it.
  while (answered < 2 * kRounds)
    std::this_thread::yield();
  EXPECT_EQ(answered, 2 * kRounds);
}

TEST_F(MessagesTest, PostsArriveInOrderAndCopyDataCannotBePosted) {
  std::vector<WParam> got;
  Hwnd hwnd = make("w", [&](Hwnd, Uint message, WParam wparam, LParam) -> LResult {
    if (message == WM_USER)
      got.push_back(wparam);
    return 0;
  });
  std::thread poster([&] {
    for (WParam i = 1; i <= 4; ++i)
      ASSERT_TRUE(post_message(hwnd, WM_USER, i, 0).ok());
  });
  // With the poster done, all four messages are queued before the loop below looks at them.
  poster.join();
  Msg msg;
  // The size is checked first, because get_message would wait forever once the fourth message is
  // taken.
  while (got.size() < 4 && get_message(&msg))
    dispatch_message(msg);
  EXPECT_THAT(got, ElementsAre(1, 2, 3, 4));
  ASSERT_TRUE(post_message(hwnd, WM_USER, 5, 0).ok());
  ASSERT_TRUE(post_message(kNoWindow, WM_USER + 5, 6, 0).ok());
  // The window's message and the one without a window share this thread's queue, so they come in
  // posting order, 5 and then 6.
  ASSERT_TRUE(peek_message(&msg, PM_REMOVE));
  EXPECT_EQ(msg.wparam, 5u);
  // PM_NOREMOVE leaves the 6 queued, so the next call finds it again and only the one after that
  // finds nothing.
  ASSERT_TRUE(peek_message(&msg, PM_NOREMOVE));
  ASSERT_TRUE(peek_message(&msg, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, kNoWindow);
  EXPECT_EQ(msg.wparam, 6u);
  EXPECT_FALSE(peek_message(&msg, PM_REMOVE));

  EXPECT_EQ(post_message(hwnd, WM_COPYDATA, 0, 0).error().code, kErrorMessageSyncOnly);
  EXPECT_EQ(post_thread_message(current_thread_id(), WM_COPYDATA, 0, 0).error().code,
            kErrorMessageSyncOnly);
  EXPECT_EQ(post_message(0x7FFFFFF0, WM_USER, 0, 0).error().code, kErrorInvalidWindowHandle);
}

// A look at an empty queue may be trusted for a moment, but never past a post or send of
// another thread of this process: each is seen by the very next look.
TEST_F(MessagesTest, AnEmptyLookNeverHidesWhatAnotherThreadSendsOrPostsRightAfter) {
  std::vector<WParam> sent;
  Hwnd hwnd = make("w", [&](Hwnd, Uint message, WParam wparam, LParam) -> LResult {
    if (message == WM_ASK)
      sent.push_back(wparam);
    return 0;
  });
  Msg msg;
  for (WParam round = 1; round <= 20; ++round) {
    // This empty look is the one whose result must not be reused for the post that follows.
    EXPECT_FALSE(peek_message(&msg, PM_REMOVE));
    std::thread poster([&] { ASSERT_TRUE(post_message(hwnd, WM_USER, round, 0).ok()); });
    poster.join();
    ASSERT_TRUE(peek_message(&msg, PM_REMOVE)) << round;
    EXPECT_EQ(msg.wparam, round);

    std::atomic<bool> answered{false};
    std::thread sender([&] {
      // The receiver's record of the rounds is what the test checks.
      (void)send_message(hwnd, WM_ASK, round, 0);
      answered = true;
    });
    // The sent message is handled inside peek_message, which still answers false when nothing is
    // posted, so the outer loop keeps looking until the sender has its answer. Joining without
    // this pumping would leave both threads waiting for each other.
    while (!answered)
      while (peek_message(&msg, PM_REMOVE))
        dispatch_message(msg);
    sender.join();
  }
  EXPECT_EQ(sent.size(), 20u);
}

TEST_F(MessagesTest, ThreadMessagesAndQuit) {
  std::promise<ThreadId> started;
  auto tid = started.get_future();
  std::promise<std::vector<Msg>> result;
  auto got = result.get_future();
  std::thread worker([&] {
    std::vector<Msg> seen;
    Msg msg;
    peek_message(&msg, PM_NOREMOVE);  // makes the queue, as on Windows
    started.set_value(current_thread_id());
    while (get_message(&msg))
      seen.push_back(msg);
    // get_message answers false for WM_QUIT but still fills msg, so the quit message is kept as
    // the second entry.
    seen.push_back(msg);
    result.set_value(seen);
  });
  ThreadId worker_id = tid.get();
  ASSERT_TRUE(post_thread_message(worker_id, WM_USER + 9, 1, -2).ok());
  ASSERT_TRUE(post_thread_message(worker_id, WM_QUIT, 3, 0).ok());
  auto seen = got.get();
  // The thread must have ended before the last check, which expects its id to be unknown.
  worker.join();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].message, WM_USER + 9u);
  EXPECT_EQ(seen[0].lparam, -2);
  EXPECT_EQ(seen[1].message, WM_QUIT);
  EXPECT_EQ(seen[1].wparam, 3u);
  // The thread is gone: posting to it fails.
  EXPECT_EQ(post_thread_message(worker_id, WM_USER, 0, 0).error().code, kErrorInvalidThreadId);
}

// A thread's queue belongs to one desktop: a change of the desktop's variables starts a
// new queue (its windows and messages stay with the old one), a change of any other
// variable keeps it.
TEST_F(MessagesTest, AChangeOfTheDesktopStartsANewQueueAndOtherVariablesDoNot) {
  // Copied into a string, since the setenv calls below may replace the memory getenv points to.
  const std::string desktop = std::getenv("ATELION_DESKTOP");
  struct Case {
    const char* what;
    std::function<void()> change;
    bool new_queue;
  } cases[] = {
      {"another variable", [] { ::setenv("ATELION_QUEUE_TEST", "1", 1); }, false},
      {"another variable removed", [] { ::unsetenv("ATELION_QUEUE_TEST"); }, false},
      {"the same desktop set again", [&] { ::setenv("ATELION_DESKTOP", desktop.c_str(), 1); },
       false},
      {"another desktop", [&] { ::setenv("ATELION_DESKTOP", (desktop + "-other").c_str(), 1); },
       true},
      {"the desktop of before", [&] { ::setenv("ATELION_DESKTOP", desktop.c_str(), 1); }, true},
  };
  // The cases build on each other and must run in this order: the last one returns from the
  // desktop the fourth one set.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Serves as a marker: after the change it is found only if the thread still uses the same
    // queue.
    ASSERT_TRUE(post_thread_message(current_thread_id(), WM_ASK, 7, 0).ok());
    c.change();
    Msg msg;
    // Going back to the earlier desktop is a change too, so the marker posted on the other one
    // must not follow.
    EXPECT_EQ(peek_message(&msg, PM_REMOVE), !c.new_queue);
    // Empties the queue so that no marker is left for the next case.
    while (peek_message(&msg, PM_REMOVE)) {
    }
  }
}

TEST_F(MessagesTest, SendToAGoneWindowOrThreadAnswersZero) {
  Hwnd gone_window = kNoWindow;
  {
    // Answers 9 while alive, so the 0 after the block cannot have come from this procedure.
    UiThread ui([](Hwnd, Uint, WParam, LParam) -> LResult { return 9; });
    EXPECT_EQ(send_message(ui.hwnd(), WM_USER, 0, 0), 9);
    gone_window = ui.hwnd();
  }
  EXPECT_FALSE(is_window(gone_window));
  EXPECT_EQ(send_message(gone_window, WM_USER, 0, 0), 0);
}

TEST_F(MessagesTest, WindowWithoutAProcedureAnswersZeroFromEveryThread) {
  Hwnd here = make("bare", nullptr);
  EXPECT_EQ(send_message(here, WM_USER, 0, 0), 0);

  std::promise<std::pair<Hwnd, ThreadId>> made;
  auto ready = made.get_future();
  std::thread owner([&] {
    Hwnd bare = make("bare", nullptr);
    // The thread id goes along with the handle because it is needed to stop the loop.
    made.set_value({bare, current_thread_id()});
    Msg msg;
    while (get_message(&msg))
      dispatch_message(msg);
  });
  const auto [bare, owner_thread] = ready.get();
  EXPECT_EQ(send_message(bare, WM_USER, 1, 2), 0);
  char bytes[] = "abc";
  CopyDataStruct copy{1, sizeof bytes, bytes};
  EXPECT_EQ(send_message(bare, WM_COPYDATA, 0, reinterpret_cast<LParam>(&copy)), 0);
  // Without a procedure nothing on that thread can call post_quit_message, so WM_QUIT is posted to
  // the thread itself.
  ASSERT_TRUE(post_thread_message(owner_thread, WM_QUIT, 0, 0).ok());
  owner.join();
}

TEST_F(MessagesTest, TimersFireInVirtualTimeInsideAModalLoop) {
  use_virtual_clock();
  ModalLoop loop;
  std::vector<std::string> events;
  // Declared ahead of make() because the procedure refers to it by reference to post and to kill
  // its timer.
  Hwnd hwnd = kNoWindow;
  hwnd = make("dialog", [&](Hwnd, Uint message, WParam wparam, LParam) -> LResult {
    if (message == WM_USER) {
      // Leaves the 500 ms timer one millisecond short; the message posted next adds that last one,
      // and only then is the timer due.
      advance_virtual_clock(499);
      events.push_back("advanced 499");
      EXPECT_TRUE(post_message(hwnd, WM_USER + 1, 0, 0).ok());
    } else if (message == WM_USER + 1) {
      advance_virtual_clock(1);
      events.push_back("advanced 1");
    } else if (message == WM_TIMER) {
      events.push_back("timer " + std::to_string(wparam));
      // The timer would otherwise fire again every 500 ms.
      kill_timer(hwnd, wparam);
      loop.end(IDOK);
    }
    return 0;
  });
  ASSERT_EQ(set_timer(hwnd, 1001, 500), 1001u);
  ASSERT_TRUE(post_message(hwnd, WM_USER, 0, 0).ok());
  EXPECT_EQ(loop.run(), IDOK);
  EXPECT_THAT(events, ElementsAre("advanced 499", "advanced 1", "timer 1001"));
}

TEST_F(MessagesTest, AdvancingFromAnotherThreadWakesAWaitingLoop) {
  use_virtual_clock();
  ModalLoop loop;
  Hwnd hwnd = make("dialog", [&](Hwnd, Uint message, WParam, LParam) -> LResult {
    if (message == WM_TIMER)
      loop.end(IDOK);
    return 0;
  });
  // Ten seconds of virtual time, which pass only when the other thread advances the clock.
  ASSERT_NE(set_timer(hwnd, 7, 10000), 0u);
  std::thread clock([] {
    // The pause is the point: the loop is asleep in its wait by then, and only the advance
    // may wake it (a loop not yet waiting would pass without being woken).
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    advance_virtual_clock(10000);
  });
  EXPECT_EQ(loop.run(), IDOK);
  clock.join();
}

TEST_F(MessagesTest, ASendFromAnotherThreadThatEndsTheLoopReturnsItAtOnce) {
  ModalLoop loop;
  Hwnd hwnd = make("dialog", [&](Hwnd, Uint message, WParam, LParam) -> LResult {
    if (message == WM_USER)
      loop.end(IDOK);
    // The 1 lets the sender tell that its message was handled, as a failed send answers 0.
    return message == WM_USER ? 1 : 0;
  });
  std::atomic<bool> returned{false};
  std::atomic<bool> had_to_be_released{false};
  std::thread sender([&] {
    EXPECT_EQ(send_message(hwnd, WM_USER, 0, 0), 1);
    // Nothing else comes to the loop's thread: it must return on its own.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!returned && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A loop still asleep after 30 seconds is woken with WM_NULL, so the test fails at its last
    // check instead of hanging in run().
    if (!returned) {
      had_to_be_released = true;
      EXPECT_TRUE(post_message(hwnd, WM_NULL, 0, 0).ok());
    }
  });
  EXPECT_EQ(loop.run(), IDOK);
  returned = true;
  sender.join();
  EXPECT_FALSE(had_to_be_released);
}

TEST_F(MessagesTest, QuitEndsNestedModalLoopsAndStaysQueued) {
  ModalLoop outer;
  ModalLoop inner;
  int inner_result = 0;
  Hwnd hwnd = make("dialog", [&](Hwnd, Uint message, WParam, LParam) -> LResult {
    if (message == WM_USER) {
      // The quit is already queued when the inner loop starts. That loop puts it back and returns
      // IDCANCEL, the outer one does the same, and get_message at the end still finds it with code
      // 7.
      post_quit_message(7);
      inner_result = inner.run();
    }
    return 0;
  });
  ASSERT_TRUE(post_message(hwnd, WM_USER, 0, 0).ok());
  EXPECT_EQ(outer.run(), IDCANCEL);
  EXPECT_EQ(inner_result, IDCANCEL);
  EXPECT_TRUE(inner.ended_by_quit());
  EXPECT_TRUE(outer.ended_by_quit());
  Msg msg;
  EXPECT_FALSE(get_message(&msg));
  EXPECT_EQ(msg.wparam, 7u);
}

}  // namespace
}  // namespace platform::win
