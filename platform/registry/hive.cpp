#include "platform/registry/hive.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <unordered_set>
#include <utility>

#include "platform/fs/folders.h"
#include "platform/fs/unique_fd.h"

namespace platform::registry {
namespace {

constexpr std::string_view kHeaderLine = "atelion-registry 1";
constexpr std::string_view kEndLine = "end";
constexpr std::string_view kDefaultValueName = "@";
constexpr size_t kReadChunkBytes = 64 * 1024;

std::string errno_text() {
  return std::strerror(errno);
}

// ---- names and data in the file ----

bool must_escape(unsigned char c) {
  return c <= 0x20 || c == 0x7F || c == '%' || c == '@' || c == '\\';
}

void append_escaped(std::string& out, std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : name) {
    if (must_escape(c)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

bool unescape(std::string_view token, std::string& out) {
  out.clear();
  for (size_t i = 0; i < token.size(); ++i) {
    if (token[i] != '%') {
      if (must_escape(static_cast<unsigned char>(token[i])))
        return false;
      out += token[i];
      continue;
    }
    if (i + 2 >= token.size())
      return false;
    int high = hex_digit(token[i + 1]);
    int low = hex_digit(token[i + 2]);
    if (high < 0 || low < 0)
      return false;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return true;
}

bool parse_hex(std::string_view token, std::vector<uint8_t>& out) {
  out.clear();
  if (token == "-")
    return true;
  if (token.empty() || token.size() % 2 != 0)
    return false;
  for (size_t i = 0; i < token.size(); i += 2) {
    int high = hex_digit(token[i]);
    int low = hex_digit(token[i + 1]);
    if (high < 0 || low < 0)
      return false;
    out.push_back(static_cast<uint8_t>(high * 16 + low));
  }
  return true;
}

bool parse_type(std::string_view token, uint32_t& type) {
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
    append_escaped(child_path, name);
    serialize_key(*child, child_path, out);
  }
}

Error corrupt(size_t line_number, std::string_view why) {
  return Error{kErrorRegistryCorrupt,
               "registry file line " + std::to_string(line_number) + ": " + std::string(why)};
}

// ---- the file and its lock ----

// The hive's cross-process lock, held while the holder lives.
class HiveLock {
 public:
  static Result<HiveLock> acquire(const std::filesystem::path& lock_file) {
    fs::UniqueFd fd(::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    if (!fd.valid()) {
      return Error{kErrorCantWrite, "cannot open " + lock_file.string() + ": " + errno_text()};
    }
    int rc;
    do {
      rc = ::flock(fd.get(), LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
      return Error{kErrorCantWrite, "cannot lock " + lock_file.string() + ": " + errno_text()};
    }
    return HiveLock(std::move(fd));
  }
  HiveLock(HiveLock&&) noexcept = default;
  // Closing the descriptor releases the lock.
  ~HiveLock() = default;

 private:
  explicit HiveLock(fs::UniqueFd fd) : fd_(std::move(fd)) {}
  fs::UniqueFd fd_;
};

std::filesystem::path with_suffix(const std::filesystem::path& file, std::string_view suffix) {
  std::filesystem::path result = file;
  result += std::string(suffix);
  return result;
}

Result<void> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      return Error{kErrorCantWrite, errno_text()};
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return Success{};
}

Result<void> store_hive(const std::filesystem::path& file, const KeyNode& root) {
  const std::filesystem::path temp = with_suffix(file, ".new");
  const std::string where = "cannot write " + temp.string() + ": ";
  fs::UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!fd.valid())
    return Error{kErrorCantWrite, where + errno_text()};
  Result<void> written = write_all(fd.get(), serialize_hive(root));
  if (!written.ok())
    return Error{kErrorCantWrite, where + written.error().message};
  if (::fsync(fd.get()) != 0 || fd.close_checked() != 0)
    return Error{kErrorCantWrite, where + errno_text()};
  if (::rename(temp.c_str(), file.c_str()) != 0) {
    return Error{kErrorCantWrite, "cannot replace " + file.string() + ": " + errno_text()};
  }
  return Success{};
}

}  // namespace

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

KeyNode& KeyNode::make(const std::vector<std::string>& path, bool* created) {
  KeyNode* node = this;
  bool made = false;
  for (const std::string& name : path) {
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
  KeyNode* current = &root;
  std::vector<std::string_view> lines = split(file_text, '\n');
  // The text ends with '\n', so the last piece is empty.
  if (lines.size() < 3 || !lines.back().empty())
    return corrupt(lines.size(), "file is cut off");
  lines.pop_back();
  if (lines.front() != kHeaderLine)
    return corrupt(1, "not a registry file of this version");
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
        if (component.empty() || !unescape(component, name))
          return corrupt(i + 1, "bad key path");
        path.push_back(name);
      }
      current = &root.make(path, nullptr);
      value_names.clear();
      for (const NamedValue& named : current->values)
        value_names.insert(named.name);
    } else if (fields[0] == "V" && fields.size() == 4) {
      NamedValue named;
      if (fields[1] != kDefaultValueName) {
        if (fields[1].empty() || !unescape(fields[1], named.name)) {
          return corrupt(i + 1, "bad value name");
        }
      }
      uint32_t type = 0;
      if (!parse_type(fields[2], type))
        return corrupt(i + 1, "bad value type");
      named.value.type = static_cast<ValueType>(type);
      if (!parse_hex(fields[3], named.value.data))
        return corrupt(i + 1, "bad value data");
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

Result<KeyNode> load_hive(const std::filesystem::path& file) {
  fs::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) {
    if (errno == ENOENT)
      return KeyNode{};
    return Error{kErrorCantRead, "cannot open " + file.string() + ": " + errno_text()};
  }
  std::string contents;
  char chunk[kReadChunkBytes];
  while (true) {
    ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      return Error{kErrorCantRead, "cannot read " + file.string() + ": " + errno_text()};
    if (got == 0)
      break;
    contents.append(chunk, static_cast<size_t>(got));
  }
  Result<KeyNode> parsed = parse_hive(contents);
  if (!parsed.ok()) {
    return Error{parsed.error(), file.string() + ": " + parsed.error().message};
  }
  return parsed;
}

Result<void> update_hive(const std::filesystem::path& file, const HiveChange& change) {
  if (!fs::ensure_folder(file.parent_path())) {
    return Error{kErrorCantWrite, "cannot make the folder " + file.parent_path().string()};
  }
  Result<HiveLock> lock = HiveLock::acquire(with_suffix(file, ".lock"));
  if (!lock.ok())
    return lock.error();
  Result<KeyNode> root = load_hive(file);
  if (!root.ok())
    return root.error();
  Result<bool> changed = change(root.value());
  if (!changed.ok())
    return changed.error();
  if (!changed.value())
    return Success{};
  return store_hive(file, root.value());
}

}  // namespace platform::registry
