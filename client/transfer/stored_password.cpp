/*
 * Turns a password into one line of base64 over its protected bytes, and back. The two directions
 * treat failure differently: protecting gives the empty text, opening gives the stored text
 * itself.
 */
#include "client/transfer/stored_password.h"

#include <cstdint>
#include <span>

#include "common/encoding/text_encoding.h"
#include "platform/protect/protect.h"

std::string ProtectStoredPassword(std::string_view password) {
  if (password.empty())
    return std::string();
  auto blob = platform::protect::protect_data(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(password.data()), password.size()));
  if (!blob.ok())
    return std::string();
  const auto& bytes = blob.value();
  // One line, so that the text also fits an INI value.
  std::string text =
      Base64Encode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  // Base64 text may come wrapped into lines, and a line break would end the INI value early.
  std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
  return text;
}

std::string UnprotectStoredPassword(std::string_view stored) {
  if (stored.empty())
    return std::string();
  std::string blob = Base64Decode(stored);
  auto plain = platform::protect::unprotect_data(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(blob.data()), blob.size()));
  // Whether a text was protected is decided by this result alone; nothing in the stored form marks
  // it.
  if (!plain.ok())
    return std::string(stored);
  return std::string(plain.value().begin(), plain.value().end());
}
