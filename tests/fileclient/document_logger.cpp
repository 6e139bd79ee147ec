// A program the client starts on a document, standing for AutoCAD or the PDF reader: it
// appends one JSON line to the log that DOCUMENT_LOGGER_LOG names, with the name it was
// started under, every argument it got, and, when AutoCAD's hand-off file is there, that
// file's fields, which it then takes away as the plug-in does. Then it ends.
//
//   {"program":"acad.exe","arguments":["/drawings/plan.dwg"],
//    "handoff":{"CurrDwgFile":"/drawings/plan.dwg","CurrFileId":"12",...}}
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/handoff/file_names.h"
#include "common/json/json_text.h"
#include "platform/fs/folders.h"
#include "platform/profile/profile.h"

namespace {

constexpr std::size_t kValueChars = 1024;

}  // namespace

int main(int argc, char** argv) {
  const char* log = std::getenv("DOCUMENT_LOGGER_LOG");
  if (log == nullptr || *log == '\0')
    return 2;
  Json::Value line;
  line["program"] = std::filesystem::path(argv[0]).filename().string();
  line["arguments"] = Json::Value(Json::arrayValue);
  for (int i = 1; i < argc; ++i)
    line["arguments"].append(argv[i]);
  const std::filesystem::path handoff = platform::fs::atelion_folder() / kTmpDwgGetMsgDataIni;
  std::error_code ec;
  if (std::filesystem::exists(handoff, ec)) {
    for (const char* key : {"CurrDwgFile", "CurrFileId", "CurrPrjId", "CurrDirId"})
      line["handoff"][key] =
          platform::profile::get_string(handoff, "CmdData", key, "", kValueChars);
    std::filesystem::remove(handoff, ec);
  }
  std::string text;
  WriteJsonText(line, text);
  // One write of the whole line: the starts of several programs never interleave.
  const int fd = ::open(log, O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0)
    return 2;
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return written ? 0 : 2;
}
