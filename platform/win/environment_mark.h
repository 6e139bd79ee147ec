// A mark of the process's environment that tells, without reading a variable, whether the
// environment may have changed since the mark was taken. setenv, unsetenv and putenv put
// a new entry into `environ` (or a new array) instead of writing over the text of one, so
// an array whose entries are the same pointers holds the same variables. Internal to the
// window stand-in; the queue uses it to see a change of the desktop's variables.
// Thread: one; a mark is taken and compared by the thread that keeps it.
#pragma once

#include <vector>

namespace platform::win::detail {

class EnvironmentMark {
 public:
  // The environment as it stands.
  static EnvironmentMark now();

  // False when any variable may have been set, changed or removed since the mark.
  bool unchanged() const;

 private:
  char** array_ = nullptr;
  // The entries at the mark, with the closing null.
  std::vector<const char*> entries_;
};

}  // namespace platform::win::detail
