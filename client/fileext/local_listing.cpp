#include "client/fileext/local_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <memory>
#include <string_view>

#include "common/json/json_text.h"
#include "platform/fs/file_info.h"
#include "platform/fs/unique_fd.h"
#include "platform/text/case.h"

namespace fileext {
namespace {

// A filter holding this admits every file.
constexpr std::string_view kAllFilesFilter = "|*.*||";

// The time text of a file's seconds; files of one folder share few seconds, so the last
// text is kept for the next file.
class TimeTexts {
 public:
  const std::string& of(std::time_t seconds) {
    if (known_ && seconds == seconds_)
      return text_;
    platform::Result<std::string> text = platform::fs::local_time_text(seconds);
    if (!text.ok())
      return now();
    text_ = std::move(text).value();
    seconds_ = seconds;
    known_ = true;
    return text_;
  }
  // What the listing shows for an entry whose time cannot be told.
  const std::string& now() {
    const std::time_t seconds = std::time(nullptr);
    if (!known_ || seconds != seconds_) {
      text_ = platform::fs::local_time_text(seconds).value_or(std::string());
      seconds_ = seconds;
      known_ = true;
    }
    return text_;
  }

 private:
  bool known_ = false;
  std::time_t seconds_ = 0;
  std::string text_;
};

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

bool ListingFilterAdmits(const std::string& lowerFilter, const std::string& name) {
  if (lowerFilter.find(kAllFilesFilter) != std::string::npos)
    return true;
  const size_t dot = name.rfind('.');
  const std::string_view extension =
      dot == std::string::npos ? std::string_view(name) : std::string_view(name).substr(dot);
  return lowerFilter.find("*" + platform::text::to_lower(extension)) != std::string::npos;
}

std::string LocalListingText(const std::string& folder, const std::string& lowerFilter) {
  platform::fs::UniqueFd folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folderFd.valid())
    return {};
  std::unique_ptr<DIR, DirCloser> dir(::fdopendir(folderFd.get()));
  if (!dir)
    return {};
  (void)folderFd.release();  // the stream owns it now
  const int dirFd = ::dirfd(dir.get());
  const bool allFiles = lowerFilter.find(kAllFilesFilter) != std::string::npos;

  std::string text;
  TimeTexts times;
  std::string name;
  // A read error ends the listing with what was read, as the end of the folder does.
  while (const dirent* entry = ::readdir(dir.get())) {
    if (entry->d_type == DT_DIR)
      continue;
    name = entry->d_name;
    if (!allFiles && !ListingFilterAdmits(lowerFilter, name))
      continue;
    struct stat info {};
    const bool known = ::fstatat(dirFd, entry->d_name, &info, 0) == 0;
    // A link to a folder, or an entry whose kind the folder did not tell.
    if (known && S_ISDIR(info.st_mode))
      continue;
    text += text.empty() ? '[' : ',';
    text += "{\"N\":";
    AppendJsonString(text, name);
    text += known && (info.st_mode & S_IWUSR) == 0 ? ",\"R\":true,\"T\":" : ",\"R\":false,\"T\":";
    AppendJsonString(text, known ? times.of(info.st_mtim.tv_sec) : times.now());
    text += '}';
  }
  if (text.empty())
    return {};
  text += "]\n";
  return text;
}

}  // namespace fileext
