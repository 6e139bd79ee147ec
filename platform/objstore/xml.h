// The XML bodies of the multipart calls and of the store's errors, on mxml.
// Thread: any.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::objstore {

// A parsed XML document; move-only, frees the tree.
class XmlDocument {
 public:
  // None when `text` is not XML.
  static std::optional<XmlDocument> parse(std::string_view text);
  XmlDocument(XmlDocument&& other) noexcept;
  XmlDocument& operator=(XmlDocument&& other) noexcept;
  XmlDocument(const XmlDocument&) = delete;
  XmlDocument& operator=(const XmlDocument&) = delete;
  ~XmlDocument();

  // The name of the outermost element ("Error", "ListPartsResult").
  std::string root_name() const;
  // The text of the first element `name` anywhere in the document; none when there
  // is no such element, "" for an empty one.
  std::optional<std::string> text(const char* name) const;
  // For each element `name` that is a child of the root: the texts of its children
  // `fields`, in that order ("" for a missing one).
  std::vector<std::vector<std::string>> records(const char* name,
                                                const std::vector<const char*>& fields) const;

 private:
  explicit XmlDocument(void* tree) : tree_(tree) {}
  void* tree_ = nullptr;  // mxml_node_t*: an element of ours that holds the document
};

// <?xml ...?><CompleteMultipartUpload><Part><PartNumber>n</PartNumber><ETag>e</ETag></Part>...
std::string complete_multipart_body(const std::vector<std::pair<std::string, std::string>>& parts);

}  // namespace platform::objstore
