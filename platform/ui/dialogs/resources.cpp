#include "platform/ui/dialogs/resources.h"

#include <map>
#include <mutex>

namespace platform::ui {
namespace {

struct Registry {
  std::mutex mutex;
  std::map<int, std::string> strings;
  std::map<int, DialogTemplate> dialogs;
  std::map<int, Image> bitmaps;
  std::map<int, Image> icons;
};

// The framework's texts in the program's language, as its Chinese resources give them.
Registry& registry() {
  static Registry instance{.strings = {{AFX_IDS_OPENFILE, "打开"},
                                       {AFX_IDS_SAVEFILE, "另存为"},
                                       {AFX_IDS_ALLFILTER, "所有文件(*.*)"},
                                       {AFX_IDS_SAVEFILECOPY, "另存为"},
                                       {AFX_IDP_FAILED_TO_CREATE_DOC, "未能创建空文档。"}}};
  return instance;
}

template <class Map, class Value>
void put(Map& map, int id, Value value) {
  std::lock_guard lock(registry().mutex);
  map[id] = std::move(value);
}

template <class Map>
auto get(Map& map, int id) -> std::optional<typename Map::mapped_type> {
  std::lock_guard lock(registry().mutex);
  auto found = map.find(id);
  if (found == map.end())
    return std::nullopt;
  return found->second;
}

}  // namespace

void register_string(int id, std::string text) {
  put(registry().strings, id, std::move(text));
}
std::string load_string(int id) {
  return get(registry().strings, id).value_or("");
}
bool has_string(int id) {
  return get(registry().strings, id).has_value();
}
void register_dialog(int id, DialogTemplate dialog) {
  put(registry().dialogs, id, std::move(dialog));
}
std::optional<DialogTemplate> find_dialog(int id) {
  return get(registry().dialogs, id);
}
void register_bitmap(int id, Image bitmap) {
  put(registry().bitmaps, id, std::move(bitmap));
}
Image load_bitmap(int id) {
  return get(registry().bitmaps, id).value_or(Image());
}
void register_icon(int id, Image icon) {
  put(registry().icons, id, std::move(icon));
}
Image load_icon(int id) {
  return get(registry().icons, id).value_or(Image());
}

}  // namespace platform::ui
