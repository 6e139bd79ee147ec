/*
 * Reads the store's XML replies through mxml and builds the body that completes a multipart
 * upload. XmlDocument::parse loads the text below a holder element, and the other methods search
 * from that holder, so the object owns one tree and frees it once. Element text is loaded as
 * opaque nodes, which element_text joins. complete_multipart_body uses a separate tree that it
 * frees before returning.
 */
#include "platform/objstore/xml.h"

#include <mxml.h>

#include <cstdlib>
#include <utility>

namespace platform::objstore {
namespace {

mxml_node_t* node(void* tree) {
  return static_cast<mxml_node_t*>(tree);
}

// The concatenated text children of `element` (mxml splits text at entities it decodes).
std::string element_text(mxml_node_t* element) {
  std::string out;
  for (mxml_node_t* child = mxmlGetFirstChild(element); child != nullptr;
       child = mxmlGetNextSibling(child)) {
    if (mxmlGetType(child) == MXML_OPAQUE) {
      if (const char* text = mxmlGetOpaque(child))
        out += text;
    }
  }
  return out;
}

// The first element below the holder that is neither a declaration nor a comment, nor
// nameless (mxml makes one of a lone "<").
mxml_node_t* root_element(mxml_node_t* holder) {
  // Walks all descendants, not just direct children, because mxml places the document's element
  // inside the node of an <?xml ...?> declaration.
  for (mxml_node_t* child = mxmlGetFirstChild(holder); child != nullptr;
       child = mxmlWalkNext(child, holder, MXML_DESCEND)) {
    if (mxmlGetType(child) != MXML_ELEMENT)
      continue;
    const char first = mxmlGetElement(child)[0];
    if (first != '?' && first != '!' && first != '\0')
      return child;
  }
  return nullptr;
}

}  // namespace

std::optional<XmlDocument> XmlDocument::parse(std::string_view text) {
  // mxmlLoadString needs a terminating NUL, which a string_view does not promise.
  std::string copy(text);
  // The nodes are loaded below a holder of ours: when the text is not XML, mxml leaves what
  // it made so far there, and the holder frees it.
  XmlDocument document(mxmlNewElement(MXML_NO_PARENT, "holder"));
  if (mxmlLoadString(node(document.tree_), copy.c_str(), MXML_OPAQUE_CALLBACK) == nullptr)
    return std::nullopt;
  if (root_element(node(document.tree_)) == nullptr)
    return std::nullopt;
  return document;
}

XmlDocument::XmlDocument(XmlDocument&& other) noexcept
    : tree_(std::exchange(other.tree_, nullptr)) {}

XmlDocument& XmlDocument::operator=(XmlDocument&& other) noexcept {
  // Moving onto itself would otherwise free the tree and then keep the pointer to it.
  if (this != &other) {
    if (tree_ != nullptr)
      mxmlDelete(node(tree_));
    tree_ = std::exchange(other.tree_, nullptr);
  }
  return *this;
}

XmlDocument::~XmlDocument() {
  if (tree_ != nullptr)
    mxmlDelete(node(tree_));
}

std::string XmlDocument::root_name() const {
  mxml_node_t* root = root_element(node(tree_));
  return root ? mxmlGetElement(root) : "";
}

std::optional<std::string> XmlDocument::text(const char* name) const {
  mxml_node_t* element =
      mxmlFindElement(node(tree_), node(tree_), name, nullptr, nullptr, MXML_DESCEND);
  if (element == nullptr)
    return std::nullopt;
  return element_text(element);
}

std::vector<std::vector<std::string>> XmlDocument::records(
    const char* name, const std::vector<const char*>& fields) const {
  std::vector<std::vector<std::string>> out;
  mxml_node_t* root = root_element(node(tree_));
  if (root == nullptr)
    return out;
  // Only direct children of the root make records, and MXML_DESCEND_FIRST looks no deeper than a
  // record's own children. For the fields PartNumber and ETag, a Part holding just PartNumber 1
  // gives {"1", ""}, so positions always match `fields`.
  for (mxml_node_t* child = mxmlGetFirstChild(root); child != nullptr;
       child = mxmlGetNextSibling(child)) {
    if (mxmlGetType(child) != MXML_ELEMENT || std::string_view(mxmlGetElement(child)) != name)
      continue;
    std::vector<std::string> record;
    for (const char* field : fields) {
      mxml_node_t* value =
          mxmlFindElement(child, child, field, nullptr, nullptr, MXML_DESCEND_FIRST);
      record.push_back(value ? element_text(value) : std::string());
    }
    out.push_back(std::move(record));
  }
  return out;
}

std::string complete_multipart_body(const std::vector<std::pair<std::string, std::string>>& parts) {
  mxml_node_t* tree = mxmlNewXML("1.0");
  mxml_node_t* root = mxmlNewElement(tree, "CompleteMultipartUpload");
  // Parts are written in the order given, without sorting. mxml escapes markup characters in the
  // opaque values when it saves.
  for (const auto& [number, etag] : parts) {
    mxml_node_t* part = mxmlNewElement(root, "Part");
    mxmlNewOpaque(mxmlNewElement(part, "PartNumber"), number.c_str());
    mxmlNewOpaque(mxmlNewElement(part, "ETag"), etag.c_str());
  }
  char* text = mxmlSaveAllocString(tree, MXML_NO_CALLBACK);
  // A failed save returns null and gives an empty body; free accepts null as well.
  std::string out = text ? text : "";
  std::free(text);
  // Deleting the top node also frees the elements below it.
  mxmlDelete(tree);
  return out;
}

}  // namespace platform::objstore
