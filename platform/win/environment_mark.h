// A mark of some variables of the process's environment that tells, without reading
// them, whether one of them may have been set, changed or removed since the mark was
// taken. The C library's setenv and putenv put a new entry in place of a variable's old
// one, add a variable after the last entry (into a new array when it grows), and unsetenv
// moves the entries after a variable down: so a variable is as it was while its entry
// stands where it stood, and none was added while the last entry and the end stand. A
// look costs a few comparisons, whatever the size of the environment. Internal to the
// window stand-in; the queue uses it to see a change of the desktop's variables.
// Thread: one; a mark is taken and compared by the thread that keeps it.
#pragma once

#include <array>
#include <cstddef>

namespace platform::win::detail {

class EnvironmentMark {
 public:
  static constexpr std::size_t kMaxNames = 2;

  // The environment as it stands, for the variables named (at most kMaxNames, each
  // without "=").
  static EnvironmentMark now(std::array<const char*, kMaxNames> names);

  // False when a named variable may have been set, changed or removed since the mark;
  // changes of other variables may also answer false.
  bool unchanged() const;

 private:
  char** array_ = nullptr;
  std::size_t count_ = 0;
  const char* last_ = nullptr;
  // Where each named variable's entry stood (count_ when it had none), and the entry.
  std::array<std::size_t, kMaxNames> index_{};
  std::array<const char*, kMaxNames> entry_{};
};

}  // namespace platform::win::detail
