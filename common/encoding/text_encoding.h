// The system's conversions where texts cross to the server or into files, in the forms
// its callers use (buffers and lengths, base64 in lines of 76): base64 for passwords,
// server names and thumbnails, percent-encoding for query values, and the code page 936
// ("ANSI") and UTF-8 conversions. The work is platform/text's. No state; nothing is shown.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/text/base64_text.h"

// Base64 with the standard alphabet, in lines of 76 characters (19 groups) separated
// by CR LF, with no break after the last line; a final short group is padded with
// "=" (58 bytes give 76 characters, CR LF and one group: 82). The output is not
// zero-terminated.
// False when `output` or `outputLength` is missing, or when `outputCapacity` is
// smaller than Base64EncodedLength(count).
bool Base64Encode(const unsigned char* input, size_t count, char* output, size_t outputCapacity,
                  size_t* outputLength);
size_t Base64EncodedLength(size_t count);
std::string Base64Encode(std::string_view bytes);

// Decodes base64, ignoring every character outside the alphabet ("=", CR, LF, blanks
// and any other). A final group of three characters gives two bytes, of two one byte,
// of one none. False when a pointer is missing or `outputCapacity` is smaller than
// Base64DecodedCapacity(count).
bool Base64Decode(const char* input, size_t count, unsigned char* output, size_t outputCapacity,
                  size_t* byteCount);
size_t Base64DecodedCapacity(size_t count);
std::string Base64Decode(std::string_view text);
// Replaces the text by the ANSI text its base64 decodes to; false only for "".
bool DecodeBase64Text(std::string& text);
// The ANSI text the base64 decodes to, as inside (UTF-8) text; "" for "".
std::string DecodeBase64Text(const platform::text::Base64Text& text);

// UTF-8 received from outside into inside text: invalid sequences become U+FFFD.
void Utf8ToWideString(const char* utf8, std::string& out);
std::string Utf8ToWideString(const char* utf8);

// Code page 936 bytes that really arrive as such into UTF-8 (ASCII stays as it is).
std::string AnsiToUtf8(const char* ansi, size_t length);

// Percent-encoding of the bytes of an inside (UTF-8) text: ASCII letters and digits
// stay; space, tab, LF, VT, FF and CR become "+"; every other byte becomes "%XX" with
// upper-case hexadecimal digits. For code page 936 input, encode AnsiToUtf8 of it.
std::string UrlEncode(std::string_view utf8);
