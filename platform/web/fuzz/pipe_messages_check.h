// What the browser's fuzzer checks, over any bytes Chromium or a page may send: the pipe's
// stream split into messages as its reader splits it, each message read as the engine reads
// it, and the page values inside read as the bridge and the notices read them (a call's
// body or payload, a notice's payload, a paused document's headers). No reading faults;
// nothing nested deeper than its bound is taken; whatever is taken writes out as a text
// that reads back the same, so that a handler can read each argument it is given. Returns
// what was broken, empty when nothing was.
#pragma once

#include <string>
#include <string_view>

#include "platform/web/devtools_pipe.h"
#include "platform/web/engine.h"
#include "platform/web/engine_bridge.h"
#include "platform/web/isolation.h"
#include "platform/web/json_view.h"
#include "platform/web/page_notice.h"
#include "platform/web/value.h"

namespace platform::web::fuzz {

// How deep the brackets of `text` nest outside its strings; never more than its depth as
// parse_json counts it (json_view.h), so a text whose brackets nest past a bound is too deep
// to be taken.
inline int bracket_depth(std::string_view text) {
  int depth = 0, deepest = 0;
  bool in_string = false, escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

// A value taken from outside must write out as a text that reads back as the same value
// (null stands for what a message lacks).
inline bool reads_back(const Json::Value& value) {
  if (value.isNull())
    return true;
  Json::Value again;
  return parse_json(to_json(value), &again) && again == value;
}

inline std::string check_native_call(std::string_view text) {
  const std::optional<NativeCall> call = read_native_call(text);
  if (!call)
    return {};
  if (bracket_depth(text) > kMaxJsonDepth)
    return "a call nested past the bound was taken";
  for (const Value& argument : call->arguments) {
    if (!argument.is_object())
      continue;
    Json::Value parsed;
    if (!parse_json(argument.as_json(), &parsed))
      return "an object argument's text does not read";
    if (!reads_back(argument.to_wire()))
      return "an argument's wire form does not read back";
  }
  return {};
}

inline std::string check_notice(std::string_view text) {
  // A notice is an object of scalars: two levels.
  if (read_page_notice(text) && bracket_depth(text) > 2)
    return "a nested notice was taken";
  return {};
}

inline std::string check_message(std::string_view text) {
  const PipeMessage message = read_pipe_message(text);
  if (message.kind == PipeMessage::Kind::kNone)
    return {};
  if (bracket_depth(text) > kMaxJsonDepth)
    return "a message nested past the bound was taken";
  if (message.kind == PipeMessage::Kind::kReply)
    return reads_back(message.result) ? "" : "a reply's result does not read back";
  const Json::Value& params = message.event.params;
  if (!params.isObject() && !params.isNull())
    return "an event's params are neither an object nor null";
  if (!reads_back(params))
    return "an event's params do not read back";
  // What the engine reads of page values in the events that carry them.
  const JsonView view(params);
  const std::string payload = view["payload"].text();
  for (const std::string& problem :
       {check_notice(payload), check_native_call(payload),
        check_native_call(bridge_request_body(view["request"].value()))})
    if (!problem.empty())
      return problem;
  // Any request: only that reading its origin returns is checked.
  (void)bridge_request_origin(view["request"].value());
  if (auto headers = isolated_response_headers(params, kWholePageLimitBytes))
    if (!headers->isArray())
      return "the isolated headers are no list";
  return {};
}

inline std::string check_pipe_messages(std::string_view bytes) {
  // The stream as the pipe splits it: NUL-terminated messages.
  for (size_t start = 0; start <= bytes.size();) {
    const size_t end = std::min(bytes.find('\0', start), bytes.size());
    if (std::string problem = check_message(bytes.substr(start, end - start)); !problem.empty())
      return problem;
    start = end + 1;
  }
  // The whole input as a page's own text: a notice, and a call.
  if (std::string problem = check_notice(bytes); !problem.empty())
    return problem;
  return check_native_call(bytes);
}

}  // namespace platform::web::fuzz
