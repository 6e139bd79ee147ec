// Result<T>: a value or an Error, the return type of every stand-in call that can fail.
//
// There is no operator bool and no "OK" error: a Result is built from a value (or
// platform::Success for Result<void>) or from an Error, never from `{}`. Reading the
// value of a failed Result, or the error of a successful one, is a programming error
// and throws std::logic_error.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

namespace platform {

// A failure: a code from the list of the stand-in that reports it (Windows error
// codes keep their Windows numbers) and a one-line reason for people.
struct Error {
  int code = 0;
  std::string message;
};

// Marks the success of a Result<void>.
struct Success {};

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
      throw std::logic_error(want_value ? "Result holds an error: " + std::get<1>(state_).message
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
      throw std::logic_error("Result holds no error");
    return error_;
  }

 private:
  Error error_;
  bool failed_ = false;
};

}  // namespace platform
