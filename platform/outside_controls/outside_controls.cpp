// Stand-ins of the makers' outside controls, one in-process server ("OutsideControls.ocx"):
// the project-centre control, its hidden utility control, the drawing viewer and the main
// window's hidden drawing tools. Each
// writes every call it gets to the journal (outside_control_ids.h) and answers as the
// answers file says, so tests of the real client read what it was told and choose what
// it hears back. Their inner working is not the makers'; only the calls are fixed.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/com/class_factory.h"
#include "platform/com/class_registration.h"
#include "platform/com/control_base.h"
#include "platform/com/module_exports.h"
#include "platform/com/runtime.h"
#include "platform/fs/fd_io.h"
#include "platform/fs/folders.h"
#include "platform/fs/unique_fd.h"
#include "platform/outside_controls/outside_control_ids.h"
#include "platform/profile/profile.h"
#include "platform/ui/paint/canvas.h"
#include "platform/ui/paint/image.h"

namespace com = platform::com;
namespace oc = platform::outside_controls;
namespace ui = platform::ui;
namespace win = platform::win;
using com::VarType;

namespace {

com::ModuleUsage g_usage;

// One call of the journal: the control's name, the id and the arguments.
void Journal(const std::string& control, const std::string& call,
             std::span<const com::Variant> args) {
  std::string line = control + "|" + call;
  for (const com::Variant& arg : args)
    line +=
        arg.type() == VarType::kBstr ? "|s:" + arg.as_bstr() : "|i:" + std::to_string(arg.as_i4());
  line += "\n";
  std::error_code ec;
  std::filesystem::create_directories(oc::journal_path().parent_path(), ec);
  platform::fs::UniqueFd fd(
      ::open(oc::journal_path().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
  if (fd.valid())
    // A journal that cannot be written shows in the test that reads it.
    (void)platform::fs::write_all(fd.get(), line);
}

int Answer(const char* section, const char* key, int fallback) {
  return platform::profile::get_int(oc::answers_path(), section, key, fallback);
}

struct Call {
  com::DispId id;
  std::vector<VarType> params;
  bool property = false;  // a property put, journaled as "put <id>"
};

// A control that journals every call and answers 0, unless `answer` says otherwise.
class JournalControl : public com::ControlBase {
 public:
  using Answerer = std::function<com::Variant(com::DispId, std::span<const com::Variant>)>;
  JournalControl(std::string name, const std::vector<Call>& calls, Answerer answer)
      : com::ControlBase(g_usage), table_(members(name, calls, std::move(answer))) {}

 protected:
  const com::DispatchTable& dispatch_table() const override { return table_; }

 private:
  static std::vector<com::DispatchMember> members(const std::string& name,
                                                  const std::vector<Call>& calls,
                                                  const Answerer& answer) {
    std::vector<com::DispatchMember> list;
    for (const Call& call : calls) {
      if (call.property) {
        list.push_back(com::DispatchMember::make_property(
            "Property" + std::to_string(call.id), call.id, call.params.at(0),
            []() -> platform::Result<com::Variant> { return com::Variant::i4(0); },
            [name, id = call.id](const com::Variant& value) -> platform::Result<void> {
              Journal(name, "put " + std::to_string(id), std::span(&value, 1));
              return platform::Success{};
            }));
        continue;
      }
      list.push_back(com::DispatchMember::make_method(
          "Call" + std::to_string(call.id), call.id, call.params,
          [name, id = call.id,
           answer](std::span<const com::Variant> args) -> platform::Result<com::Variant> {
            Journal(name, std::to_string(id), args);
            return answer ? answer(id, args) : com::Variant::i4(0);
          }));
    }
    return list;
  }
  com::DispatchTable table_;
};

const VarType I = VarType::kI4;
const VarType S = VarType::kBstr;

// Draws a plain sheet with its name and the user it was told (call 24), so that a
// picture of the design window shows where the project centre sits.
class ProjectCentre final : public JournalControl {
 public:
  ProjectCentre()
      : JournalControl(
            "PrjCenter",
            {{44, {S}},    {29, {I}}, {78, {S, S}}, {23, {I}}, {36, {S}},   {24, {S}}, {25, {S}},
             {37, {S}},    {38, {S}}, {26, {S}},    {39, {S}}, {40, {S}},   {41, {S}}, {30, {I}},
             {42, {S}},    {43, {I}}, {27, {I}},    {32, {I}}, {33, {I}},   {20, {I}}, {28, {I}},
             {66, {I, I}}, {55, {S}}, {53, {S}},    {72, {I}}, {1, {I, I}}, {35, {}}},
            [this](com::DispId id, std::span<const com::Variant> args) {
              if (id == 24)
                user_ = args[0].as_bstr();
              if (id == 1)
                return com::Variant::i4(Answer("ProjectCentre", "StartResult", 0));
              if (id == 35)
                return com::Variant::bstr(platform::profile::get_string(
                    oc::answers_path(), "ProjectCentre", "ErrorText", "", 1024));
              return com::Variant::i4(0);
            }) {}

 private:
  void on_draw(ui::Canvas& canvas, const win::Rect& bounds) override {
    canvas.fill_rect(bounds, ui::rgb(255, 255, 255));
    canvas.frame_rect(bounds, ui::rgb(171, 171, 171));
    canvas.set_text_colour(ui::rgb(68, 68, 68));
    canvas.draw_text("项目中心  " + user_, bounds,
                     ui::DT_CENTER | ui::DT_VCENTER | ui::DT_SINGLELINE);
  }

  std::string user_;
};

class ProjectUtility final : public JournalControl {
 public:
  ProjectUtility()
      : JournalControl("PrjCenterUtil",
                       {{1, {I}}, {11, {S}}, {3, {S}}, {4, {S}}, {10, {S}}, {6, {S}}, {12, {I}}},
                       nullptr) {}
};

std::filesystem::path own_path() {
  return com::module_path_of(reinterpret_cast<const void*>(&own_path));
}

// Runs the plotter beside the module: the drawing's model space into a PNG, of the
// plotter's thumbnail size unless a size is given. True when the picture was written.
bool RunPlotter(const std::string& drawing, const std::string& picture, int width = 0,
                int height = 0) {
  const std::string plotter = (own_path().parent_path() / "drawing_thumbnail").string();
  const std::string width_text = std::to_string(width), height_text = std::to_string(height);
  std::vector<char*> argv = {const_cast<char*>(plotter.c_str()), const_cast<char*>(drawing.c_str()),
                             const_cast<char*>(picture.c_str())};
  if (width > 0 && height > 0) {
    argv.push_back(const_cast<char*>(width_text.c_str()));
    argv.push_back(const_cast<char*>(height_text.c_str()));
  }
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, plotter.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
    return false;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The drawing tools: call 2 (drawing, picture) plots the drawing into a PNG of 160 by 90
// pixels through the plotter beside the module; 1 when written, 0 for no drawing.
class DrawingTools final : public JournalControl {
 public:
  DrawingTools()
      : JournalControl(
            "MorwickCtrl", {{2, {S, S}}}, [](com::DispId, std::span<const com::Variant> args) {
              return com::Variant::i4(RunPlotter(args[0].as_bstr(), args[1].as_bstr()) ? 1 : 0);
            }) {}
};

// Opens what it can: a file that exists, or nothing (the empty text); else -1 with its
// reason for call 44. A drawing it opens is plotted to its window's size and shown there,
// so a picture of the window shows it. The fetch calls answer [Viewer] FetchResult.
class DrawingViewer final : public JournalControl {
 public:
  DrawingViewer()
      : JournalControl("PlanoraX",
                       {{52, {I}, true},
                        {57, {I}, true},
                        {55, {S}},
                        {8, {S}},
                        {47, {I, I, I, I, I}},
                        {49, {I}},
                        {61, {S}},
                        {45, {S}},
                        {34, {S, S}},
                        {36, {S, S}},
                        {63, {S, S, S}},
                        {38, {S, S}},
                        {40, {S, S}},
                        {62, {S, S, S}},
                        {44, {}}},
                       [this](com::DispId id, std::span<const com::Variant> args) {
                         return answer(id, args);
                       }) {}

 private:
  com::Variant answer(com::DispId id, std::span<const com::Variant> args) {
    switch (id) {
      case 8:
      case 61: {
        const std::string& path = args[0].as_bstr();
        std::error_code ec;
        if (path.empty() || std::filesystem::is_regular_file(path, ec)) {
          Show(path);
          return com::Variant::i4(0);
        }
        last_error_ = "无法打开图纸：" + path;
        return com::Variant::i4(-1);
      }
      case 34:
      case 36:
      case 38:
      case 40:
      case 62:
      case 63: {
        const int result = Answer("Viewer", "FetchResult", 0);
        if (result < 0)
          last_error_ = "无法下载图纸：" + args[0].as_bstr();
        return com::Variant::i4(result);
      }
      case 44:
        return com::Variant::bstr(last_error_);
      default:
        return com::Variant::i4(0);
    }
  }
  // The drawing's picture in the window; a file that is no drawing shows an empty sheet.
  void Show(const std::string& path) {
    picture_ = {};
    ui::Window* window = control_window();
    if (path.empty() || window == nullptr)
      return;
    const win::Rect area = window->client_rect();
    std::error_code ec;
    std::filesystem::create_directories(platform::fs::temp_folder(), ec);
    const std::filesystem::path png =
        platform::fs::temp_folder() /
        ("viewer-" + std::to_string(::getpid()) + "-" + std::to_string(++pictures_) + ".png");
    if (area.width() > 0 && area.height() > 0 &&
        RunPlotter(path, png.string(), area.width(), area.height())) {
      if (auto loaded = ui::Image::load_png(png); loaded.ok())
        picture_ = std::move(loaded).value();
    }
    std::filesystem::remove(png, ec);
    window->invalidate();
  }
  void on_draw(ui::Canvas& canvas, const win::Rect& bounds) override {
    canvas.fill_rect(bounds, ui::rgb(255, 255, 255));
    if (picture_.width() > 0)
      canvas.draw_image(picture_, {bounds.left, bounds.top, bounds.left + picture_.width(),
                                   bounds.top + picture_.height()});
  }

  std::string last_error_;
  ui::Image picture_;
  int pictures_ = 0;
};

struct Registered {
  com::Guid clsid;
  const char* prog_id;
  const char* type_name;
};
const Registered kClasses[] = {
    {oc::kProjectCentreClsid, "HCPrjCenter.Client.1", "Project centre control"},
    {oc::kProjectUtilityClsid, "HCPrjCenter.ClientUtil.1", "Project centre utility control"},
    {oc::kDrawingViewerClsid, "Planora.PlanoraX.1", "Drawing viewer control"},
    {oc::kDrawingToolsClsid, "Morwick.MorwickCtrl.1", "Drawing tools control"},
};

}  // namespace

ATELION_COM_EXPORT com::Hresult DllGetClassObject(const com::Guid* clsid, const com::Guid* iid,
                                                  void** out) {
  *out = nullptr;
  if (*clsid == oc::kProjectCentreClsid)
    return com::answer_class_object(new com::ClassFactoryFor<ProjectCentre>(g_usage), *iid, out);
  if (*clsid == oc::kProjectUtilityClsid)
    return com::answer_class_object(new com::ClassFactoryFor<ProjectUtility>(g_usage), *iid, out);
  if (*clsid == oc::kDrawingToolsClsid)
    return com::answer_class_object(new com::ClassFactoryFor<DrawingTools>(g_usage), *iid, out);
  if (*clsid == oc::kDrawingViewerClsid)
    return com::answer_class_object(new com::ClassFactoryFor<DrawingViewer>(g_usage), *iid, out);
  return com::kClassNotAvailable;
}

ATELION_COM_EXPORT com::Hresult DllCanUnloadNow() {
  return g_usage.in_use() ? com::kSFalse : com::kSOk;
}

ATELION_COM_EXPORT com::Hresult DllRegisterServer() {
  for (const Registered& entry : kClasses) {
    com::ClassRegistration registration;
    registration.clsid = entry.clsid;
    registration.prog_id = entry.prog_id;
    registration.type_name = entry.type_name;
    registration.module = own_path();
    registration.control = true;
    registration.version = "1.0";
    if (!com::register_class(registration).ok())
      return com::kSelfRegClass;
  }
  return com::kSOk;
}

ATELION_COM_EXPORT com::Hresult DllUnregisterServer() {
  for (const Registered& entry : kClasses)
    if (!com::unregister_class(entry.clsid, entry.prog_id).ok())
      return com::kSelfRegClass;
  return com::kSOk;
}
