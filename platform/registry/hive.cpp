/*
 * Keeps a tree of registry keys and values as lines of text and moves it between memory and disk.
 * After a header line, a K record names a key, the V records that follow hold its values, and an
 * end line closes the text. Writing and parsing share one set of escaping rules, so blanks and
 * back-slashes can serve as separators. Changes go through update_hive, which loads the tree under
 * a lock, lets the caller alter it and stores it; a hive that does not parse stops this before
 * anything is written.
 */
#include "platform/registry/hive.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <unordered_set>
#include <utility>

#include "platform/fs/fd_io.h"
#include "platform/fs/folders.h"
#include "platform/fs/lock_file.h"
#include "platform/fs/pending_file.h"
#include "platform/fs/unique_fd.h"
#include "platform/text/percent.h"

namespace platform::registry {
namespace {

constexpr std::string_view kHeaderLine = "atelion-registry 1";
constexpr std::string_view kEndLine = "end";
// A bare '@' stands for the unnamed value. A value really named "@" is written as %40, so the two
// stay apart.
constexpr std::string_view kDefaultValueName = "@";
// Permission bits of a new hive file, before the umask.
constexpr mode_t kNewHiveFileMode = 0644;

std::string errno_text() {
  return std::strerror(errno);
}

// ---- names and data in the file ----

// Blanks, control bytes, DEL and the file's own marks ('%', '@', back-slash) are escaped; UTF-8
// stands as it is.
constexpr text::ByteSet kEscapedInNames =
    text::ByteSet::range(0x00, 0x20) | text::ByteSet::of("\x7F%@\\");
// The encoding is given the bytes that may stand raw, hence the complement.
constexpr text::PercentEncoding kNameEncoding(~kEscapedInNames);

void append_escaped(std::string& out, std::string_view name) {
  out += text::percent_encode(name, kNameEncoding);
}

// Turns `a%40b` into "a@b" but refuses a raw `a@b`. When it returns false, `out` is empty.
bool unescape(std::string_view token, std::string& out) {
  out.clear();
  for (char c : token) {
    if (c != '%' && kEscapedInNames.contains(static_cast<unsigned char>(c)))
      return false;  // written raw where the file always escapes it
  }
  std::optional<std::string> decoded = text::percent_decode(token);
  if (!decoded)
    return false;
  out = std::move(*decoded);
  return true;
}

// A lone '-' stands for no data, which keeps the field from being empty. The pair "1f" gives 1 *
// 16 + 15 = 31. On failure `out` may hold the bytes decoded so far.
bool parse_hex(std::string_view token, std::vector<uint8_t>& out) {
  out.clear();
  if (token == "-")
    return true;
  if (token.empty() || token.size() % 2 != 0)
    return false;
  for (size_t i = 0; i < token.size(); i += 2) {
    int high = text::hex_value(token[i]);
    int low = text::hex_value(token[i + 1]);
    if (high < 0 || low < 0)
      return false;
    out.push_back(static_cast<uint8_t>(high * 16 + low));
  }
  return true;
}

bool parse_type(std::string_view token, uint32_t& type) {
  // Ten digits suffice for 4294967295, the largest type, and cannot overflow the 64-bit sum.
  // 4294967296 also has ten digits, so the range is tested after the loop.
  if (token.empty() || token.size() > 10)
    return false;
  uint64_t number = 0;
  for (char c : token) {
    if (c < '0' || c > '9')
      return false;
    number = number * 10 + static_cast<uint64_t>(c - '0');
  }
  if (number > UINT32_MAX)
    return false;
  type = static_cast<uint32_t>(number);
  return true;
}

// Empty pieces are kept: "a  b" gives "a", "" and "b", and an empty line gives one empty piece.
// The result therefore has at least one element, which lets parse_hive read fields[0] unchecked.
// The pieces are views into `line`.
std::vector<std::string_view> split(std::string_view line, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    size_t end = line.find(separator, start);
    parts.push_back(line.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos)
      return parts;
    start = end + 1;
  }
}

// A key's values come before its subkeys, because a V record belongs to the last K record above
// it. The root has an empty path and gets no K record; its values follow the header directly. A
// value "A b" of type 1 with the bytes 0x41 0x00 becomes `V A%20b 1 4100`. `path` arrives already
// escaped.
void serialize_key(const KeyNode& key, const std::string& path, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  if (!path.empty())
    out += "K " + path + "\n";
  for (const NamedValue& named : key.values) {
    out += "V ";
    if (named.name.empty()) {
      out += kDefaultValueName;
    } else {
      append_escaped(out, named.name);
    }
    out += ' ';
    out += std::to_string(static_cast<uint32_t>(named.value.type));
    out += ' ';
    if (named.value.data.empty())
      out += '-';
    for (uint8_t byte : named.value.data) {
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
    out += '\n';
  }
  for (const auto& [name, child] : key.subkeys) {
    std::string child_path = path;
    if (!child_path.empty())
      child_path += '\\';
    // Names are escaped one by one, so a raw back-slash in the path is always a separator.
    append_escaped(child_path, name);
    serialize_key(*child, child_path, out);
  }
}

Error corrupt(size_t line_number, std::string_view why) {
  return Error{kErrorRegistryCorrupt,
               "registry file line " + std::to_string(line_number) + ": " + std::string(why)};
}

// ---- the file and its lock ----

std::filesystem::path with_suffix(const std::filesystem::path& file, std::string_view suffix) {
  std::filesystem::path result = file;
  result += std::string(suffix);
  return result;
}

// Hives are settings: synced before the rename (platform/fs/pending_file.h). A new hive
// file is readable by everyone and writable by its owner, as before.
Result<void> store_hive(const std::filesystem::path& file, const KeyNode& root) {
  fs::PendingFileOptions options;
  options.new_file_mode = kNewHiveFileMode;
  Result<void> written = fs::rewrite_file(file, serialize_hive(root), options);
  if (!written.ok())
    return Error{kErrorCantWrite, "cannot write " + file.string() + ": " + written.error().message};
  return Success{};
}

}  // namespace

// An empty path gives this node itself. The tree keeps ownership of the node returned.
KeyNode* KeyNode::find(const std::vector<std::string>& path) {
  KeyNode* node = this;
  for (const std::string& name : path) {
    auto it = node->subkeys.find(name);
    if (it == node->subkeys.end())
      return nullptr;
    node = it->second.get();
  }
  return node;
}

// `created` speaks of the last key on the path. Keeping only the last `inserted` is enough, since
// everything below a new key is new too: with A present, making A\B\C sees false, true, true. An
// empty path reports false.
KeyNode& KeyNode::make(const std::vector<std::string>& path, bool* created) {
  KeyNode* node = this;
  bool made = false;
  for (const std::string& name : path) {
    // An existing key is left alone; a new entry holds a null pointer until the next statement
    // fills it.
    auto [it, inserted] = node->subkeys.try_emplace(name);
    if (inserted)
      it->second = std::make_unique<KeyNode>();
    made = inserted;
    node = it->second.get();
  }
  if (created)
    *created = made;
  return *node;
}

// The pointer leads into the `values` vector, so adding or removing values can make it invalid.
NamedValue* KeyNode::find_value(std::string_view name) {
  for (NamedValue& named : values) {
    if (text::equals_ignore_case(named.name, name))
      return &named;
  }
  return nullptr;
}

std::string serialize_hive(const KeyNode& root) {
  std::string out(kHeaderLine);
  out += '\n';
  serialize_key(root, "", out);
  out += kEndLine;
  out += '\n';
  return out;
}

Result<KeyNode> parse_hive(std::string_view file_text) {
  KeyNode root;
  // V records before the first K record belong to the root. Other nodes are held by unique_ptr, so
  // this pointer stays good while later records add keys.
  KeyNode* current = &root;
  // The shortest valid text, a header and an end line, splits into three pieces: those two lines
  // and the empty one after the last '\n'.
  std::vector<std::string_view> lines = split(file_text, '\n');
  // The text ends with '\n', so the last piece is empty.
  if (lines.size() < 3 || !lines.back().empty())
    return corrupt(lines.size(), "file is cut off");
  lines.pop_back();
  if (lines.front() != kHeaderLine)
    return corrupt(1, "not a registry file of this version");
  // A text cut off exactly at a line break still ends in '\n'; the missing end line gives it away.
  if (lines.back() != kEndLine)
    return corrupt(lines.size(), "file is cut off");
  std::string name;
  // The names of the current key's values, to refuse a value given twice.
  std::unordered_set<std::string, text::IgnoreCaseHash, text::IgnoreCaseEqual> value_names;
  for (size_t i = 1; i + 1 < lines.size(); ++i) {
    std::vector<std::string_view> fields = split(lines[i], ' ');
    if (fields[0] == "K" && fields.size() == 2) {
      std::vector<std::string> path;
      for (std::string_view component : split(fields[1], '\\')) {
        // A zero byte or a back-slash decoded from an escape names a key no call can open.
        if (component.empty() || !unescape(component, name) ||
            name.find_first_of(std::string_view("\0\\", 2)) != std::string::npos)
          return corrupt(i + 1, "bad key path");
        path.push_back(name);
      }
      // Parents without a record of their own are made on the way, and a key named a second time
      // is taken up again.
      current = &root.make(path, nullptr);
      value_names.clear();
      // For a key taken up again, the values it already holds must count, or a repeat in its
      // second block would pass.
      for (const NamedValue& named : current->values)
        value_names.insert(named.name);
    } else if (fields[0] == "V" && fields.size() == 4) {
      NamedValue named;
      if (fields[1] != kDefaultValueName) {
        if (fields[1].empty() || !unescape(fields[1], named.name) ||
            named.name.find('\0') != std::string::npos) {
          return corrupt(i + 1, "bad value name");
        }
      }
      uint32_t type = 0;
      if (!parse_type(fields[2], type))
        return corrupt(i + 1, "bad value type");
      // The number is not compared with the known types, so a type without a name here is still
      // accepted.
      named.value.type = static_cast<ValueType>(type);
      if (!parse_hex(fields[3], named.value.data))
        return corrupt(i + 1, "bad value data");
      // The set ignores case as find_value does, so "Path" and "PATH" clash; otherwise find_value
      // could never reach the second. Two '@' records clash as the same empty name.
      if (!value_names.insert(named.name).second)
        return corrupt(i + 1, "value given twice");
      current->values.push_back(std::move(named));
    } else {
      return corrupt(i + 1, "unknown record");
    }
  }
  return root;
}

std::filesystem::path hive_file(Hive hive) {
  if (hive == Hive::kCurrentUser)
    return fs::user_profile_folder() / "NTUSER.hive";
  return fs::machine_root() / "registry" / "HKLM.hive";
}

// A missing file is an empty tree, which lets the first update start from nothing. Other failures
// must stay errors: if an unreadable hive passed as empty, update_hive would store over its
// contents.
Result<KeyNode> load_hive(const std::filesystem::path& file) {
  fs::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) {
    if (errno == ENOENT)
      return KeyNode{};
    return Error{kErrorCantRead, "cannot open " + file.string() + ": " + errno_text()};
  }
  std::string contents;
  if (int err = fs::read_to_end(fd.get(), contents); err != 0)
    return Error{kErrorCantRead, "cannot read " + file.string() + ": " + std::strerror(err)};
  Result<KeyNode> parsed = parse_hive(contents);
  if (!parsed.ok()) {
    return Error{parsed.error(), file.string() + ": " + parsed.error().message};
  }
  return parsed;
}

// The lock spans load, change and store, so two callers cannot start from the same tree and lose
// one of the changes. It sits on a separate ".lock" file because storing renames a new file over
// the hive, and a lock on the hive itself would stay with the replaced file.
Result<void> update_hive(const std::filesystem::path& file, const HiveChange& change) {
  if (!fs::ensure_folder(file.parent_path())) {
    return Error{kErrorCantWrite, "cannot make the folder " + file.parent_path().string()};
  }
  const std::filesystem::path lock_file = with_suffix(file, ".lock");
  Result<fs::LockFile> lock = fs::LockFile::acquire(lock_file, fs::kWaitForever);
  if (!lock.ok())
    return Error{kErrorCantWrite,
                 "cannot lock " + lock_file.string() + ": " + lock.error().message};
  Result<KeyNode> root = load_hive(file);
  if (!root.ok())
    return root.error();
  Result<bool> changed = change(root.value());
  // An error from `change`, or false for nothing changed, leaves the hive file as it was, even if
  // the tree in memory was altered.
  if (!changed.ok())
    return changed.error();
  if (!changed.value())
    return Success{};
  return store_hive(file, root.value());
}

}  // namespace platform::registry
