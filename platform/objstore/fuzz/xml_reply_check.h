// What the object-storage reply fuzzer checks, over any reply body: a body that parses is read
// as the calls read a multipart start, a part listing and an error, without a fault; every
// part listed goes into the completion body, which parses back to the same part numbers and
// ETags.
// Returns what was broken, empty when nothing was.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/objstore/xml.h"

namespace platform::objstore::fuzz {

inline std::string check_xml_reply(std::string_view body) {
  std::optional<XmlDocument> document = XmlDocument::parse(body);
  if (!document)
    return {};
  if (document->root_name().empty())
    return "a document without a root element was taken";
  for (const char* name :
       {"UploadId", "IsTruncated", "NextPartNumberMarker", "Code", "Message", "RequestId"}) {
    std::optional<std::string> text = document->text(name);
    if (text && text->find('\0') != std::string::npos)
      return std::string("the text of ") + name + " holds NUL";
  }
  std::vector<std::pair<std::string, std::string>> parts;
  for (const std::vector<std::string>& part :
       document->records("Part", {"PartNumber", "LastModified", "ETag", "Size"})) {
    if (part.size() != 4)
      return "a part record without its four fields";
    parts.emplace_back(part[0], part[2]);
  }
  if (parts.empty())
    return {};
  std::optional<XmlDocument> completion = XmlDocument::parse(complete_multipart_body(parts));
  if (!completion)
    return "the completion body of the listed parts does not parse";
  std::vector<std::pair<std::string, std::string>> again;
  for (const std::vector<std::string>& part : completion->records("Part", {"PartNumber", "ETag"}))
    again.emplace_back(part[0], part[1]);
  if (again != parts)
    return "the completion body names other parts than were listed";
  return {};
}

}  // namespace platform::objstore::fuzz
