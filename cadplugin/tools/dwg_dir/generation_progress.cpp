#include "cadplugin/tools/dwg_dir/generation_progress.h"

#include "platform/text/format.h"
#include "platform/ui/dialogs/controls_basic.h"

namespace ui = platform::ui;
namespace win = platform::win;

namespace {

constexpr const char* kMeterLabel = "生成图纸目录";
constexpr const char* kCaption = "正在生成图纸目录";
// Messages served at one question at most: the window's own come first, and a flood of
// others must not hold the generation.
constexpr int kMaxMessagesPerStep = 64;

ui::DialogTemplate ProgressTemplate() {
  constexpr ui::Uint kChild = win::WS_CHILD | win::WS_VISIBLE;
  ui::DialogTemplate d;
  d.caption = kCaption;
  d.style = win::WS_POPUP | win::WS_CAPTION | win::WS_VISIBLE | ui::DS_MODALFRAME;
  d.font_face = "MS Shell Dlg";
  d.rect = ui::DluRect{0, 0, 200, 56};
  d.controls = {
      {"Static", "", IDC_DWG_DIR_PROGRESS_TEXT, kChild, ui::DluRect{7, 10, 186, 12}},
      {"Button", "取消", ui::IDCANCEL, kChild | ui::WS_TABSTOP | ui::BS_DEFPUSHBUTTON,
       ui::DluRect{75, 34, 50, 14}},
  };
  return d;
}

}  // namespace

// Cancelling only marks the generation to stop: the window stays until it ends.
class CGenerationProgress::Window final : public ui::Dialog {
 public:
  explicit Window(ui::Hwnd owner) : ui::Dialog(ProgressTemplate(), owner) { set_ends_by_itself(); }
  bool cancelled() const { return m_bCancelled; }

 protected:
  void on_ok() override {}
  void on_cancel() override { m_bCancelled = true; }

 private:
  bool m_bCancelled = false;
};

CGenerationProgress::CGenerationProgress(platform::cad::Host& host, int steps)
    : m_host(host), m_nSteps(steps), m_window(std::make_unique<Window>(host.main_window())) {
  m_host.set_progress_meter(kMeterLabel, 0, steps);
  // Without its window the generation runs on as before, only without a cancel.
  if (!m_window->create_modeless().ok())
    m_window.reset();
  else
    m_window->set_item_text(IDC_DWG_DIR_PROGRESS_TEXT,
                            platform::text::format("已完成 0/%d 步", m_nSteps));
}

CGenerationProgress::~CGenerationProgress() {
  if (m_window)
    (void)m_window->destroy();  // the window is this thread's: it goes
  m_host.restore_status_bar();
}

bool CGenerationProgress::StepAndAskCancelled() {
  m_host.set_progress_meter_pos(++m_nDone);
  if (!m_window)
    return false;
  m_window->set_item_text(IDC_DWG_DIR_PROGRESS_TEXT,
                          platform::text::format("已完成 %d/%d 步", m_nDone, m_nSteps));
  for (int served = 0; served < kMaxMessagesPerStep && m_host.pump_one_message(); ++served) {
  }
  return m_window->cancelled();
}
