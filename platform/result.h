// Result<T>: a value or an Error, the return type of every stand-in call that can fail.
//
// There is no operator bool and no "OK" error: a Result is built from a value (or
// platform::Success for Result<void>) or from an Error, never from `{}`. Reading the
// value of a failed Result, or the error of a successful one, is a programming error:
// with ATELION_CHECKED_RESULTS (the sanitizer build that runs the tests) it prints what
// was misused and aborts, so that no catch-all can turn it into a message; otherwise it
// throws std::logic_error.
#pragma once

#include <concepts>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace platform {

// The list a code belongs to. Lists number independently (the CAD host's 87 is not
// Windows' ERROR_INVALID_PARAMETER), so a code is only read together with its domain.
// Numbers are fixed; a removed domain leaves its number empty.
enum class ErrorDomain : int {
  // Windows system error codes as GetLastError gives them, including WinINet's 12xxx
  // (platform/fs/win_error.h, platform/net/net_error.h and the stand-ins' lists that
  // reuse Windows numbers). The window stand-in's own codes lie at 20001-20999
  // (platform/win/errors.h), the UI kit's at 30001-30999.
  kWindows = 0,
  kShellExecute = 1,   // ShellExecute's SE_ERR_ numbers (platform/shell/shell.h)
  kHresult = 2,        // COM HRESULTs (thumbnails, the CAD host's automation interface)
  kErrno = 3,          // POSIX errno values (test helpers that start processes)
  kWeb = 4,            // the browser stand-in (platform/web/errors.h)
  kObjectStore = 5,    // the object-storage layer (platform/objstore/errors.h)
  kArchive = 6,        // archive exception causes (platform/archive/archive.h)
  kCommandRecord = 7,  // the hand-off command record (common/handoff/work_operate_data.h)
  // Drawing statuses (platform/cad/base/status.h, 1-99), documents (101-199) and plots
  // (601-699).
  kCad = 8,
  kCadCommands = 9,  // command registration (platform/cad/host/command_stack.h)
  kCadModules = 10,  // plug-in loading (platform/cad/host/modules.h)
  kCadMenus = 11,    // menus and toolbars (platform/cad/host/menus.cpp)
  kCadHost = 12,     // the host program's set-up (platform/cad/host/host_errors.h)
  kClient = 13,      // the client's own windows (client/mainframe)
};

// A code list names its domain through an enum type and an `error_domain_of` found by
// argument-dependent lookup beside it:
//   enum CadStatus : int { kStatusFileNotFound = 76, ... };
//   constexpr ErrorDomain error_domain_of(CadStatus) { return ErrorDomain::kCad; }
template <class Code>
concept ErrorCode = std::is_enum_v<Code> && requires(Code code) {
  { error_domain_of(code) } -> std::same_as<ErrorDomain>;
};

// A failure: a code from the list of the stand-in that reports it (Windows error
// codes keep their Windows numbers), that list's domain, and a one-line reason for
// people.
struct Error {
  // Only for holders that are filled before they are read.
  Error() = default;
  template <ErrorCode Code>
  Error(Code error_code, std::string reason)
      : domain(error_domain_of(error_code)),
        code(static_cast<int>(error_code)),
        message(std::move(reason)) {}
  Error(ErrorDomain error_domain, int error_code, std::string reason)
      : domain(error_domain), code(error_code), message(std::move(reason)) {}
  // The same failure told with another reason (usually the cause with its context).
  Error(const Error& cause, std::string reason)
      : domain(cause.domain), code(cause.code), message(std::move(reason)) {}
  Error(const Error&) = default;
  Error(Error&&) = default;
  Error& operator=(const Error&) = default;
  Error& operator=(Error&&) = default;

  // Whether this is `error_code` of its list: the code and the domain match.
  template <ErrorCode Code>
  bool is(Code error_code) const {
    return domain == error_domain_of(error_code) && code == static_cast<int>(error_code);
  }

  ErrorDomain domain = ErrorDomain::kWindows;
  int code = 0;
  std::string message;
};

// Marks the success of a Result<void>.
struct Success {};

namespace detail {

// A Result read the wrong way: see the comment at the top.
[[noreturn]] inline void result_misused(const std::string& what) {
#if defined(ATELION_CHECKED_RESULTS)
  std::fprintf(stderr, "Result misused: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
#else
  throw std::logic_error(what);
#endif
}

}  // namespace detail

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }

  T& value() & { return std::get<0>(checked(true)); }
  const T& value() const& { return std::get<0>(checked(true)); }
  T&& value() && { return std::get<0>(std::move(checked(true))); }

  const Error& error() const { return std::get<1>(checked(false)); }

  // The value, or `fallback` when the call failed.
  T value_or(T fallback) const& { return ok() ? std::get<0>(state_) : std::move(fallback); }

 private:
  std::variant<T, Error>& checked(bool want_value) {
    if (ok() != want_value)
      detail::result_misused(want_value ? "Result holds an error: " + std::get<1>(state_).message
                                        : "Result holds a value");
    return state_;
  }
  const std::variant<T, Error>& checked(bool want_value) const {
    return const_cast<Result*>(this)->checked(want_value);
  }

  std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result(Success) {}
  Result(Error error) : error_(std::move(error)), failed_(true) {}

  bool ok() const { return !failed_; }
  const Error& error() const {
    if (!failed_)
      detail::result_misused("Result holds no error");
    return error_;
  }

 private:
  Error error_;
  bool failed_ = false;
};

}  // namespace platform

// Propagation. Both return the failed Result's Error from the enclosing function,
// whose own Result type may differ:
//   ATELION_RETURN_IF_ERROR(key.set_string("Path", folder));
//   ATELION_ASSIGN_OR_RETURN(auto key, registry::open_key(hive, path));
#define ATELION_RETURN_IF_ERROR(...)                     \
  do {                                                   \
    const auto& atelion_checked_result_ = (__VA_ARGS__); \
    if (!atelion_checked_result_.ok())                   \
      return atelion_checked_result_.error();            \
  } while (false)

#define ATELION_RESULT_JOIN_(a, b) a##b
#define ATELION_RESULT_NAME_(line) ATELION_RESULT_JOIN_(atelion_result_, line)
#define ATELION_ASSIGN_OR_RETURN(target, ...) \
  ATELION_ASSIGN_OR_RETURN_(ATELION_RESULT_NAME_(__LINE__), target, __VA_ARGS__)
#define ATELION_ASSIGN_OR_RETURN_(result, target, ...) \
  auto result = (__VA_ARGS__);                         \
  if (!result.ok())                                    \
    return result.error();                             \
  target = std::move(result).value()
