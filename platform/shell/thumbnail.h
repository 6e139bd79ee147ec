// The shell's thumbnails of image files (the image extractor of a shell item).
// PNG and JPEG files have one; every other type has none (kErrorNoThumbnail), as a
// machine without other thumbnail handlers answers.
// Thread: any.
#pragma once

#include <string>

#include "platform/result.h"

namespace platform::shell {

// HRESULTs of the extraction.
enum ThumbnailError : int {
  kErrorNoThumbnail = static_cast<int>(0x80004002),  // E_NOINTERFACE
  kErrorUnreadable = static_cast<int>(0x80004005),   // E_FAIL
  kErrorBadSize = static_cast<int>(0x80070057),      // E_INVALIDARG
};
constexpr ErrorDomain error_domain_of(ThumbnailError) {
  return ErrorDomain::kHresult;
}

// The picture scaled to fit `width` by `height` pixels keeping its aspect ratio (never
// enlarged), as PNG bytes.
Result<std::string> thumbnail_png(const std::string& path, int width, int height);

}  // namespace platform::shell
