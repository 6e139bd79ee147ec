// CWebClientApp: the browser engine's application object. It holds the pages' native
// extension modules in the order the engine registers them and binds them in every
// frame of the platform (cad, file, system), and says which switches the engine's
// command line gets.
//
// The Windows client passed the Flash plug-in's switches here; no plug-in ships with this
// build, so no switch is added.
// Thread: made on the main thread before the engine starts; read by the engine at start.
#pragma once

#include <string>
#include <vector>

#include "platform/web/extension.h"

class CWebClientApp {
 public:
  // Appends a module's extension; the engine offers them in the order added.
  void AddModule(platform::web::Extension extension);
  const std::vector<platform::web::Extension>& Extensions() const { return m_modules; }

 private:
  std::vector<platform::web::Extension> m_modules;
};
