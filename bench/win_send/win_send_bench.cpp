// Cross-process SendMessage of a 4,160-byte WM_COPYDATA (the command record's size):
// round trips per second, median of several rounds, beside a raw Unix-socket
// ping-pong between two processes in the same run (4,160 bytes there, an 8-byte answer
// back, as a send's result comes back).
//
//   win_send_bench [rounds] [--send-only | --raw-only]
//                                (the receiver and the raw echo are this program, started
//                                 with --receiver and --raw-echo <fd>; either flag leaves the
//                                 other side out, to count one side's system calls:
//                                 perf stat -e raw_syscalls:sys_enter win_send_bench 1 --send-only)
#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/measure.h"
#include "platform/fs/test_folder.h"
#include "platform/fs/unique_fd.h"
#include "platform/win/messages.h"
#include "platform/win/windows.h"
#include "testkit/child_process.h"

namespace win = platform::win;

namespace {

constexpr std::uint32_t kPayloadBytes = 4160;
constexpr int kRoundTripsPerRound = 20000;
constexpr int kDefaultRounds = 7;
constexpr int kReceiverStartTimeoutMs = 20000;
// How long a child may take to end once asked (window closed, input closed); it is
// killed after that.
constexpr int kChildEndTimeoutMs = 20000;
constexpr const char* kReceiverTitle = "win_send_bench receiver";

int RunReceiver() {
  win::CreateParams params;
  params.class_name = "BenchReceiver";
  params.title = kReceiverTitle;
  auto hwnd = win::create_window(
      params, [](win::Hwnd, win::Uint message, win::WParam, win::LParam lparam) -> win::LResult {
        if (message == win::WM_CLOSE)
          win::post_quit_message(0);
        if (message != win::WM_COPYDATA)
          return 0;
        auto* cds = reinterpret_cast<const win::CopyDataStruct*>(lparam);
        return static_cast<const unsigned char*>(cds->lpData)[cds->cbData - 1];
      });
  if (!hwnd.ok())
    return 2;
  win::Msg msg;
  while (win::get_message(&msg))
    win::dispatch_message(msg);
  return 0;
}

bool ReadAll(int fd, char* buffer, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    ssize_t n = ::read(fd, buffer + got, size - got);
    if (n <= 0)
      return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, const char* buffer, std::size_t size) {
  std::size_t put = 0;
  while (put < size) {
    ssize_t n = ::write(fd, buffer + put, size - put);
    if (n <= 0)
      return false;
    put += static_cast<std::size_t>(n);
  }
  return true;
}

// The echo end of the raw ping-pong: answers every payload on the socket `fd` with
// 8 bytes until the other end closes.
int RunRawEcho(int fd) {
  std::vector<char> buffer(kPayloadBytes);
  std::uint64_t answer = 1;
  while (ReadAll(fd, buffer.data(), buffer.size()))
    if (!WriteAll(fd, reinterpret_cast<const char*>(&answer), sizeof answer))
      break;
  return 0;
}

std::vector<double> RawPingPong(const std::string& self, int rounds) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
    return {};
  platform::fs::UniqueFd mine(fds[0]);
  platform::fs::UniqueFd theirs(fds[1]);
  // The echo process inherits its end of the pair, and only that.
  if (::fcntl(theirs.get(), F_SETFD, 0) != 0)
    return {};
  auto started = testkit::ChildProcess::Start(self, {"--raw-echo", std::to_string(theirs.get())});
  theirs.reset();
  if (!started.ok())
    return {};
  testkit::ChildProcess echo = std::move(started).value();
  std::vector<char> payload(kPayloadBytes, 'x');
  std::vector<double> rates;
  for (int round = 0; round < rounds; ++round) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRoundTripsPerRound; ++i) {
      std::uint64_t answer = 0;
      WriteAll(mine.get(), payload.data(), payload.size());
      ReadAll(mine.get(), reinterpret_cast<char*>(&answer), sizeof answer);
    }
    rates.push_back(
        kRoundTripsPerRound /
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  mine.reset();  // the echo process ends at the end of its input
  echo.Wait(kChildEndTimeoutMs);
  return rates;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--receiver")
    return RunReceiver();
  if (argc > 2 && std::string(argv[1]) == "--raw-echo")
    return RunRawEcho(std::atoi(argv[2]));
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRounds;
  const std::string only = argc > 2 ? argv[2] : "";
  if (!only.empty() && only != "--send-only" && only != "--raw-only") {
    std::fprintf(stderr, "usage: win_send_bench [rounds] [--send-only | --raw-only]\n");
    return 2;
  }
  if (only == "--raw-only") {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::vector<double> raw = RawPingPong(self, rounds);
    if (raw.empty())
      return 1;
    std::printf("raw Unix-socket pair: %.0f round trips/s (%d of %d)\n", bench::Median(raw), rounds,
                kRoundTripsPerRound);
    return 0;
  }

  // A desktop of its own, so that the run touches no other windows.
  platform::fs::ScratchFolder scratch("win-bench");
  const std::filesystem::path folder = scratch.path();
  ::setenv("ATELION_DESKTOP", (folder / "desktop").c_str(), 1);
  ::setenv("ATELION_ROOT", (folder / "root").c_str(), 1);

  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  auto started = testkit::ChildProcess::Start(self, {"--receiver"});
  if (!started.ok())
    return 1;
  testkit::ChildProcess receiver = std::move(started).value();

  win::Hwnd target = win::kNoWindow;
  for (int waited = 0; target == win::kNoWindow && waited < kReceiverStartTimeoutMs; waited += 5) {
    target = win::find_window(std::nullopt, kReceiverTitle);
    if (target == win::kNoWindow)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The sender's own window, passed as wParam as the client passes its frame.
  win::Hwnd sender = win::create_window(win::CreateParams{}, nullptr).value_or(win::kNoWindow);
  std::vector<unsigned char> payload(kPayloadBytes, 7);
  std::vector<double> rates;
  bool all_answered = target != win::kNoWindow;
  for (int round = 0; round < rounds && all_answered; ++round) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRoundTripsPerRound; ++i) {
      win::CopyDataStruct cds{1, kPayloadBytes, payload.data()};
      if (win::send_message(target, win::WM_COPYDATA, sender,
                            reinterpret_cast<win::LParam>(&cds)) != 7)
        all_answered = false;
    }
    rates.push_back(
        kRoundTripsPerRound /
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  // A receiver that ended already needs no closing.
  (void)win::post_message(target, win::WM_CLOSE, 0, 0);
  receiver.Wait(kChildEndTimeoutMs);
  std::filesystem::remove_all(folder);
  if (!all_answered || rates.empty()) {
    std::printf("the receiver did not answer every send\n");
    return 1;
  }
  if (only == "--send-only") {
    std::printf("SendMessage: %.0f round trips/s (%d of %d)\n", bench::Median(rates), rounds,
                kRoundTripsPerRound);
    return 0;
  }
  const std::vector<double> raw = RawPingPong(self, rounds);
  if (raw.empty()) {
    std::printf("the raw echo did not answer\n");
    return 1;
  }

  const double ours = bench::Median(rates);
  const double reference = bench::Median(raw);
  std::printf("Cross-process SendMessage of a %u-byte WM_COPYDATA, median of %d rounds of %d\n",
              kPayloadBytes, rounds, kRoundTripsPerRound);
  std::printf("  SendMessage:            %10.0f round trips/s\n", ours);
  std::printf("  raw Unix-socket pair:   %10.0f round trips/s\n", reference);
  std::printf("  ratio:                  %10.2f  (goal: at least 0.90)\n", ours / reference);
  return 0;
}
