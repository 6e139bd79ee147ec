#include "platform/objstore/pool.h"

#include <string>

namespace platform::objstore {

Pool::~Pool() {
  // Later records may refer to earlier ones: free them in the reverse order of making.
  while (!nodes_.empty())
    nodes_.pop_back();
}

const char* Pool::strdup(std::string_view text) {
  return make<std::string>(text)->c_str();
}

}  // namespace platform::objstore
