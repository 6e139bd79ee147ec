/*
 * Records where the environment array lies, where it ends and where the named entries stand, then
 * compares those pointers later without reading any text.
 */
#include "platform/win/environment_mark.h"

#include <unistd.h>

#include <cstring>

namespace platform::win::detail {
namespace {

bool entry_names(const char* entry, const char* name) {
  // The "=" must follow at once, so the name "AB" does not match the entry "ABC=1".
  const std::size_t length = std::strlen(name);
  return std::strncmp(entry, name, length) == 0 && entry[length] == '=';
}

}  // namespace

EnvironmentMark EnvironmentMark::now(std::array<const char*, kMaxNames> names) {
  EnvironmentMark mark;
  mark.array_ = environ;
  if (mark.array_ != nullptr)
    while (mark.array_[mark.count_] != nullptr)
      ++mark.count_;
  mark.last_ = mark.count_ > 0 ? mark.array_[mark.count_ - 1] : nullptr;
  for (std::size_t n = 0; n < kMaxNames; ++n) {
    // An index equal to the count means the variable was missing; unchanged() skips such a name
    // and relies on its check of the array's end to notice the variable being added.
    mark.index_[n] = mark.count_;
    mark.entry_[n] = nullptr;
    if (names[n] == nullptr)
      continue;
    for (std::size_t i = 0; i < mark.count_; ++i) {
      if (entry_names(mark.array_[i], names[n])) {
        mark.index_[n] = i;
        mark.entry_[n] = mark.array_[i];
        break;
      }
    }
  }
  return mark;
}

bool EnvironmentMark::unchanged() const {
  char** const array = environ;
  if (array != array_)
    return false;
  if (array == nullptr)
    return true;
  // The array is the one of the mark, which never shrinks: every index read lies in it.
  if (array[count_] != nullptr || (count_ > 0 && array[count_ - 1] != last_))
    return false;
  for (std::size_t n = 0; n < kMaxNames; ++n)
    if (index_[n] < count_ && array[index_[n]] != entry_[n])
      return false;
  return true;
}

}  // namespace platform::win::detail
