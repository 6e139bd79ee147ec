/*
 * Gives a ServerText in whichever form the reader asks for, converting at each call and leaving
 * the stored text and its form as they are.
 */
#include "client/transfer/server_text.h"

#include "common/encoding/text_encoding.h"
#include "platform/text/encoding.h"

std::string ServerText::plain() const {
  return sent_ ? DecodeBase64Text(platform::text::Base64Text(text_)) : text_;
}

platform::text::Base64Text ServerText::sent() const {
  if (sent_)
    return platform::text::Base64Text(text_);
  return platform::text::Base64Text::encode(platform::text::utf8_to_ansi(text_).text);
}
