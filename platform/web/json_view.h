// Reading JSON that comes from Chromium or from a page: texts parsed with a bounded depth
// and without a throw, and values read only as the type they hold. The JSON library throws
// for a member of something that is no object, an index of something that is no array and
// a conversion between kinds (a text read as a number, an array as a text); a page can
// hand the host any of these, so nothing it sends is read through the library's own
// accessors.
// Thread: any (no state).
#pragma once

#include <json/json.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::web {

// How deep a JSON text from Chromium or a page may nest. A page's value may be as deep as
// Chromium serialises values (1000 levels) and still arrive inside the few levels of its
// message or call.
inline constexpr int kMaxJsonDepth = 1024;

// Parses `text`, one JSON object or array; false, with `out` null, for anything else (text
// after it, a NUL byte, comments, a key given twice) and for a text nested deeper than `max_depth`
// levels (a scalar is one level, each array or object around it one more).
bool parse_json(std::string_view text, Json::Value* out, int max_depth = kMaxJsonDepth);

// A read-only view of a JSON value that never throws: a member of a non-object, an index
// of a non-array and a value of another kind read as null, "", 0 or false.
class JsonView {
 public:
  JsonView(const Json::Value& value) : value_(&value) {}  // NOLINT: a view of any value

  // The member, or a view of null.
  JsonView operator[](const char* key) const;
  JsonView operator[](const std::string& key) const { return (*this)[key.c_str()]; }
  // The element, or a view of null.
  JsonView at(Json::ArrayIndex index) const;

  bool has(const char* key) const;
  bool is_null() const { return value_->isNull(); }
  bool is_object() const { return value_->isObject(); }
  bool is_array() const { return value_->isArray(); }
  bool is_string() const { return value_->isString(); }
  bool is_int() const { return value_->isInt(); }
  // Elements of an array; 0 for anything else.
  Json::ArrayIndex size() const { return value_->isArray() ? value_->size() : 0; }

  // A text as it stands; "" for any other kind.
  std::string text() const;
  // A whole number within 32 bits; `fallback` for any other value.
  int integer(int fallback = 0) const;
  // A number (whole or not); 0 for any other kind.
  double number() const;
  // True only for the literal true.
  bool boolean() const { return value_->isBool() && value_->asBool(); }

  const Json::Value& value() const { return *value_; }

 private:
  const Json::Value* value_;
};

}  // namespace platform::web
