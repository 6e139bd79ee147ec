/*
 * Keeps strings, dialog templates, bitmaps and icons in four maps keyed by id, all in one object
 * for the whole process and all behind one mutex. Registering under an id that is already taken
 * replaces the entry. A lookup copies the entry out before the lock is released, so a caller never
 * holds a reference into a map. A missing id is no error: it gives an empty string, an empty
 * optional or a default Image.
 */
#include "platform/ui/dialogs/resources.h"

#include <map>

#include "platform/mutex.h"

namespace platform::ui {
namespace {

// The framework's texts in the program's language, as its Chinese resources give them.
std::map<int, std::string> framework_strings() {
  return {{AFX_IDS_OPENFILE, "打开"},
          {AFX_IDS_SAVEFILE, "另存为"},
          {AFX_IDS_ALLFILTER, "所有文件(*.*)"},
          {AFX_IDS_SAVEFILECOPY, "另存为"},
          {AFX_IDP_FAILED_TO_SAVE_DOC, "未能保存文档。"},
          {AFX_IDP_ASK_TO_SAVE, "将改动保存到 %1?"},
          {AFX_IDP_FAILED_TO_CREATE_DOC, "未能创建空文档。"}};
}

struct Registry {
  platform::Mutex mutex;
  // The framework texts go in as the registry is built, so a later register_string under 61440,
  // for example, replaces "打开".
  std::map<int, std::string> strings ATELION_GUARDED_BY(mutex) = framework_strings();
  std::map<int, DialogTemplate> dialogs ATELION_GUARDED_BY(mutex);
  std::map<int, Image> bitmaps ATELION_GUARDED_BY(mutex);
  std::map<int, Image> icons ATELION_GUARDED_BY(mutex);
};

Registry& registry() {
  // Built on the first call, so registering from another file's static initialiser works in
  // whatever order those run.
  static Registry instance;
  return instance;
}

// Under the registry's mutex.
template <class Map>
auto found_in(const Map& map, int id) -> std::optional<typename Map::mapped_type> {
  auto found = map.find(id);
  if (found == map.end())
    return std::nullopt;
  return found->second;
}

}  // namespace

void register_string(int id, std::string text) {
  Registry& r = registry();
  platform::MutexLock lock(r.mutex);
  r.strings[id] = std::move(text);
}
std::string load_string(int id) {
  Registry& r = registry();
  platform::MutexLock lock(r.mutex);
  return found_in(r.strings, id).value_or("");
}
bool has_string(int id) {
  Registry& r = registry();
  platform::MutexLock lock(r.mutex);
  // Tells a text registered as "" from a missing id; load_string answers both alike.
  return r.strings.count(id) > 0;
}
void register_dialog(int id, DialogTemplate dialog) {
  Registry& r = registry();
  platform::MutexLock lock(r.mutex);
  r.dialogs[id] = std::move(dialog);
}
std::optional<DialogTemplate> find_dialog(int id) {
  Registry& r = registry();
  platform::MutexLock lock(r.mutex);
  return found_in(r.dialogs, id);
}
void register_bitmap(int id, Image bitmap) {
  Registry& r = registry();
  platform::MutexLock lock(r.mutex);
  r.bitmaps[id] = std::move(bitmap);
}
Image load_bitmap(int id) {
  Registry& r = registry();
  platform::MutexLock lock(r.mutex);
  return found_in(r.bitmaps, id).value_or(Image());
}
void register_icon(int id, Image icon) {
  Registry& r = registry();
  platform::MutexLock lock(r.mutex);
  r.icons[id] = std::move(icon);
}
Image load_icon(int id) {
  Registry& r = registry();
  platform::MutexLock lock(r.mutex);
  return found_in(r.icons, id).value_or(Image());
}

}  // namespace platform::ui
