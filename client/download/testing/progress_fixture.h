// What the download dialogs' tests share: a machine root and desktop of their own, a
// scripted user that fails the test on any box it was not told of, a stopper that
// clicks Stop once a download is under way, and folder listings. Test-only code.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "client/download/progress_resources.h"
#include "client/sysutil/system_utils.h"
#include "platform/net/session.h"
#include "platform/ui/dialogs/resources.h"
#include "platform/ui/users/message_box.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/win/messages.h"
#include "platform/win/test_desktop.h"
#include "platform/win/windows.h"

namespace download::testing {

namespace stdfs = std::filesystem;

// The longest a stopper waits for its moment.
inline constexpr auto kStopWaitMs = std::chrono::milliseconds(30000);

// The names in a folder, sorted (hidden files included).
inline std::vector<std::string> FolderNames(const stdfs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : stdfs::directory_iterator(folder, ec))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// True when a hidden pending file beside `target` ("." + name + ".~...") holds data.
inline bool PendingFileHasData(const stdfs::path& target) {
  const std::string prefix = "." + target.filename().string() + ".~";
  std::error_code ec;
  for (const auto& entry : stdfs::directory_iterator(target.parent_path(), ec))
    if (entry.path().filename().string().rfind(prefix, 0) == 0 && entry.file_size(ec) > 0)
      return true;
  return false;
}
// True when a hidden pending file beside `target` is there, with data or without.
inline bool PendingFileExists(const stdfs::path& target) {
  const std::string prefix = "." + target.filename().string() + ".~";
  std::error_code ec;
  for (const auto& entry : stdfs::directory_iterator(target.parent_path(), ec))
    if (entry.path().filename().string().rfind(prefix, 0) == 0)
      return true;
  return false;
}

// Whether a download dialog of this process says it is connecting.
inline bool ShowsConnecting() {
  for (platform::win::Hwnd top : platform::win::enum_windows())
    for (platform::win::Hwnd child : platform::win::enum_child_windows(top))
      if (platform::win::get_window_text(child).rfind("正在连接服务", 0) == 0)
        return true;
  return false;
}

// Clicks the dialog's Stop button (a posted BN_CLICKED, as a person's click arrives), or
// `control` (IDCANCEL: Escape), as soon as `ready` says the download is under way. Runs
// on its own thread; the dialog hands its window over when it is up.
class CStopper {
 public:
  explicit CStopper(std::function<bool()> ready, int control = IDC_PROGRESS_STOP)
      : m_ready(std::move(ready)), m_control(control) {
    m_thread = std::thread([this] { Run(); });
  }
  ~CStopper() {
    m_quit = true;
    m_thread.join();
  }
  CStopper(const CStopper&) = delete;
  CStopper& operator=(const CStopper&) = delete;

  void DialogShown(platform::win::Hwnd hwnd) { m_hwnd = hwnd; }
  bool Clicked() const { return m_clicked; }

 private:
  void Run() {
    auto deadline = std::chrono::steady_clock::now() + kStopWaitMs;
    while (!m_quit && std::chrono::steady_clock::now() < deadline) {
      if (m_hwnd != platform::win::kNoWindow && m_ready()) {
        // Clicked() tells whether the click reached the dialog: the tests expect it did.
        m_clicked = platform::win::post_message(
                        m_hwnd, platform::win::WM_COMMAND,
                        platform::ui::make_command_wparam(m_control, platform::ui::BN_CLICKED), 0)
                        .ok();
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  std::function<bool()> m_ready;
  int m_control;
  std::atomic<platform::win::Hwnd> m_hwnd{platform::win::kNoWindow};
  std::atomic<bool> m_clicked{false};
  std::atomic<bool> m_quit{false};
  std::thread m_thread;
};

// A person who clicks Stop once `ready` says the download is under way and answers the
// question with `answer`; installed while it lives.
class CStoppingUser {
 public:
  CStoppingUser(int answer, std::function<bool()> ready, int control = IDC_PROGRESS_STOP)
      : m_stopper(std::move(ready), control) {
    m_user.on_unexpected([](const std::string& what) { ADD_FAILURE() << "unexpected: " << what; });
    m_user.answer(platform::ui::load_string(IDS_STOP_QUESTION), answer);
    m_user.on_dialog(IDD_PROGRESS, [this](const platform::ui::DialogShown& shown) {
      m_stopper.DialogShown(shown.hwnd);
    });
  }

  platform::ui::ScriptedUser m_user;
  CStopper m_stopper;
  platform::ui::ScopedUser m_installed{&m_user};
};

// A person who clicks Stop once `ready` says the download is under way, leaves the
// question open for `delay`, then answers No: the download must go on to its end.
class CHesitatingUser {
 public:
  CHesitatingUser(std::function<bool()> ready, std::chrono::milliseconds delay)
      : m_stopper(std::move(ready)), m_delay(delay) {
    m_user.on_unexpected([](const std::string& what) { ADD_FAILURE() << "unexpected: " << what; });
    m_user.answer_later(platform::ui::load_string(IDS_STOP_QUESTION),
                        [this](platform::ui::ShownMessageBox& box) { AnswerLater(box); });
    m_user.on_dialog(IDD_PROGRESS, [this](const platform::ui::DialogShown& shown) {
      m_stopper.DialogShown(shown.hwnd);
    });
  }
  ~CHesitatingUser() {
    if (m_timerWindow != platform::win::kNoWindow)
      // Clean-up: the window goes with the test's desktop all the same.
      (void)platform::win::destroy_window(m_timerWindow);
  }
  CHesitatingUser(const CHesitatingUser&) = delete;
  CHesitatingUser& operator=(const CHesitatingUser&) = delete;

  // How long the question stayed open.
  std::chrono::milliseconds QuestionOpen() const { return m_open; }

  platform::ui::ScriptedUser m_user;
  CStopper m_stopper;
  platform::ui::ScopedUser m_installed{&m_user};

 private:
  // Called on the box's thread: a timer of that thread gives the answer.
  void AnswerLater(platform::ui::ShownMessageBox& box) {
    m_box = &box;
    m_shownAt = std::chrono::steady_clock::now();
    auto made = platform::win::create_window(
        platform::win::CreateParams{},
        [this](platform::win::Hwnd hwnd, platform::win::Uint message, platform::win::WParam,
               platform::win::LParam) -> platform::win::LResult {
          if (message == platform::win::WM_TIMER && m_box != nullptr) {
            platform::win::kill_timer(hwnd, 1);
            m_open = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - m_shownAt);
            std::exchange(m_box, nullptr)->click(platform::ui::IDNO);
          }
          return 0;
        });
    ASSERT_TRUE(made.ok());
    m_timerWindow = made.value();
    ASSERT_NE(platform::win::set_timer(m_timerWindow, 1,
                                       static_cast<platform::win::Uint>(m_delay.count())),
              0u);
  }

  std::chrono::milliseconds m_delay;
  platform::ui::ShownMessageBox* m_box = nullptr;
  platform::win::Hwnd m_timerWindow = platform::win::kNoWindow;
  std::chrono::steady_clock::time_point m_shownAt;
  std::chrono::milliseconds m_open{0};
};

// The limits of the Internet layer shortened for a test while it lives: the stall limit
// (the receive time-out) and the whole-request limit of short requests, both
// `limit`, so that a download bound by its total time would show.
class CShortTransferLimits {
 public:
  explicit CShortTransferLimits(std::chrono::milliseconds limit)
      : m_saved(platform::net::default_session_options()) {
    platform::net::SessionOptions options = m_saved;
    options.receive_timeout = limit;
    options.request_timeout = limit;
    platform::net::set_default_session_options(options);
  }
  ~CShortTransferLimits() { platform::net::set_default_session_options(m_saved); }
  CShortTransferLimits(const CShortTransferLimits&) = delete;
  CShortTransferLimits& operator=(const CShortTransferLimits&) = delete;

 private:
  platform::net::SessionOptions m_saved;
};

// The base64 form the page gives server, user and password in.
inline std::string Base64(std::string text) {
  EXPECT_TRUE(EncodeBase64Text(text));
  return text;
}

// `size` bytes that differ from block to block.
inline std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>((i * 13 + i / 4096) & 0xFF);
  return bytes;
}

class CProgressTest : public ::testing::Test {
 public:
  void SetUp() override {
    RegisterProgressResources();
    m_user.on_unexpected([](const std::string& what) { ADD_FAILURE() << "unexpected: " << what; });
    stdfs::create_directories(Local());
  }
  stdfs::path Local() const { return m_desktop.folder() / "local"; }
  std::string L(const std::string& name) const { return (Local() / name).string(); }
  // The message boxes' texts, in order.
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : m_user.transcript())
      if (box.kind == "message")
        texts.push_back(box.text);
    return texts;
  }

  platform::win::testing::TestDesktop m_desktop;
  platform::ui::ScriptedUser m_user;
  platform::ui::ScopedUser m_installed{&m_user};
};

}  // namespace download::testing
