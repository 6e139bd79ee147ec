// The window stand-in holds its descriptors in the file layer's owner.
#pragma once

#include "platform/fs/unique_fd.h"

namespace platform::win {

using UniqueFd = platform::fs::UniqueFd;

}  // namespace platform::win
