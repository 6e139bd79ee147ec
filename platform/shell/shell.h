// The shell: opening a file, an address or a program (ShellExecute) and the check for
// file types that run code (AssocIsDangerous).
//
// While a ShellRecorder is installed (tests), every open is recorded instead of done.
// Otherwise a program is started detached with its parameters, and a file or an
// address goes to xdg-open, as the shell hands it to the registered application; the
// open fails when xdg-open finds nothing to open it with, as ShellExecute fails for a
// file that no program is registered for.
// Thread: any.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace platform::shell {

// Error codes (Windows numbers of ShellExecute's failures).
enum ShellError : int {
  kErrorFileNotFound = 2,    // SE_ERR_FNF: no such program or file
  kErrorNoAssociation = 31,  // SE_ERR_NOASSOC: nothing could be started
};
constexpr ErrorDomain error_domain_of(ShellError) {
  return ErrorDomain::kShellExecute;
}

// The reasons as the system tells them to the user (zh-CN); the caller names the file.
inline constexpr const char* kFileNotFoundText = "系统找不到指定的文件。";
inline constexpr const char* kNoAssociationText = "没有应用程序与此操作的指定文件有关联。";

// SW_ commands the callers pass.
inline constexpr int kShowNormal = 1;  // SW_SHOWNORMAL

// How long an open waits for xdg-open's verdict. On a desktop xdg-open hands the file to
// the desktop's launcher and ends at once, and it ends at once when nothing can open the
// file; only on a bare display does it run the program in its own place and stay until
// that ends. An xdg-open still running by then has found a program. Generous, since a
// loaded machine takes seconds to run its shell script.
inline constexpr std::chrono::milliseconds kOpenerVerdictMs{5000};

// One open as the shell was asked for it.
struct ShellOpen {
  std::string verb;        // "open", "" for the default verb
  std::string file;        // a program, a document or an address
  std::string parameters;  // the program's command line
  std::string directory;
  int show = kShowNormal;
  bool operator==(const ShellOpen&) const = default;
};

// Records the opens of this process while it lives (one at a time).
class ShellRecorder {
 public:
  ShellRecorder();
  ~ShellRecorder();
  ShellRecorder(const ShellRecorder&) = delete;
  ShellRecorder& operator=(const ShellRecorder&) = delete;
  std::vector<ShellOpen> opens() const;
  // The environment entries each of opens() was given, in the same order.
  std::vector<std::vector<std::string>> environments() const;
};

// ShellExecute. An address (a scheme such as "http:") is passed on as it is; a file
// must exist (kErrorFileNotFound); a program ("open" of an executable file) is started
// with `parameters` split as a Windows program splits its command line
// (split_parameters). Anything else goes to xdg-open, whose verdict is waited for up to
// kOpenerVerdictMs: kErrorFileNotFound when the file went meanwhile, kErrorNoAssociation
// when nothing can open it or the program it found failed; the reason says which, in
// the user's words, without the file's name.
Result<void> shell_execute(const ShellOpen& open);
// The same, the started program (or xdg-open) getting the "NAME=VALUE" entries of
// `environment` in place of this process's values of those names: no caller needs to
// change its own environment, which other threads may read meanwhile.
Result<void> shell_execute(const ShellOpen& open, const std::vector<std::string>& environment);

// AssocIsDangerous: true for the extensions of files that run code when opened
// (".exe", ".bat", ".js", ...), compared without regard to case.
bool is_dangerous_type(const std::string& path);

// The parts of a command line as a Windows program reads them (CommandLineToArgvW):
// blanks and tabs separate outside double quotes, and a double quote groups; before a
// double quote, 2n backslashes give n and the quote groups, 2n + 1 give n and a quote
// that is part of the text; other backslashes stay as they are.
std::vector<std::string> split_parameters(const std::string& parameters);

// One argument in the form that split_parameters reads back as exactly that argument,
// whatever it holds (blanks, quotes, backslashes): in double quotes, with its quotes and
// the backslashes before them escaped. A path Windows could hold comes out as "path".
std::string quote_parameter(std::string_view argument);

}  // namespace platform::shell
