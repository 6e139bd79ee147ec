/*
 * Looks for the window of the program a CAD hand-off needs and, when it is missing, asks the user
 * whether to start that program.
 */
#include "client/fileext/program_check.h"

#include "client/exchange/document_opening.h"
#include "client/fileext/file_v8_handler.h"
#include "client/fileext/handler_support.h"
#include "client/handoff/cad_windows.h"
#include "client/handoff/document_types.h"
#include "client/sysutil/system_utils.h"
#include "platform/ui/users/message_box.h"

namespace fileext {
namespace {

namespace ui = platform::ui;

bool AskToStart(const CAtelionApp& app, const char* question) {
  return ShowFileBox(app, question, ui::MB_YESNO | ui::MB_ICONQUESTION) == ui::IDYES;
}

}  // namespace

bool AutoCadRunsOrAsk(const CAtelionApp& app) {
  if (GetCadCommandWindow() != platform::win::kNoWindow)
    return true;
  // Control falls through to false even after Yes: the result tells whether the palette was there
  // before the question.
  if (AskToStart(app, kStartAutoCadQuestion))
    StartAutoCAD();
  return false;
}

bool ProgramOfFileRunsOrAsk(const CAtelionApp& app, const std::string& fileName) {
  const int type = GetFileTypeCode(GetFileExtension(fileName));
  if (type == kFileTypeDrawing)
    return AutoCadRunsOrAsk(app);
  // With a Revit window present the condition fails, so a Revit file reaches the final true
  // without a question.
  if (type == kFileTypeRevit && FindRevitMainWindow() == platform::win::kNoWindow) {
    if (AskToStart(app, kStartRevitQuestion))
      StartRevit();
    return false;
  }
  return true;
}

}  // namespace fileext
