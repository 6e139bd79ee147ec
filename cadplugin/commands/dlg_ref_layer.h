// CDlgRefLayer (template 29281, "引用图纸控制"): the layers of the drawing about to be
// attached as a reference, which of them stay visible, and the reference's type, scale,
// rotation and insertion point. "应用" ends it with OK, unless the scale is 0 or would take
// the drawing's coordinates beyond finite numbers (a box says so). The grid is filled half
// a second after the dialog opened; layers "0" and "Defpoints" are never listed.
// Thread: the UI thread that runs it.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "cadplugin/core/drawing/placed_reach.h"
#include "platform/cad/host/host_api.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/grid.h"

inline constexpr int IDD_REF_LAYER = 29281;
inline constexpr int IDC_REF_SCALE = 41051;
inline constexpr int IDC_REF_ROTATION = 41052;
inline constexpr int IDC_REF_X = 41053;
inline constexpr int IDC_REF_Y = 41054;
inline constexpr int IDC_REF_Z = 41055;
inline constexpr int IDC_REF_ATTACH = 41056;
inline constexpr int IDC_REF_OVERLAY = 41057;
inline constexpr int IDC_REF_ON_SCREEN = 41058;
inline constexpr int IDC_REF_LABEL = 40040;
inline constexpr int IDC_REF_GRID_PLACE = 40011;
inline constexpr int IDC_REF_APPLY = 40047;
inline constexpr int IDC_REF_GRID = 192;
inline constexpr platform::ui::Uint kRefGridTimer = 100;
inline constexpr platform::ui::Uint kRefGridDelayMs = 500;

// The kit's grid with rows 5 pixels higher.
class CDwgLayerGridCtrl : public platform::ui::Grid {
 public:
  int row_height() const override { return Grid::row_height() + 5; }
};

class CDlgRefLayer : public platform::ui::Dialog {
 public:
  explicit CDlgRefLayer(platform::cad::Host& host);

  std::map<std::string, std::string> m_mapLayers;  // layer -> "colour|state"
  std::map<std::string, std::string> m_mapChosen;  // layer -> "1" shown, "0" hidden
  std::string m_strKeyPrefix;
  std::string m_strRefPath;
  double m_dScale = 1.0;
  double m_dRotation = 0.0;
  double m_dX = 0.0, m_dY = 0.0, m_dZ = 0.0;
  int m_bOnScreen = 1;
  int m_nRefType = 0;

  CDwgLayerGridCtrl& grid() { return grid_; }

 protected:
  bool on_init_dialog() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;
  bool on_command(int id, int notice) override;
  void on_timer(platform::ui::Uint id) override;

 private:
  void FillGrid();
  void EnablePointEdits();
  platform::cad::Host& host_;
  CDwgLayerGridCtrl grid_;
  bool grid_filled_ = false;
  // What the drawing to attach places, read once the scale is first checked.
  std::optional<acorel_blocks::ContentReach> reach_;
};
