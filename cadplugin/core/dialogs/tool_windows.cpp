#include "cadplugin/core/dialogs/tool_windows.h"

#include "cadplugin/core/base/module_state.h"

namespace win = platform::win;

namespace {

// How far up and left of the frame's middle a tool window lands, in pixels.
constexpr int kToolWindowOffsetPx = 20;

}  // namespace

win::Rect PlaceToolWindow(const win::Rect& frame, const win::Rect& window) {
  const int width = window.width();
  const int height = window.height();
  const int x = (frame.width() - width) / 2 - kToolWindowOffsetPx;
  const int y = (frame.height() - height) / 2 - kToolWindowOffsetPx;
  return {x, y, x + width, y + height};
}

CModuleResourceBracket::CModuleResourceBracket(platform::cad::Host& host) : m_host(host) {
  m_host.push_resource_handle(kAcorelModuleName);
}

CModuleResourceBracket::~CModuleResourceBracket() {
  m_host.pop_resource_handle();
}
