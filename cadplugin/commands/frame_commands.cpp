/*
 * Carries out three plug-in commands: inserting title frames in a loop, inserting a layer
 * template, and showing the about box. Each Cmd function fetches the module and hands it to a
 * worker, which pushes the resource handle, insists on an open document and then runs its dialog.
 * The two insert commands reload the project info before their dialog, since its folders come from
 * there, and leave the insertion to CCADWorkOperate. After each frame the project fields are
 * written into the attributes of the new block reference.
 */
#include "cadplugin/commands/frame_commands.h"

#include <cctype>

#include "cadplugin/commands/frame_dialogs.h"
#include "cadplugin/core/base/module_state.h"
#include "cadplugin/core/drawing/cad_application.h"
#include "cadplugin/core/drawing/cad_work_operate.h"
#include "cadplugin/core/palette/client_notices.h"
#include "cadplugin/core/palette/project_settings.h"
#include "platform/cad/entities/block_reference.h"
#include "platform/cad/entities/text_entities.h"
#include "platform/cad/host/documents.h"
#include "platform/text/utf8.h"
#include "platform/ui/dialogs/resources.h"

namespace cad = platform::cad;
namespace ui = platform::ui;
namespace win = platform::win;

namespace {

// The layer template is inserted as a block of this name, and its layers enter the drawing along
// with it.
constexpr const char* kInitLayerBlock = "InitLayer";
constexpr int IDD_ABOUT = 29284;
constexpr const char* kPluginName = "Acorel";
constexpr const char* kPluginVersion = "2013-x64";

// Where the `count`-th character starts (the size when the text is shorter).
size_t CharOffset(std::string_view text, int count) {
  // Steps over whole UTF-8 sequences: in a text of three-byte characters, count 2 gives offset 6.
  // At least one byte is taken per step, so a byte that starts no valid sequence cannot stall the
  // loop. A sequence cut off at the end could carry the offset past the text, hence the final min.
  // A count of 0 or less gives 0.
  size_t at = 0;
  for (int n = 0; n < count && at < text.size(); ++n)
    at += std::max<size_t>(
        1, platform::text::utf8_sequence_length(static_cast<unsigned char>(text[at])));
  return std::min(at, text.size());
}

// A text of exactly `count` characters is not longer: its offset equals its size.
bool LongerThan(std::string_view text, int count) {
  return CharOffset(text, count) < text.size();
}

std::string Upper(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The configured label is searched for the attribute's tag, not the reverse, so one label may name
// several tags.
bool Holds(const std::string& label, const std::string& tag) {
  return label.find(tag) != std::string::npos;
}

// Pushes and pops the plug-in's resource handle around a command that shows dialogs.
class ResourceBracket {
 public:
  explicit ResourceBracket(cad::Host& host) : host_(host) {
    host_.push_resource_handle(kAcorelModuleName);
  }
  ~ResourceBracket() { host_.pop_resource_handle(); }
  // A copy would pop the handle a second time.
  ResourceBracket(const ResourceBracket&) = delete;
  ResourceBracket& operator=(const ResourceBracket&) = delete;

 private:
  cad::Host& host_;
};

ui::DialogTemplate AboutTemplate() {
  const ui::Uint child = win::WS_CHILD | win::WS_VISIBLE;
  ui::DialogTemplate dialog;
  dialog.caption = "关于插件";
  dialog.style = win::WS_POPUP | win::WS_CAPTION | ui::WS_SYSMENU | ui::DS_MODALFRAME;
  dialog.rect = ui::DluRect{0, 0, 180, 70};
  dialog.controls = {
      {"Static", std::string(kPluginName), 0, child, ui::DluRect{12, 12, 156, 10}},
      {"Static", std::string("版本 ") + kPluginVersion, 0, child, ui::DluRect{12, 26, 156, 10}},
      {"Button", "确定", ui::IDOK, child | ui::WS_TABSTOP | ui::BS_DEFPUSHBUTTON,
       ui::DluRect{62, 48, 56, 14}},
  };
  return dialog;
}

}  // namespace

std::string FirstChars(std::string_view text, int count) {
  return std::string(text.substr(0, CharOffset(text, count)));
}

std::string CharsAfter(std::string_view text, int count) {
  return std::string(text.substr(CharOffset(text, count)));
}

void FillTitleFrameFields(cad::Database& db, cad::ObjectId frame, const CProjectInfo& info) {
  auto* reference = db.object_as<cad::BlockReference>(frame);
  if (reference == nullptr || reference->block_name().find(info.T0_BlockName) == std::string::npos)
    return;
  // With n = 8, a name of 12 characters puts 8 into the first field and 4 into the second.
  const int n = info.LBCrNameNum;
  for (cad::Attribute* attribute : reference->attributes()) {
    const std::string tag = Upper(attribute->tag());
    // The order of the tests matters: the tag XMMC is also contained in a second-field label
    // XMMC2, so the first-field label has to be tried before it. Only the tag is upper-cased; a
    // label in lower case would not match.
    if (Holds(info.LBZYName, tag)) {
      attribute->set_text_string(info.ZYName);
    } else if (Holds(info.LBConstructionUnit, tag)) {
      attribute->set_text_string(FirstChars(info.ConstructionUnit, n));
    } else if (Holds(info.LBConstructionUnit2, tag)) {
      // A unit that fits into the first field leaves the second attribute's text as it is, rather
      // than emptying it. The project name below follows the same rule.
      if (LongerThan(info.ConstructionUnit, n))
        attribute->set_text_string(CharsAfter(info.ConstructionUnit, n));
    } else if (Holds(info.LBPMName, tag)) {
      attribute->set_text_string(FirstChars(info.PMName, n));
    } else if (Holds(info.LBPMName2, tag)) {
      if (LongerThan(info.PMName, n))
        attribute->set_text_string(CharsAfter(info.PMName, n));
    } else if (Holds(info.LBPMCode, tag)) {
      attribute->set_text_string(info.PMCode);
    }
  }
}

void InsertTitleFrames(CAcorelModule& module) {
  cad::Host& host = module.host;
  ResourceBracket bracket(host);
  if (!EnsureDocumentOrSay(host))
    return;
  (void)LoadCurPrjInfo(module);  // without the client's file the fields read last stay
  CDlgExtTK dialog(module.projectInfo.StandTKPath);
  if (dialog.do_modal() != ui::IDOK)
    return;
  // Kept in the module, so the chosen frame outlives this command; the loop reads it from there.
  module.lastCommand.path = dialog.m_strPath;
  host.print("\n======================\n默认连续插入图框，退出请按ESC.\n");
  CCADWorkOperate operate(module);
  // One dialog serves any number of frames; the loop ends when an insertion returns 0 or no
  // document is current.
  for (;;) {
    cad::ObjectId frame;
    if (operate.InsertFrameDwg(module.lastCommand.path, frame) == 0)
      return;
    // Looked up anew after each insertion instead of being held across the user's prompts.
    cad::Document* document = host.documents().current();
    if (document == nullptr)
      return;
    // The lock covers only the filling of the fields; it is not held while the next insertion
    // waits for input.
    document->lock_for_write();
    FillTitleFrameFields(document->database(), frame, module.projectInfo);
    document->unlock();
  }
}

void InitLayers(CAcorelModule& module) {
  cad::Host& host = module.host;
  ResourceBracket bracket(host);
  if (!EnsureDocumentOrSay(host))
    return;
  (void)LoadCurPrjInfo(module);  // without the client's file the fields read last stay
  std::string specialty;
  // Only the name counts: it stays empty when the client gives none.
  (void)RequestDwgSpecialty(module, &specialty);
  CDlgInitLay dialog(module.projectInfo.StandTempPath, specialty);
  if (dialog.do_modal() != ui::IDOK)
    return;
  module.lastCommand.path = dialog.m_strPath;
  CCADWorkOperate operate(module);
  // The insert tells its own failures on the command line; nothing follows it.
  (void)operate.InsertDwgAsBlock(dialog.m_strPath, kInitLayerBlock, {}, 0, 1.0, 1);
}

void ShowAbout(CAcorelModule& module) {
  ResourceBracket bracket(module.host);
  if (!EnsureDocumentOrSay(module.host))
    return;
  if (!ui::find_dialog(IDD_ABOUT))
    ui::register_dialog(IDD_ABOUT, AboutTemplate());
  ui::Dialog dialog(IDD_ABOUT);
  (void)dialog.do_modal();  // the box only shows: how it closes changes nothing
}

void CmdCADInsertTK() {
  // Without a module the command does nothing; the two below behave alike.
  if (CAcorelModule* module = Acorel())
    InsertTitleFrames(*module);
}
void CmdCADInitLayer() {
  if (CAcorelModule* module = Acorel())
    InitLayers(*module);
}
void CmdCADShowAbout() {
  if (CAcorelModule* module = Acorel())
    ShowAbout(*module);
}
