// SignalThread: the signals a program ends on, handed to a thread of the program's own. The
// handler only writes the signal's number into a pipe; the body, on the thread, reads them
// with next() and is free to post, lock and allocate, as a handler may not. The destructor
// restores the signals' default actions, has next() answer kStopped and joins the thread.
//
// One at a time per process (the handler has one pipe to write to). Where no pipe can be
// made, no handler is installed and the body never runs: the signals keep their defaults.
// Thread: made and destroyed on one thread; the body runs on its own.
#pragma once

#include <functional>
#include <initializer_list>
#include <thread>
#include <vector>

namespace platform::process {

class SignalThread {
 public:
  // What next() answers besides a signal's number.
  static constexpr int kStopped = 0;    // the owner is done: the body returns
  static constexpr int kTimedOut = -1;  // no signal within the time asked

  using Body = std::function<void(SignalThread&)>;

  // Installs the handler for `signals` and starts `body`. With `restart_calls`, a system
  // call the signal interrupts goes on (SA_RESTART); without, it fails with EINTR, as a
  // read of the terminal must for Ctrl+C to reach its reader.
  SignalThread(std::initializer_list<int> signals, bool restart_calls, Body body);
  SignalThread(const SignalThread&) = delete;
  SignalThread& operator=(const SignalThread&) = delete;
  ~SignalThread();

  // For the body: the next signal's number within `timeout_ms` (-1: no limit), kTimedOut,
  // or kStopped once the owner ends (and from then on).
  int next(int timeout_ms);

 private:
  std::vector<int> signals_;
  int pipe_[2] = {-1, -1};  // the handler writes the signal's number; the destructor kStopped
  bool stopped_ = false;    // the body's own: kStopped was read
  std::thread thread_;
};

}  // namespace platform::process
