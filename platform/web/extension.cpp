#include "platform/web/extension.h"

#include "platform/web/devtools_pipe.h"
#include "platform/web/errors.h"
#include "platform/web/origin.h"

namespace platform::web {
namespace {

// The bridge. It captures what it uses before any page script runs, so a page that
// replaces XMLHttpRequest, JSON or typed arrays afterwards does not change it; the first
// request ("hello") lets the host decide whether this frame gets extensions at all.
//
// A blank document decides by itself, by the host's own rule: its origin (its creator's)
// is the platform's. It cannot ask: in a pop-up that waits to start, the request
// is cancelled before the host sees it. And it matters there: a pop-up's first page of
// the same origin keeps the blank document's window, where this script does not run
// again.
//
// Shared memory, where the document has it: head[0] holds the number of the last answer
// written, head[1] its length in bytes (-1: too large, ask by request), head[2] is 1 once
// the host knows the worker. The page cannot sleep on it (Atomics.wait is not allowed
// on a window), so it spins, for kSharedWaitMs at most. The document's load waits for the
// worker (kBridgeHoldUrl), not a blank one's: its load is not the page's.
constexpr std::string_view kBridgeScript = R"JS((function () {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, '__atelionNative')) return;
  var X = XMLHttpRequest, P = X.prototype, open = P.open, send = P.send;
  var text = Object.getOwnPropertyDescriptor(P, 'responseText').get;
  var stringify = JSON.stringify, parse = JSON.parse, isInt = Number.isInteger;
  var define = Object.defineProperty, Err = Error, clock = Date.now;
  var Img = Image, later = setTimeout;
  var random = new Uint32Array(4);
  crypto.getRandomValues(random);
  var token = Array.prototype.map.call(random, function (n) { return n.toString(36); }).join('');
  var seq = 0;
  function raw(body) {
    var x = new X();
    open.call(x, 'POST', '@URL@', false);
    send.call(x, body);
    return parse(text.call(x));
  }
  var hello, platform = @ORIGIN@;
  if (document.URL === 'about:blank') {
    hello = {ok: platform !== '' && self.origin === platform};
  } else {
    try { hello = raw(stringify({k: 'hello', id: token + ':0'})); } catch (e) { return; }
  }
  if (!hello || hello.ok !== true) return;
  // One worker per document: a pop-up's first page of the same origin keeps the window
  // of the blank document where this ran, but not that document's worker.
  var shared = null;
  function share(hold) {
    shared = {document: document, head: null};
    var post = window['@CALL@'];
    if (typeof post !== 'function' || typeof SharedArrayBuffer !== 'function' ||
        typeof Worker !== 'function') return;
    try {
      var memory = new SharedArrayBuffer(16 + @BYTES@);
      var source = new Blob([@WORKER@], {type: 'text/javascript'});
      var worker = new Worker(URL.createObjectURL(source));
      worker.postMessage({memory: memory, token: token});
      if (hold) {
        var image = new Img();
        image.src = '@HOLD@?' + token;
        later.call(window, function () { image.src = ''; }, @START@);
      }
      var U8 = Uint8Array, D = TextDecoder;
      shared = {document: document, post: post, worker: worker,
                head: new Int32Array(memory, 0, 4), data: new U8(memory, 16), U8: U8,
                set: U8.prototype.set, sub: U8.prototype.subarray, load: Atomics.load,
                decoder: new D(), decode: D.prototype.decode};
    } catch (e) {}
  }
  share(document.URL !== 'about:blank');
  function ask(body, q) {
    if (shared.document !== document) share(false);
    var s = shared;
    if (s.head && s.load(s.head, 2) === 1) {
      s.post(body);
      for (var spin = 1, start = clock(); ; spin++) {
        if (s.load(s.head, 0) === q) {
          var n = s.head[1];
          if (n < 0) break;
          var copy = new s.U8(n);
          s.set.call(copy, s.sub.call(s.data, 0, n));
          return parse(s.decode.call(s.decoder, copy));
        }
        if ((spin & 4095) === 0 && clock() - start > @WAIT@) break;
      }
    }
    return raw(body);
  }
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
    var q = ++seq, r;
    try { r = ask(stringify({k: 'call', x: ext, f: name, a: a, id: token + ':' + q, q: q}), q); }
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

// The worker that writes the host's answers into the shared memory (see kBridgeScript).
// It announces itself with the document's token once it has the memory; the host then
// runs @READY@() and, for each call, @ANSWER@(q, answer).
constexpr std::string_view kWorkerScript = R"JS('use strict';
var head = null, data = null, announce = self['@WORKER@'], Encoder = TextEncoder;
self.onmessage = function (e) {
  if (head || typeof announce !== 'function') return;
  head = new Int32Array(e.data.memory, 0, 4);
  data = new Uint8Array(e.data.memory, 16);
  announce(e.data.token);
};
self['@READY@'] = function () { Atomics.store(head, 2, 1); };
self['@ANSWER@'] = function (q, answer) {
  var bytes = new Encoder().encode(answer);
  if (bytes.length <= data.length) { data.set(bytes); head[1] = bytes.length; }
  else head[1] = -1;
  Atomics.store(head, 0, q);
};
)JS";

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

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
                                          std::string_view platform_origin) {
  std::string worker(kWorkerScript);
  replace_all(worker, "@WORKER@", kWorkerBinding);
  replace_all(worker, "@READY@", kWorkerReady);
  replace_all(worker, "@ANSWER@", kWorkerAnswer);
  std::string script(kBridgeScript);
  replace_all(script, "@URL@", kBridgeUrl);
  replace_all(script, "@CALL@", kCallBinding);
  replace_all(script, "@BYTES@", std::to_string(kSharedAnswerBytes));
  replace_all(script, "@WAIT@", std::to_string(kSharedWaitMs));
  replace_all(script, "@HOLD@", kBridgeHoldUrl);
  replace_all(script, "@START@", std::to_string(kWorkerStartWaitMs));
  replace_all(script, "@WORKER@", js_string(worker));
  // Serialised as the document's own self.origin is.
  replace_all(script, "@ORIGIN@", js_string(url_origin(platform_origin)));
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

}  // namespace platform::web
