// CDlgMakeRef (template 29283, "制作零件图"): a selection of entities (the dialog hides
// itself while the user selects in the drawing, whose view has the keyboard focus then), a
// base scale, an origin and a file location (its "..." dialog starts at the current one). "应用"
// takes the values and stays open; "关闭" ends it. Nothing is made from the values. Thread: the
// host's UI thread, inside the command.
#pragma once

#include <string>
#include <vector>

#include "platform/cad/db/object_id.h"
#include "platform/cad/host/host_api.h"
#include "platform/ui/dialogs/dialog.h"

inline constexpr int IDD_MAKE_REF = 29283;
inline constexpr int IDC_MAKE_COUNT = 40020;
inline constexpr int IDC_MAKE_SCALE = 41051;
inline constexpr int IDC_MAKE_X = 41053;
inline constexpr int IDC_MAKE_Y = 41054;
inline constexpr int IDC_MAKE_Z = 41055;
inline constexpr int IDC_MAKE_ON_SCREEN = 41058;
inline constexpr int IDC_MAKE_FILE = 41059;
inline constexpr int IDC_MAKE_SELECT = 40048;
inline constexpr int IDC_MAKE_BROWSE = 40049;
inline constexpr int IDC_MAKE_APPLY = 40047;

class CDlgMakeRef : public platform::ui::Dialog {
 public:
  explicit CDlgMakeRef(platform::cad::Host& host);

  int m_nCount = 0;
  int m_nScale = 0;
  double m_dX = 0, m_dY = 0, m_dZ = 0;
  int m_bOnScreen = 0;
  std::string m_strFile;
  std::vector<platform::cad::ObjectId> m_ids;

 protected:
  bool on_init_dialog() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;
  bool on_command(int id, int notice) override;

 private:
  void EnablePointEdits();
  void SelectEntities();
  void ChooseFile();
  platform::cad::Host& host_;
};

// CADMakeEntity: shows the dialog; its values are not used afterwards.
void CmdCADMakeEntity();
void ShowMakeRef(platform::cad::Host& host);
