// CDlgDwgEditor: dialog 29277 "图幅属性管理", the title-block attributes of every frame of
// the drawing in one data-entry grid, one row per frame and one column per configured tag.
// "当前列内容复制到所有行" copies the current cell down its column; "保存并关闭" asks and then
// writes every mapped attribute back, hidden columns included; "关闭" writes nothing.
// The drawing is reached through DwgEditFrames, which the commands give it.
// Thread: the CAD host's UI thread, inside a command.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cadplugin/tools/dwg_edit/dwg_edit_config.h"
#include "cadplugin/tools/easy_input/easy_input_grid_ctrl.h"
#include "platform/ui/dialogs/dialog.h"

inline constexpr int IDD_DWG_EDITOR = 29277;
inline constexpr int IDC_DWG_EDITOR_PLACEHOLDER = 40011;
inline constexpr int IDC_DWG_EDITOR_COPY_DOWN = 40046;
inline constexpr int IDC_DWG_EDITOR_EXTRACT = 40044;
inline constexpr int IDC_DWG_EDITOR_LOCATE = 40049;
inline constexpr int IDC_DWG_EDITOR_GRID = 191;

// The frames of the drawing and their attributes.
class DwgEditFrames {
 public:
  // One frame's attributes in their order: the tag upper-cased, and the text.
  using Attributes = std::vector<std::pair<std::string, std::string>>;
  // Answers the text an attribute of a frame gets, or nothing to leave it.
  using TextFor = std::function<std::optional<std::string>(int frame, const std::string& tag)>;

  virtual ~DwgEditFrames() = default;
  // The frames in selection order, under the document lock.
  virtual std::vector<Attributes> ReadFrames() = 0;
  // Asks for every attribute of every frame read, under the document lock; attributes that
  // cannot be opened for writing are passed over.
  virtual void WriteFrames(const TextFor& text_for) = 0;
};

// Registers template 29277 with the UI kit once.
void RegisterDwgEditorTemplate();

class CDlgDwgEditor : public platform::ui::Dialog {
 public:
  // `frames` must outlive the dialog.
  CDlgDwgEditor(std::filesystem::path config_file, DwgEditFrames& frames,
                platform::ui::Hwnd parent = platform::ui::kNoWindow);

  CEasyInputGridCtrl& grid() { return grid_; }
  const std::map<std::string, int>& tag_columns() const { return TagColumns; }

 protected:
  bool on_init_dialog() override;
  void on_ok() override;
  bool on_command(int id, int notice) override;
  void on_timer(platform::ui::Uint id) override;

 private:
  void BuildColumns();
  void ReadFrames();
  void CopyDown();
  void WriteBack();

  std::filesystem::path config_file_;
  DwgEditFrames& frames_;
  CEasyInputGridCtrl grid_;
  std::map<std::string, int> TagColumns;
};
