// CVistrelCtrl: the browser control. A host makes it by class id and gives it a page
// address; it fills its window with the inner window set (CDFVCtrl: template, document,
// frame, view), routes addresses to the view, sizes the inner window with itself,
// switches a full-window mode and offers its property page.
//
// Persisted: "ToolbarState" and "Skin" (version 1.0). Once applied, the texts are kept,
// so a later save stores what was loaded (or what the page set), not empty texts.
// Thread: the host's UI thread (apartment-threaded).
#pragma once

#include <memory>
#include <string>

#include "control/frame/dfv_ctrl.h"
#include "control/module/frame_owner.h"
#include "platform/com/control_base.h"

namespace control {

class CVistrelCtrl final : public platform::com::ControlBase, public IFrameOwner {
 public:
  CVistrelCtrl();

  // -1 without a control window, 1 when the frame exists or was made.
  int CreateFrame();
  void ApplyStartState();
  void RestoreFromFullWindow();
  CDFVCtrl& InnerWindow() { return m_wndDFV; }

  // What its window set asks of it. The host window is kept in the control.
  platform::win::Hwnd GetControlWindow() override { return window(); }
  platform::win::Hwnd GetHostWindow() override;
  platform::win::Hwnd GetFrameWindow() override;
  bool IsFullWindow() const override { return m_bFullWindow; }
  void ToggleFullWindow() override;
  int GetSkinNumber() const override { return m_nSkin; }
  const std::string& GetCacheFolder() const override { return m_strCacheFolder; }

  // The dispatch members.
  long InitViewer(const std::string& docFile, long toolbarState);
  long SetToolBar(long show);
  long SetSkin(long skin);
  long OpenFile(const std::string& fileName);
  void AboutBox() override;

  std::vector<platform::com::Guid> pages() override;

 protected:
  ~CVistrelCtrl() override;
  const platform::com::DispatchTable& dispatch_table() const override { return m_table; }
  // The module's one cache entry of its type library, and the registered VistrelX64Lib 1.0
  // for the asked locale (a library that is not registered fails with the system's error).
  platform::com::TypeLibCache* get_type_lib_cache() override;
  platform::Result<const platform::com::TypeLibrary*> get_type_lib(uint32_t locale) override;
  platform::com::EventSource* event_source(const platform::com::Guid& iid) override;
  void do_prop_exchange(platform::com::PropExchange& px) override;
  void on_set_client_site(platform::com::ClientSite* site) override;
  platform::win::LResult on_message(platform::win::Uint message, platform::win::WParam wparam,
                                    platform::win::LParam lparam) override;
  void on_draw(platform::ui::Canvas& canvas, const platform::win::Rect& bounds) override;
  void on_close(platform::com::SaveOption option) override;
  std::string properties_caption() const override;

 private:
  void SetupUiKit();
  int OnCreate();
  void OnSize();
  void OnDestroy();
  bool OnActivateInPlace();
  platform::com::DispatchTable MakeDispatchTable();
  // Takes a persisted Skin text: a number 0 to 2 becomes the skin number.
  void TakeSkinText();

  int m_nSkin = 0;
  std::string m_strSkin;
  std::string m_strToolbarState = "1";
  bool m_bToolbarStatePending = true;
  std::string m_strCurrentAddress;
  bool m_bFrameCreated = false;
  std::string m_strCacheFolder;
  CDFVCtrl m_wndDFV;
  bool m_bFullWindow = false;
  platform::win::Rect m_rcSaved;
  platform::win::Hwnd m_hHostWindow = platform::win::kNoWindow;
  platform::com::EventSource m_events;
  platform::com::DispatchTable m_table;
};

}  // namespace control
