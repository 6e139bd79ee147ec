#include "cadplugin/tools/dwg_edit/dwg_edit_commands.h"

#include <string>
#include <vector>

#include "cadplugin/core/base/command_text.h"
#include "cadplugin/core/base/module_state.h"
#include "cadplugin/core/base/plugin_folders.h"
#include "cadplugin/core/dialogs/tool_windows.h"
#include "cadplugin/core/drawing/document_lock.h"
#include "cadplugin/tools/dwg_edit/database_frames.h"
#include "cadplugin/tools/dwg_edit/dlg_dwg_editor.h"
#include "platform/cad/host/cad_host.h"
#include "platform/cad/host/documents.h"
#include "platform/cad/host/editor.h"
#include "platform/text/format.h"

namespace cad = platform::cad;
namespace ui = platform::ui;

namespace {

constexpr const char* kArgumentPrompt = "输入参数：";

// The current drawing's frames, each read and write under the document lock. The
// selection is the whole drawing's block references ("X", INSERT), in selection order.
class CurrentDrawingFrames final : public DwgEditFrames {
 public:
  CurrentDrawingFrames(cad::Host& host, cad::Document& document, std::string frameBlockName)
      : m_document(document), m_frames(document.database(), std::move(frameBlockName), [&host] {
          std::vector<cad::ObjectId> selected;
          // An empty selection (no block reference) is no error here: no frames.
          (void)host.editor().select("X", "", {}, {{0, "INSERT"}}, &selected);
          return selected;
        }) {}

  std::vector<Attributes> ReadFrames() override {
    CDocumentLock lock(&m_document);
    return m_frames.ReadFrames();
  }
  void WriteFrames(const TextFor& textFor) override {
    CDocumentLock lock(&m_document);
    m_frames.WriteFrames(textFor);
  }

 private:
  cad::Document& m_document;
  DatabaseFrames m_frames;
};

// Runs the editor on the current drawing: its answer, IDCANCEL when there is none.
int RunDwgEditor(CAcorelModule& module) {
  CModuleResourceBracket resources(module.host);
  cad::Document* document = module.host.documents().current();
  if (document == nullptr)
    return ui::IDCANCEL;
  CurrentDrawingFrames frames(module.host, *document, module.projectInfo.T0_BlockName);
  CDlgDwgEditor dialog(GetModuleFolder() / kDwgEditConfigName, frames, module.host.main_window());
  return dialog.do_modal();
}

}  // namespace

void CmdAcorelDwgEdit() {
  if (CAcorelModule* module = Acorel())
    (void)RunDwgEditor(*module);  // on OK the dialog writes the frames itself
}

void CmdAcorelFlowDwgEdit() {
  CAcorelModule* module = Acorel();
  if (module == nullptr)
    return;
  std::string argument;
  if (module->host.editor().get_string(false, kArgumentPrompt, &argument) != cad::kRtNorm)
    return;
  // The argument goes into the command line that hands the drawing on.
  if (HasControlCharacter(argument)) {
    module->host.print(ControlCharacterRefusal("编辑图签", argument));
    return;
  }
  if (RunDwgEditor(*module) != ui::IDOK)
    return;
  module->host.send_string_to_execute(
      module->host.documents().current(),
      platform::text::format("UploadEditDwgFile %s\n", argument.c_str()), /*activate=*/true,
      /*wrap_up=*/false, /*echo=*/true);
}
