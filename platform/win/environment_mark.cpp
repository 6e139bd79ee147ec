#include "platform/win/environment_mark.h"

#include <unistd.h>

namespace platform::win::detail {

EnvironmentMark EnvironmentMark::now() {
  EnvironmentMark mark;
  mark.array_ = environ;
  if (mark.array_ != nullptr)
    for (char** entry = mark.array_; *entry != nullptr; ++entry)
      mark.entries_.push_back(*entry);
  mark.entries_.push_back(nullptr);
  return mark;
}

bool EnvironmentMark::unchanged() const {
  char** const array = environ;
  if (array != array_)
    return false;
  if (array == nullptr)
    return true;
  // Entry by entry up to the first that differs: an entry is read only while those before
  // it were the same live entries, so no read goes past the array's closing null.
  for (std::size_t i = 0;; ++i) {
    if (array[i] != entries_[i])
      return false;
    if (array[i] == nullptr)
      return true;
  }
}

}  // namespace platform::win::detail
