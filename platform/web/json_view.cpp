#include "platform/web/json_view.h"

#include <memory>

namespace platform::web {
namespace {

const Json::Value& null_value() {
  static const Json::Value null;
  return null;
}

}  // namespace

bool parse_json(std::string_view text, Json::Value* out, int max_depth) {
  // The library ends a text at a NUL byte, which no JSON text holds (JSON escapes it):
  // what follows one would go unread.
  if (text.find('\0') != std::string_view::npos) {
    *out = Json::Value();
    return false;
  }
  // Strict: one object or array and nothing after it, no comments, no key twice; what the
  // host reads is exactly what the text says.
  Json::CharReaderBuilder builder;
  Json::CharReaderBuilder::strictMode(&builder.settings_);
  builder["stackLimit"] = max_depth;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  try {
    if (reader->parse(text.data(), text.data() + text.size(), out, &errors))
      return true;
  } catch (const Json::Exception&) {
    // Thrown past the depth limit: a text too deep to read.
  }
  *out = Json::Value();
  return false;
}

JsonView JsonView::operator[](const char* key) const {
  if (!value_->isObject())
    return JsonView(null_value());
  const Json::Value* found = value_->find(key, key + std::char_traits<char>::length(key));
  return JsonView(found ? *found : null_value());
}

JsonView JsonView::at(Json::ArrayIndex index) const {
  if (!value_->isArray() || index >= value_->size())
    return JsonView(null_value());
  return JsonView((*value_)[index]);
}

bool JsonView::has(const char* key) const {
  return value_->isObject() && value_->find(key, key + std::char_traits<char>::length(key));
}

std::string JsonView::text() const {
  return value_->isString() ? value_->asString() : std::string();
}

int JsonView::integer(int fallback) const {
  return value_->isInt() ? value_->asInt() : fallback;
}

double JsonView::number() const {
  return value_->isNumeric() ? value_->asDouble() : 0;
}

}  // namespace platform::web
