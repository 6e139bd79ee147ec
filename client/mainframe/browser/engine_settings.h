// The settings every browser engine of the client starts with: the view's and the one
// started early while the splash is up (they must agree for the view to take it over).
// Thread: any; the application object's settings are loaded before.
#pragma once

#include <string>

#include "platform/web/engine.h"

class CAtelionApp;

// The engine settings the view starts the engine with; the second form with another
// cache folder than CAtelionApp::m_strCacheDir (before the settings are loaded).
platform::web::EngineSettings MakeEngineSettings(const CAtelionApp& app);
platform::web::EngineSettings MakeEngineSettings(const CAtelionApp& app,
                                                 const std::string& strCacheDir);
