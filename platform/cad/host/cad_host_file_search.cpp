// The search for a file a drawing or a plug-in names: as given when absolute, else in the
// drawing's folder, the support path and the installation's folders.
#include "platform/cad/host/cad_host.h"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <vector>

#include "platform/fs/folders.h"
#include "platform/text/case.h"
#include "platform/text/trim.h"

namespace platform::cad {

namespace {

// A support-path entry: a drive-letter path lies under the machine root.
std::filesystem::path search_folder(std::string_view entry) {
  entry = text::trim_end(entry, " \\/");  // blanks and folder separators at the end
  if (entry.size() >= 2 && std::isalpha(static_cast<unsigned char>(entry[0])) && entry[1] == ':')
    return fs::from_windows_path(std::string(entry));
  return std::filesystem::path(entry);
}

// `name` in `folder`, its letter case ignored as the file system of the drawings does.
std::filesystem::path find_in(const std::filesystem::path& folder,
                              const std::filesystem::path& name) {
  std::error_code error;
  if (folder.empty())
    return {};
  const std::filesystem::path exact = folder / name;
  if (std::filesystem::is_regular_file(exact, error))
    return exact;
  const std::filesystem::path parent = exact.parent_path();
  const std::string wanted = exact.filename().string();
  for (std::filesystem::directory_iterator it(parent, error), end; !error && it != end;
       it.increment(error)) {
    if (it->is_regular_file(error) &&
        text::equals_ignore_case(it->path().filename().string(), wanted))
      return it->path();
  }
  return {};
}

}  // namespace

std::filesystem::path CadHost::find_file(std::string_view given) const {
  return find_file_for(documents_->current(), given);
}

std::filesystem::path CadHost::find_drawing_file(const Document& document,
                                                 std::string_view given) const {
  if (std::filesystem::path found = find_file_for(&document, given); !found.empty())
    return found;
  // A style keeps the path its file had where the drawing was made: searched by its name.
  std::string name(given);
  std::replace(name.begin(), name.end(), '\\', '/');
  const std::string file_name = std::filesystem::path(name).filename().string();
  return file_name.empty() || file_name == name ? std::filesystem::path()
                                                : find_file_for(&document, file_name);
}

std::filesystem::path CadHost::find_file_for(const Document* document,
                                             std::string_view given) const {
  std::string name(given);
  std::replace(name.begin(), name.end(), '\\', '/');
  if (name.empty())
    return {};
  std::error_code error;
  const std::filesystem::path as_given = search_folder(name);
  if (as_given.is_absolute())
    return std::filesystem::is_regular_file(as_given, error) ? as_given : std::filesystem::path();
  std::vector<std::filesystem::path> folders;
  if (document != nullptr)
    folders.push_back(document->file_name().parent_path());
  const std::string support = get_env("ACAD");
  size_t start = 0;
  while (start <= support.size()) {
    size_t end = support.find(';', start);
    if (end == std::string::npos)
      end = support.size();
    if (end > start)
      folders.push_back(search_folder(support.substr(start, end - start)));
    start = end + 1;
  }
  folders.push_back(install_folder_);
  folders.push_back(install_folder_ / "Fonts");
  for (const std::filesystem::path& folder : folders) {
    std::filesystem::path found = find_in(folder, name);
    if (!found.empty())
      return found;
  }
  return {};
}

}  // namespace platform::cad
