/*
 * Makes the records of a run in the caller's pool and gives the header table its lookup. set() and
 * get() walk the entries with the same comparison, which is what keeps a name from being stored
 * twice. A new RequestOptions has null config and ctl until its caller fills them in.
 */
#include "platform/objstore/options.h"

#include <algorithm>

namespace platform::objstore {
namespace {

// Header names are ASCII; HTTP compares them without regard to case.
bool equal_ascii_no_case(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  // Giving both ends makes names of different length unequal, with no read past the shorter one.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

void Table::set(std::string_view name, std::string_view value) {
  // Only the value is replaced: set("DATE", b) after set("Date", a) leaves one entry, still
  // spelled "Date" and in its old place.
  for (auto& [key, old_value] : entries_) {
    if (equal_ascii_no_case(key, name)) {
      old_value = value;
      return;
    }
  }
  entries_.emplace_back(std::string(name), std::string(value));
}

// The pointer leads into entries_, so use it before the next set(), which may move or rewrite the
// strings.
const std::string* Table::get(std::string_view name) const {
  for (const auto& [key, value] : entries_) {
    if (equal_ascii_no_case(key, name))
      return &value;
  }
  return nullptr;
}

RequestOptions* request_options_create(Pool& pool) {
  return pool.make<RequestOptions>(pool);
}

Config* config_create(Pool& pool) {
  return pool.make<Config>();
}

HttpController* http_controller_create(Pool& pool) {
  return pool.make<HttpController>();
}

Table* table_make(Pool& pool, int expected_count) {
  Table* table = pool.make<Table>();
  // A negative count cast to size_t would be huge and make reserve() throw.
  if (expected_count > 0)
    table->reserve(static_cast<size_t>(expected_count));
  return table;
}

HttpRequest* http_request_create(Pool& pool) {
  return pool.make<HttpRequest>();
}

}  // namespace platform::objstore
