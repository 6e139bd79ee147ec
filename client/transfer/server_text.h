// ServerText: the server, user or password text of a file record. The page sends these
// base64-encoded over code page 936 bytes, and the records made from its file objects
// keep them so; the records of the monitored list, which the archive stores, hold them
// plain. A text knows which form it holds, and each reader asks for the form it needs.
// Thread: any (a value).
#pragma once

#include <string>

#include "platform/text/base64_text.h"

class ServerText {
 public:
  ServerText() = default;  // empty, plain
  static ServerText Plain(std::string text) { return ServerText(std::move(text), false); }
  static ServerText AsSent(platform::text::Base64Text text) {
    return ServerText(std::string(text.encoded()), true);
  }

  bool is_sent() const { return sent_; }
  bool empty() const { return text_.empty(); }
  // The text itself (UTF-8); a sent one decoded.
  std::string plain() const;
  // The page's form: a sent text as it came, a plain one as base64 of its code page 936
  // bytes on one line.
  platform::text::Base64Text sent() const;

  // Same form and same text.
  bool operator==(const ServerText&) const = default;

 private:
  ServerText(std::string text, bool sent) : text_(std::move(text)), sent_(sent) {}

  std::string text_;
  bool sent_ = false;
};
