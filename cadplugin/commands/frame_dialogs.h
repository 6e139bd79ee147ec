// CDlgExtTK (template 29280, "插入图框设置"): a frame type (subfolder of the standard
// frame folder) and a frame of it. CDlgInitLay (template 29282, "图层标准初始化"): a
// template drawing of the standard template folder or of its subfolder. On OK each holds
// the chosen file's full path.
// Thread: the UI thread that runs it.
#pragma once

#include <filesystem>
#include <string>

#include "platform/ui/dialogs/dialog.h"

inline constexpr int IDD_EXT_TK = 29280;
inline constexpr int IDC_TK_TYPE = 41055;
inline constexpr int IDC_TK_TEMPLATE = 41054;
inline constexpr int IDD_INIT_LAY = 29282;
inline constexpr int IDC_LAY_TEMPLATE = 41054;

class CDlgExtTK : public platform::ui::Dialog {
 public:
  explicit CDlgExtTK(std::filesystem::path frameFolder);
  std::string m_strPath;

 protected:
  bool on_init_dialog() override;
  void on_ok() override;
  bool on_command(int id, int notice) override;

 private:
  void FillTemplates();
  std::filesystem::path folder_;
};

class CDlgInitLay : public platform::ui::Dialog {
 public:
  CDlgInitLay(std::filesystem::path templateFolder, std::string subfolder);
  std::string m_strPath;

 protected:
  bool on_init_dialog() override;
  void on_ok() override;

 private:
  std::filesystem::path Folder() const;
  std::filesystem::path folder_;
  std::string subfolder_;
};
