/*
 * Carries out registry calls on handles that hold no registry data: a Key knows a location and its
 * rights, and the tree comes from the hive file when a call needs it. Subkey paths are split into
 * names, appended to the handle's own path and given to locate together with the access flags of
 * that call. Reads go through load_node and work on a private copy. Changes run as a callback
 * inside update_hive, so that finding the key and changing it happen on one tree under one lock. A
 * callback that answers false or fails leaves the file as it was.
 */
#include "platform/registry/registry.h"

#include <algorithm>
#include <utility>

#include "platform/registry/hive.h"
#include "platform/text/case.h"

namespace platform::registry {
namespace {

Error invalid(std::string_view why) {
  return Error{kErrorInvalidParameter, std::string(why)};
}

// Splits a '\'-separated subkey path. One trailing '\' is allowed; other empty
// names, and names with a zero byte, are refused.
Result<std::vector<std::string>> split_subkey(std::string_view subkey) {
  std::vector<std::string> names;
  // "" means the key itself and gives no names. It has to be answered here, because the loop below
  // would refuse it as an empty name.
  if (subkey.empty())
    return names;
  // "A\B\" is read as "A\B". A lone "\" becomes empty here, after the test above, and so is
  // refused in the loop.
  if (subkey.back() == '\\')
    subkey.remove_suffix(1);
  size_t start = 0;
  // "A\\B" with two separators gives "A", then an empty name between them, which fails. A leading
  // separator fails in the same way on the first round.
  while (true) {
    size_t end = subkey.find('\\', start);
    std::string_view name = subkey.substr(start, end == std::string_view::npos ? end : end - start);
    if (name.empty())
      return invalid("empty key name in \"" + std::string(subkey) + "\"");
    if (name.find('\0') != std::string_view::npos)
      return invalid("key name holds a zero byte");
    names.emplace_back(name);
    if (end == std::string_view::npos)
      return names;
    start = end + 1;
  }
}

Result<void> check_value_name(std::string_view name) {
  if (name.find('\0') != std::string_view::npos)
    return invalid("value name holds a zero byte");
  return Success{};
}

std::string value_label(std::string_view name) {
  return name.empty() ? std::string("(default)") : "\"" + std::string(name) + "\"";
}

// Keys opened through HKCR are shown under HKEY_LOCAL_MACHINE too, because Key::root places them
// inside that hive.
std::string hive_name(Hive hive) {
  return hive == Hive::kCurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
}

std::string join(const Location& location, size_t count) {
  std::string text = hive_name(location.hive);
  for (size_t i = 0; i < count && i < location.path.size(); ++i)
    text += "\\" + location.path[i];
  return text;
}

std::string join(const Location& location) {
  return join(location, location.path.size());
}

Error not_found(const Location& location) {
  return Error{kErrorFileNotFound, "registry key " + join(location) + " does not exist"};
}

std::vector<uint8_t> string_bytes(std::string_view utf8) {
  std::vector<uint8_t> data(utf8.begin(), utf8.end());
  data.push_back(0);
  return data;
}

// Nothing is cut to fit: a value of 16 bytes passes with a limit of 16, and with 15 the whole call
// fails and the message names the 16 bytes needed.
Result<Value> limited(Value value, std::string_view name, uint32_t limit_bytes) {
  if (value.data.size() > limit_bytes) {
    return Error{kErrorMoreData, "value " + value_label(name) + " needs " +
                                     std::to_string(value.data.size()) + " bytes, " +
                                     std::to_string(limit_bytes) + " given"};
  }
  return value;
}

bool is_root(const Location& location) {
  return location.path.empty();
}

}  // namespace

Key::Key(Key&& other) noexcept
    : location_(std::move(other.location_)),
      access_(other.access_),
      open_(std::exchange(other.open_, false)) {}

Key& Key::operator=(Key&& other) noexcept {
  location_ = std::move(other.location_);
  access_ = other.access_;
  open_ = std::exchange(other.open_, false);
  return *this;
}

// HKCR has no hive of its own: its handle is an HKLM location that starts at Software\Classes. The
// predefined_ mark is what lets later calls work although that key may not be stored yet.
Key Key::root(Hive hive) {
  Location location;
  location.hive = hive == Hive::kCurrentUser ? Hive::kCurrentUser : Hive::kLocalMachine;
  if (hive == Hive::kClassesRoot)
    location.path = {"Software", "Classes"};
  Key key(std::move(location), kKeyAllAccess);
  key.predefined_ = true;
  return key;
}

std::string Key::path_text() const {
  return open_ ? join(location_) : std::string("(closed key)");
}

// All bits of `right` must be present, so a handle with only some of them is refused. open_ is
// tested first because a moved-from Key still has its old access_ bits.
Result<void> Key::check(uint32_t right, std::string_view what) const {
  if (!open_)
    return invalid("registry call on a closed key");
  if ((access_ & right) != right) {
    return Error{kErrorAccessDenied,
                 std::string(what) + ": " + join(location_) + " was not opened for it"};
  }
  return Success{};
}

// The view is chosen anew for the whole joined path from the `access` of this call; the handle's
// own access_ is not consulted. A child can therefore land in another view than its parent.
Result<Location> Key::locate_child(std::string_view subkey, uint32_t access) const {
  if (!open_)
    return invalid("registry call on a closed key");
  ATELION_ASSIGN_OR_RETURN(std::vector<std::string> names, split_subkey(subkey));
  std::vector<std::string> path = location_.path;
  path.insert(path.end(), names.begin(), names.end());
  return locate(location_.hive, std::move(path), access);
}

// This key's node in `root`: the predefined keys always exist (HKCR's stored key is
// made when first needed); any other key may have been deleted since it was opened.
Result<KeyNode*> Key::node_in(KeyNode& root) const {
  if (KeyNode* node = root.find(location_.path))
    return node;
  // In load_node the new key exists only in the copy that is dropped afterwards. In change_node it
  // reaches the file, but only when `change` answers true.
  if (predefined_)
    return &root.make(location_.path, nullptr);
  return Error{kErrorKeyDeleted, "registry key " + join(location_) + " was deleted"};
}

// Moves the node with everything below it out of the loaded tree, so the result stays valid when
// the rest of `root` is destroyed on return.
Result<KeyNode> Key::load_node() const {
  ATELION_ASSIGN_OR_RETURN(KeyNode root, load_hive(hive_file(location_.hive)));
  ATELION_ASSIGN_OR_RETURN(KeyNode * node, node_in(root));
  return std::move(*node);
}

// Common path of the value queries. The right and the name are checked before the file is read, so
// a call that is not allowed says nothing about whether the value exists.
Result<Value> Key::read_value(std::string_view name) const {
  ATELION_RETURN_IF_ERROR(check(kKeyQueryValue, "query a value"));
  ATELION_RETURN_IF_ERROR(check_value_name(name));
  ATELION_ASSIGN_OR_RETURN(KeyNode node, load_node());
  NamedValue* named = node.find_value(name);
  if (!named) {
    return Error{kErrorFileNotFound, "registry value " + value_label(name) + " of " +
                                         join(location_) + " does not exist"};
  }
  return std::move(named->value);
}

// The node is looked up inside the callback, in the tree read under the lock. A pointer found in
// an earlier load would belong to another copy, and its changes would never be written.
Result<void> Key::change_node(const std::function<Result<bool>(KeyNode&)>& change) const {
  return update_hive(hive_file(location_.hive), [&](KeyNode& root) -> Result<bool> {
    ATELION_ASSIGN_OR_RETURN(KeyNode * node, node_in(root));
    return change(*node);
  });
}

Result<Key> Key::open(std::string_view subkey, uint32_t access) const {
  ATELION_ASSIGN_OR_RETURN(Location location, locate_child(subkey, access));
  // These two cases are answered without reading the file. A hive's root is no stored record, and
  // a predefined key such as HKCR may not have been written yet, so a lookup could wrongly report
  // it missing.
  if (is_root(location) || is_self(location))
    return child(std::move(location), access);
  ATELION_ASSIGN_OR_RETURN(KeyNode root, load_hive(hive_file(location.hive)));
  if (!root.find(location.path)) {
    // When the target is missing, the handle's own key decides the error: if that is gone too, the
    // caller learns that its handle is stale, not that the subkey name is wrong.
    if (!predefined_ && !root.find(location_.path)) {
      return Error{kErrorKeyDeleted, "registry key " + join(location_) + " was deleted"};
    }
    return not_found(location);
  }
  return child(std::move(location), access);
}

bool Key::is_self(const Location& location) const {
  return predefined_ && location.hive == location_.hive && location.path == location_.path;
}

Key Key::child(Location location, uint32_t access) const {
  Key key(std::move(location), access);
  key.predefined_ = is_self(key.location_);
  return key;
}

Result<Key> Key::create(std::string_view subkey, uint32_t access) const {
  ATELION_ASSIGN_OR_RETURN(Location location, locate_child(subkey, access));
  // A first look without the lock. An existing key is opened without a write, and without asking
  // for kKeyCreateSubKey on this handle.
  ATELION_ASSIGN_OR_RETURN(KeyNode current, load_hive(hive_file(location.hive)));
  if (is_root(location) || is_self(location) || current.find(location.path)) {
    return child(std::move(location), access);
  }
  ATELION_RETURN_IF_ERROR(check(kKeyCreateSubKey, "create a subkey"));
  // A reference into `location`, which must therefore not be moved from until the update below has
  // finished.
  const std::vector<std::string>& path = location.path;
  Result<void> made = update_hive(hive_file(location.hive), [&](KeyNode& root) -> Result<bool> {
    // Looked up again under the lock, since the key may have been deleted after the first look.
    // Without this test make() would bring the deleted key back as a missing parent of the new
    // one.
    if (!predefined_ && !root.find(location_.path)) {
      return Error{kErrorKeyDeleted, "registry key " + join(location_) + " was deleted"};
    }
    bool created = false;
    root.make(path, &created);
    // False when another process made the key between the first look and the lock. The file is
    // then not rewritten, and the call still succeeds with a handle to that key.
    return created;
  });
  if (!made.ok())
    return made.error();
  return child(std::move(location), access);
}

Result<ValueInfo> Key::value_info(std::string_view name) const {
  ATELION_ASSIGN_OR_RETURN(Value value, read_value(name));
  return ValueInfo{value.type, static_cast<uint32_t>(value.data.size())};
}

Result<Value> Key::query_value(std::string_view name, uint32_t limit_bytes) const {
  ATELION_ASSIGN_OR_RETURN(Value value, read_value(name));
  return limited(std::move(value), name, limit_bytes);
}

Result<std::string> Key::query_string(std::string_view name, uint32_t limit_bytes) const {
  Result<Value> value = read_value(name);
  if (!value.ok())
    return value.error();
  // The type is tested before the limit, so a DWORD asked for as text gives kErrorUnsupportedType
  // even when the limit is too small as well.
  ValueType type = value.value().type;
  if (type != ValueType::kSz && type != ValueType::kExpandSz) {
    return Error{kErrorUnsupportedType, "registry value " + value_label(name) + " is not text"};
  }
  ATELION_ASSIGN_OR_RETURN(Value fitting, limited(std::move(value).value(), name, limit_bytes));
  const std::vector<uint8_t>& data = fitting.data;
  // The bytes 'a' 'b' 0 'c' give "ab". Without a zero, `end` is the end of the data and all of it
  // is returned.
  auto end = std::find(data.begin(), data.end(), uint8_t{0});
  return std::string(data.begin(), end);
}

Result<uint32_t> Key::query_dword(std::string_view name) const {
  Result<Value> value = read_value(name);
  if (!value.ok())
    return value.error();
  const std::vector<uint8_t>& data = value.value().data;
  // The size has to be tested as well as the type: set_value stores any bytes under any type, and
  // the code below reads data[0] to data[3].
  if (value.value().type != ValueType::kDword || data.size() != 4) {
    return Error{kErrorUnsupportedType, "registry value " + value_label(name) + " is not a DWORD"};
  }
  // The lowest byte is stored first: D4 C3 B2 A1 gives 0xA1B2C3D4. Each byte is widened to
  // uint32_t before its shift, as a shift by 24 in a signed int could overflow.
  return uint32_t{data[0]} | uint32_t{data[1]} << 8 | uint32_t{data[2]} << 16 |
         uint32_t{data[3]} << 24;
}

Result<std::vector<std::string>> Key::query_multi_string(std::string_view name,
                                                         uint32_t limit_bytes) const {
  Result<Value> value = read_value(name);
  if (!value.ok())
    return value.error();
  if (value.value().type != ValueType::kMultiSz) {
    return Error{kErrorUnsupportedType,
                 "registry value " + value_label(name) + " is not a text list"};
  }
  ATELION_ASSIGN_OR_RETURN(Value fitting, limited(std::move(value).value(), name, limit_bytes));
  std::vector<std::string> texts;
  std::string current;
  // For "one" 0 "two" 0 0 the first two zeros each close a text, and the third finds `current`
  // empty and ends the list. Bytes after that point are ignored.
  for (uint8_t byte : fitting.data) {
    if (byte != 0) {
      current += static_cast<char>(byte);
    } else if (current.empty()) {
      break;  // the empty text that ends the list
    } else {
      texts.push_back(std::move(current));
      // A moved-from string has no defined content, so it is emptied before the next text is
      // gathered.
      current.clear();
    }
  }
  // Data that stops without its zeros still gives its last text.
  if (!current.empty())
    texts.push_back(std::move(current));
  return texts;
}

Result<void> Key::set_value(std::string_view name, const Value& value) const {
  Result<void> allowed = check(kKeySetValue, "set a value");
  if (!allowed.ok())
    return allowed;
  Result<void> valid = check_value_name(name);
  if (!valid.ok())
    return valid;
  return change_node([&](KeyNode& node) -> Result<bool> {
    if (NamedValue* existing = node.find_value(name)) {
      // Setting what is already there, type and bytes alike, answers false and spares the rewrite
      // of the whole hive file.
      if (existing->value == value)
        return false;
      // Only the value is replaced. The entry keeps its place in the vector and the name it was
      // first given, so setting "APPPATH" over "AppPath" leaves "AppPath".
      existing->value = value;
    } else {
      node.values.push_back(NamedValue{std::string(name), value});
    }
    return true;
  });
}

Result<void> Key::set_string(std::string_view name, std::string_view utf8, ValueType type) const {
  if (type != ValueType::kSz && type != ValueType::kExpandSz) {
    return invalid("set_string takes REG_SZ or REG_EXPAND_SZ");
  }
  // An empty text is stored as one zero byte, so its size is 1 and not 0.
  return set_value(name, Value{type, string_bytes(utf8)});
}

// Writes the lowest byte first, the order query_dword reads: 0xA1B2C3D4 is stored as D4 C3 B2 A1.
Result<void> Key::set_dword(std::string_view name, uint32_t number) const {
  return set_value(name,
                   Value{ValueType::kDword,
                         {static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8),
                          static_cast<uint8_t>(number >> 16), static_cast<uint8_t>(number >> 24)}});
}

Result<void> Key::set_binary(std::string_view name, std::span<const uint8_t> bytes) const {
  return set_value(name, Value{ValueType::kBinary, {bytes.begin(), bytes.end()}});
}

Result<void> Key::set_multi_string(std::string_view name,
                                   const std::vector<std::string>& texts) const {
  std::vector<uint8_t> data;
  for (const std::string& text : texts) {
    // An empty text would end the list there and hide the texts after it.
    if (text.empty() || text.find('\0') != std::string::npos) {
      return invalid("a text list cannot hold an empty text or a zero byte");
    }
    data.insert(data.end(), text.begin(), text.end());
    data.push_back(0);
  }
  // The closing empty text: {"ab", "c"} becomes 'a' 'b' 0 'c' 0 0, six bytes. An empty list is a
  // single zero and reads back as an empty list.
  data.push_back(0);
  return set_value(name, Value{ValueType::kMultiSz, std::move(data)});
}

// The index counts in the map's order as the file stands at this call. A subkey added or deleted
// between two calls shifts the later ones, so a loop that deletes while counting up skips names.
Result<std::string> Key::enum_key(uint32_t index) const {
  ATELION_RETURN_IF_ERROR(check(kKeyEnumerateSubKeys, "enumerate subkeys"));
  ATELION_ASSIGN_OR_RETURN(KeyNode node, load_node());
  const auto& subkeys = node.subkeys;
  if (index >= subkeys.size())
    return Error{kErrorNoMoreItems, "no more subkeys"};
  return std::next(subkeys.begin(), index)->first;
}

Result<NamedValue> Key::enum_value(uint32_t index) const {
  ATELION_RETURN_IF_ERROR(check(kKeyQueryValue, "enumerate values"));
  ATELION_ASSIGN_OR_RETURN(KeyNode node, load_node());
  std::vector<NamedValue>& values = node.values;
  if (index >= values.size())
    return Error{kErrorNoMoreItems, "no more values"};
  // Moving out is possible because `node` is this call's own copy.
  return std::move(values[index]);
}

Result<void> Key::delete_value(std::string_view name) const {
  Result<void> allowed = check(kKeySetValue, "delete a value");
  if (!allowed.ok())
    return allowed;
  return change_node([&](KeyNode& node) -> Result<bool> {
    auto it = std::find_if(node.values.begin(), node.values.end(), [&](const NamedValue& named) {
      return text::equals_ignore_case(named.name, name);
    });
    // The error leaves the callback before anything was changed, and update_hive passes it on
    // without writing.
    if (it == node.values.end()) {
      return Error{kErrorFileNotFound, "registry value " + value_label(name) + " of " +
                                           join(location_) + " does not exist"};
    }
    node.values.erase(it);
    return true;
  });
}

// Shared by delete_key and delete_tree; `whole_tree` decides whether subkeys stand in the way. The
// lookups all run under the lock, so a subkey that another process adds just before is seen.
Result<void> Key::remove(std::string_view subkey, uint32_t view, bool whole_tree) const {
  ATELION_ASSIGN_OR_RETURN(Location location, locate_child(subkey, view));
  const Location& target = location;
  return update_hive(hive_file(target.hive), [&](KeyNode& root) -> Result<bool> {
    if (!predefined_ && !root.find(location_.path)) {
      return Error{kErrorKeyDeleted, "registry key " + join(location_) + " was deleted"};
    }
    // The lines below take end() - 1 and back() of the path, which need at least one name in it.
    if (is_root(target))
      return invalid("a predefined key cannot be deleted");
    KeyNode* parent = root.find({target.path.begin(), target.path.end() - 1});
    if (!parent)
      return not_found(target);
    // The map compares without regard to case, so "acadsolvane" finds "AcadSolvane".
    auto it = parent->subkeys.find(target.path.back());
    if (it == parent->subkeys.end())
      return not_found(target);
    if (!whole_tree && !it->second->subkeys.empty()) {
      return Error{kErrorAccessDenied, "registry key " + join(target) + " has subkeys"};
    }
    // The map entry owns its node, and the node owns its subkeys, so this one erase drops the
    // whole branch.
    parent->subkeys.erase(it);
    return true;
  });
}

Result<void> Key::delete_key(std::string_view subkey, uint32_t view) const {
  if (!open_)
    return invalid("registry call on a closed key");
  if (subkey.empty())
    return invalid("delete_key needs the name of a subkey");
  // Only the view bits are let through, so rights that a caller passes along in `view` do not
  // reach locate.
  return remove(subkey, view & (kKeyWow64_32Key | kKeyWow64_64Key), false);
}

Result<void> Key::delete_tree(std::string_view subkey) const {
  if (!open_)
    return invalid("registry call on a closed key");
  if (!subkey.empty())
    return remove(subkey, 0, true);
  return change_node([](KeyNode& node) -> Result<bool> {
    // Taken before the clearing; a key that was already empty answers false and the file is not
    // rewritten.
    bool had_any = !node.subkeys.empty() || !node.values.empty();
    node.subkeys.clear();
    node.values.clear();
    return had_any;
  });
}

// The root handle lives only for this call. The Key that comes back has its own location and does
// not refer to it.
Result<Key> open_key(Hive hive, std::string_view subkey, uint32_t access) {
  return Key::root(hive).open(subkey, access);
}

Result<Key> create_key(Hive hive, std::string_view subkey, uint32_t access) {
  return Key::root(hive).create(subkey, access);
}

}  // namespace platform::registry
