#include "platform/web/extension.h"

#include "platform/text/case.h"
#include "platform/web/devtools_pipe.h"
#include "platform/web/errors.h"

namespace platform::web {
namespace {

// The bridge. It captures what it uses before any page script runs, so a page that
// replaces XMLHttpRequest or JSON afterwards does not change it; the first request
// ("hello") lets the host decide whether this frame gets extensions at all.
//
// A blank document decides by itself, by the host's own rule: its origin (its creator's)
// has the platform's host. It cannot ask: in a pop-up that waits to start, the request
// is cancelled before the host sees it. And it matters there: a pop-up's first page of
// the same origin keeps the blank document's window, where this script does not run
// again.
constexpr std::string_view kBridgeScript = R"JS((function () {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, '__atelionNative')) return;
  var X = XMLHttpRequest, P = X.prototype, open = P.open, send = P.send;
  var text = Object.getOwnPropertyDescriptor(P, 'responseText').get;
  var stringify = JSON.stringify, parse = JSON.parse, isInt = Number.isInteger;
  var define = Object.defineProperty, Err = Error;
  var token = Math.random().toString(36).slice(2) + Date.now().toString(36), seq = 0;
  function raw(body) {
    var x = new X();
    open.call(x, 'POST', '@URL@', false);
    send.call(x, body);
    return parse(text.call(x));
  }
  var hello, host = @HOST@;
  if (document.URL === 'about:blank') {
    var m = /^[a-z][a-z0-9+.\-]*:\/\/(\[[^\]]*\]|[^:\/]*)/i.exec(self.origin);
    hello = {ok: host !== '' && !!m && m[1].toLowerCase() === host};
  } else {
    try { hello = raw(stringify({k: 'hello', id: token + ':0'})); } catch (e) { return; }
  }
  if (!hello || hello.ok !== true) return;
  function wire(v) {
    if (v === undefined || typeof v === 'function' || typeof v === 'symbol') return {u: 1};
    if (v === null) return {n: 1};
    if (typeof v === 'boolean') return {b: v};
    if (typeof v === 'number')
      return isInt(v) && v >= -2147483648 && v <= 2147483647 ? {i: v} : {d: v};
    if (typeof v === 'string') return {s: v};
    return {o: v};
  }
  function call(ext, name, args) {
    var a = [];
    for (var i = 0; i < args.length; i++) a.push(wire(args[i]));
    var r;
    try { r = raw(stringify({k: 'call', x: ext, f: name, a: a, id: token + ':' + (++seq)})); }
    catch (e) { throw new Err('native function ' + name + ' refused'); }
    if ('e' in r) throw new Err(r.e);
    if ('b' in r) return r.b;
    if ('i' in r) return r.i;
    if ('d' in r) return r.d;
    if ('s' in r) return r.s;
    if ('n' in r) return null;
    return undefined;
  }
  define(window, '__atelionNative', {value: call, writable: false, configurable: false});
})();
)JS";

std::string js_string(std::string_view s) {
  return to_json(Json::Value(std::string(s)));
}

}  // namespace

Result<std::string> convert_extension_code(std::string_view code, std::string_view extension,
                                           std::vector<std::string>* natives) {
  // `native function NAME ( ) ;` with any blanks between the parts.
  auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  auto is_name = [](char c, bool first) {
    return c == '_' || c == '$' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (!first && c >= '0' && c <= '9');
  };
  natives->clear();
  std::string out;
  size_t copied = 0;
  for (size_t at = code.find("native"); at != std::string_view::npos;
       at = code.find("native", at + 1)) {
    if (at > 0 && is_name(code[at - 1], false))
      continue;
    size_t i = at + 6;
    auto skip = [&] {
      size_t start = i;
      while (i < code.size() && is_space(code[i]))
        ++i;
      return i > start;
    };
    if (!skip() || code.substr(i, 8) != "function")
      continue;
    i += 8;
    if (!skip())
      continue;
    size_t name_start = i;
    while (i < code.size() && is_name(code[i], i == name_start))
      ++i;
    if (i == name_start)
      continue;
    std::string name(code.substr(name_start, i - name_start));
    skip();
    if (i >= code.size() || code[i] != '(')
      continue;
    ++i;
    skip();
    if (i >= code.size() || code[i] != ')')
      continue;
    ++i;
    skip();
    if (i >= code.size() || code[i] != ';')
      continue;
    ++i;
    out.append(code.substr(copied, at - copied));
    out += "function " + name + "() { return " + std::string(kBridgeGlobal) + "(" +
           js_string(extension) + ", " + js_string(name) + ", arguments); }";
    natives->push_back(name);
    copied = i;
    at = i - 1;
  }
  if (natives->empty())
    return Error{kErrorBadScript,
                 "extension " + std::string(extension) + " declares no native function"};
  out.append(code.substr(copied));
  return out;
}

Result<std::string> build_injected_script(const std::vector<Extension>& extensions,
                                          std::string_view platform_host) {
  std::string script(kBridgeScript);
  script.replace(script.find("@URL@"), 5, std::string(kBridgeUrl));
  std::string host(platform_host);
  for (auto& c : host)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  script.replace(script.find("@HOST@"), 6, js_string(host));
  if (extensions.empty())
    return script;
  script += "if (typeof window.__atelionNative === 'function') {\n";
  for (const auto& e : extensions) {
    std::vector<std::string> natives;
    auto converted = convert_extension_code(e.code, e.name, &natives);
    if (!converted.ok())
      return converted.error();
    script += converted.value() + "\n";
    for (const auto& g : e.globals)
      script += "window[" + js_string(g) + "] = function () { return " +
                std::string(kBridgeGlobal) + "(" + js_string(e.name) + ", " + js_string(g) +
                ", arguments); };\n";
  }
  script += "}\n";
  return script;
}

std::string url_host(std::string_view url) {
  auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos)
    return "";
  std::string_view rest = url.substr(scheme_end + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  auto at = rest.rfind('@');
  if (at != std::string_view::npos)
    rest = rest.substr(at + 1);
  if (!rest.empty() && rest.front() == '[')
    return std::string(rest.substr(0, rest.find(']') + 1));
  return std::string(rest.substr(0, rest.find(':')));
}

bool host_matches(std::string_view url, std::string_view platform_host) {
  std::string host = url_host(url);
  return !host.empty() && !platform_host.empty() &&
         platform::text::equals_ignore_case(host, platform_host);
}

}  // namespace platform::web
