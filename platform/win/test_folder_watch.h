// For tests of folder watching: a handler that records every notice as a line with its
// full paths, and a pump that handles this thread's messages until a condition holds.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/folder_watch.h"
#include "platform/win/messages.h"
#include "platform/win/process_identity.h"

namespace platform::win::testing {

// How long a test pumps for notices before it gives up.
inline constexpr std::chrono::seconds kNoticeWait{20};

class NoticeRecorder : public FolderChangeHandler {
 public:
  void on_file_added(const std::string& path) override { add("added " + path); }
  void on_file_removed(const std::string& path) override { add("removed " + path); }
  void on_file_name_changed(const std::string& from, const std::string& to) override {
    add("renamed " + from + " -> " + to);
  }
  void on_file_modified(const std::string& path) override { add("modified " + path); }
  void on_read_error(const std::string& folder, Uint error) override {
    add("read error " + folder + " " + std::to_string(error));
  }
  void on_watch_started(const std::string& folder) override { add("started " + folder); }
  void on_watch_stopped(const std::string& folder) override { add("stopped " + folder); }

  std::vector<std::string> lines;
  // Whether every notice came on the thread that made the recorder.
  bool all_on_maker = true;
  // Called after each notice.
  std::function<void()> on_notice;

 private:
  void add(std::string line) {
    lines.push_back(std::move(line));
    all_on_maker = all_on_maker && current_thread_id() == maker_;
    if (on_notice)
      on_notice();
  }
  ThreadId maker_ = current_thread_id();
};

// Handles this thread's messages (a quit message is dropped) until `done` holds; false
// when kNoticeWait passed first.
template <class Predicate>
bool PumpUntil(Predicate done) {
  const auto deadline = std::chrono::steady_clock::now() + kNoticeWait;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    Msg msg;
    while (peek_message(&msg, PM_REMOVE)) {
      if (msg.message != WM_QUIT)
        dispatch_message(msg);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace platform::win::testing
