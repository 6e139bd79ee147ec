// Shell functions of system_utils.h.
#include "client/sysutil/system_utils.h"
#include "platform/shell/thumbnail.h"

int ExtractShellThumbnail(const std::string& path, std::string& png, int width, int height) {
  auto thumbnail = platform::shell::thumbnail_png(path, width, height);
  // On failure png keeps its old bytes, as it is assigned only after this check.
  if (!thumbnail.ok())
    return thumbnail.error().code;
  png = std::move(thumbnail.value());
  return 0;
}

bool GetShellThumbnailData(const std::string& path, std::string& bytes) {
  std::string png;
  // Any nonzero code becomes false, and the caller's bytes stay as they were.
  if (ExtractShellThumbnail(path, png, kUploadThumbnailWidth, kUploadThumbnailHeight) != 0)
    return false;
  bytes = std::move(png);
  return true;
}
