// For tests: what the developer tools' elements panel shows.
#pragma once

namespace platform::web::testing {

// Evaluated in the tools' page: the element the elements panel shows, as "TAG#id". Each
// run looks again and answers what the run before it found ("" at first): the tools'
// modules load asynchronously, and Browser::evaluate takes no promise.
inline constexpr char kDevToolsSelectedNodeScript[] = R"js((() => {
  (async () => {
    const UI = await import('./ui/legacy/legacy.js');
    const SDK = await import('./core/sdk/sdk.js');
    const node = UI.Context.Context.instance().flavor(SDK.DOMModel.DOMNode);
    window.selectedForTest = node ? node.nodeName() + '#' + (node.getAttribute('id') || '') : '';
  })();
  return window.selectedForTest || '';
})())js";

}  // namespace platform::web::testing
