/*
 * Runs a shell open and turns its failure into an error box and a false answer.
 */
#include "client/app/shell_open.h"

#include "platform/text/format.h"
#include "platform/ui/users/message_box.h"

bool ShellOpenOrTell(const platform::shell::ShellOpen& open, platform::win::Hwnd owner,
                     const char* format, const std::vector<std::string>& environment) {
  const platform::Result<void> opened = platform::shell::shell_execute(open, environment);
  if (opened.ok())
    return true;
  // The file fills the format's first %s and the shell's reason its second.
  platform::ui::app_message_box(
      platform::text::format(format, open.file.c_str(), opened.error().message.c_str()),
      platform::ui::MB_OK | platform::ui::MB_ICONERROR, owner);
  return false;
}
