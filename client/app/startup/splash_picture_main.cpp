// splash_picture PATH: writes the splash picture of this build's client (splash_picture.h).
#include <cstdio>

#include "client/app/startup/splash_picture.h"
#include "client/sysutil/system_utils.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: splash_picture PATH\n");
    return 2;
  }
  platform::Result<void> saved = MakeSplashPicture(GetClientBuildVersion()).save_png(argv[1]);
  if (!saved.ok()) {
    std::fprintf(stderr, "splash_picture: %s\n", saved.error().message.c_str());
    return 1;
  }
  return 0;
}
