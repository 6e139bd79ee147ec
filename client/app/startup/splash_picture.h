// The splash picture that ships beside the client as "Splash.png": the client's name and
// version on the platform's blue, 860 x 540 pixels as the built-in picture is (the splash
// stretches it over its 493 x 289 dialog units). The build paints it with the UI kit's
// canvas (program splash_picture); nothing of it is drawn by hand.
// Thread: any (pure).
#pragma once

#include <string>

#include "platform/ui/paint/image.h"

inline constexpr const char* kSplashClientName = "Nimbrel";

// The picture for client version `strVersion` ("1.0.0.1").
platform::ui::Image MakeSplashPicture(const std::string& strVersion);
