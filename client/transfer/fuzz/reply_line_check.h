// What the FTP reply fuzzer checks. The bytes of a control connection are cut into lines
// the same way whether they arrive at once or in pieces of any size; no line holds LF or NUL
// or is longer than kMaxReplyLineBytes; each line gives a reply code only when it starts with
// one. A PASV reply is taken only when its brackets hold six numbers of 0 to 255, and gives
// the address and port they say.
// Returns what was broken, empty when nothing was.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "client/transfer/ftp_client.h"
#include "client/transfer/ftp_types.h"
#include "client/transfer/reply_line_buffer.h"
#include "client/transfer/transfer_streams.h"

namespace nsFTP::fuzz {

// The lines of `bytes` received in pieces of `piece` bytes (0: all at once), and what was
// left at the end of the connection.
inline std::vector<std::string> reply_lines(std::string_view bytes, size_t piece) {
  CReplyLineBuffer buffer;
  std::vector<std::string> lines;
  std::string line;
  if (piece == 0)
    piece = bytes.size();
  for (size_t at = 0; at < bytes.size(); at += piece) {
    buffer.Append(bytes.substr(at, piece));
    while (buffer.TakeLine(line))
      lines.push_back(line);
  }
  if (buffer.TakeRest(line))
    lines.push_back(line);
  return lines;
}

// The six numbers of "(h1,h2,h3,h4,p1,p2)" after the first '(' of a reply, read on their
// own; false when the brackets hold anything else.
inline bool passive_numbers(std::string_view reply, unsigned (&numbers)[6]) {
  size_t open = reply.find('(');
  if (open == std::string_view::npos)
    return false;
  size_t at = open + 1;
  for (int field = 0; field < 6; ++field) {
    size_t digits = 0;
    numbers[field] = 0;
    while (at < reply.size() && reply[at] >= '0' && reply[at] <= '9' && digits < 3) {
      numbers[field] = numbers[field] * 10 + static_cast<unsigned>(reply[at] - '0');
      ++at;
      ++digits;
    }
    if (digits == 0 || numbers[field] > 255)
      return false;
    const char end = field < 5 ? ',' : ')';
    if (at >= reply.size() || reply[at] != end)
      return false;
    ++at;
  }
  return true;
}

inline std::string check_reply_line(const std::string& line) {
  if (line.find_first_of(std::string_view("\n\0", 2)) != std::string::npos)
    return "a line holds LF or NUL";
  if (line.size() > kMaxReplyLineBytes)
    return "a line of " + std::to_string(line.size()) + " bytes";
  std::string text = DecodeServerText(line);
  CReplyCode code(text);
  if (code.IsValid() && (code.Value().size() != 3 || text.compare(0, 3, code.Value()) != 0))
    return "a reply code that is not the line's start";
  std::uint32_t address = 0;
  std::uint16_t port = 0;
  unsigned numbers[6];
  const bool taken = CFTPClient::ParsePassiveReply(text, address, port);
  const bool well_formed = passive_numbers(text, numbers);
  if (taken != well_formed)
    return taken ? "a PASV reply taken that does not hold six numbers of 0 to 255"
                 : "a well-formed PASV reply refused";
  if (taken && (address != (numbers[0] << 24 | numbers[1] << 16 | numbers[2] << 8 | numbers[3]) ||
                port != (numbers[4] << 8 | numbers[5])))
    return "a PASV reply gives another address or port than it says";
  return {};
}

inline std::string check_reply_input(std::string_view bytes) {
  std::vector<std::string> lines = reply_lines(bytes, 0);
  // The piece size comes from the input, so that every cut is tried somewhere.
  size_t piece = 1 + (bytes.empty() ? 0 : static_cast<unsigned char>(bytes.back()) % 64);
  if (reply_lines(bytes, piece) != lines)
    return "pieces of " + std::to_string(piece) + " bytes give other lines";
  for (const std::string& line : lines) {
    if (std::string problem = check_reply_line(line); !problem.empty())
      return problem;
  }
  return {};
}

}  // namespace nsFTP::fuzz
