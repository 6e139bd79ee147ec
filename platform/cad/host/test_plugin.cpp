// A plug-in for the host's tests: a command group, a reactor that prints what it hears,
// a run-time class and a palette that answers WM_COPYDATA (record 77 starts the command line
// it holds). Built twice: as
// "TestPlugin.arx" and, with CLASH_PLUGIN, as "ClashPlugin.arx", which registers the
// same class name under another parent. With ACOREL_STAND_IN (the client's tests build it
// as "Acorel2013-x64.arx") the palette takes the client's command records instead: each
// is logged decoded (TEST_PLUGIN_LOG), kept byte for byte as record-<n>.bin in
// TEST_PLUGIN_RECORD_DIR, and the questions 999 and 54506 are answered with
// TEST_PLUGIN_QUERY_ANSWER (default 1) and TEST_PLUGIN_FILEID_ANSWER (default -1).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/cad/host/cad_host.h"
#include "platform/text/encoding.h"
#include "platform/win/types.h"

namespace cad = platform::cad;
namespace win = platform::win;

namespace {

cad::Host* g_host = nullptr;

// The palette's record that starts the command line it carries.
[[maybe_unused]] constexpr std::uintptr_t kRunRecordCode = 77;

void log_line(const std::string& line) {
  if (const char* path = std::getenv("TEST_PLUGIN_LOG"))
    std::ofstream(path, std::ios::app) << line << "\n";
}

class PrintingReactor : public cad::EditorReactor {
 public:
  void command_will_start(std::string_view name) override {
    say("will start " + std::string(name));
  }
  void command_ended(std::string_view name) override { say("ended " + std::string(name)); }
  void command_cancelled(std::string_view name) override { say("cancelled " + std::string(name)); }
  void command_failed(std::string_view name) override { say("failed " + std::string(name)); }
  void begin_save(cad::Database& database, std::string_view name) override {
    say("begin save " + std::filesystem::path(name).filename().string());
    // Still writable: this value must be in the saved file.
    database.set_header_variable("$USERI1", {platform::cad::dxf::integer_tag(70, 42)});
  }
  void save_complete(cad::Database&, std::string_view name) override {
    say("save complete " + std::filesystem::path(name).filename().string());
  }
  void view_changed() override { say("view changed"); }
  void document_to_be_destroyed(cad::Document& document) override {
    say("to be destroyed " + document.name() +
        " open=" + (g_host->documents().find(document.file_name()) ? "1" : "0"));
  }

 private:
  static void say(const std::string& text) { g_host->print("[reactor] " + text + "\n"); }
};

[[maybe_unused]] PrintingReactor g_reactor;

#ifdef ACOREL_STAND_IN
// The command record's size and the offsets of its fields.
constexpr std::uint32_t kRecordBytes = 4160;
constexpr int kQueryCode = 999;
constexpr int kFileIdCode = 54506;
int g_records = 0;

std::int32_t field_int(const char* bytes, size_t offset) {
  std::int32_t value = 0;
  std::memcpy(&value, bytes + offset, sizeof value);
  return value;
}

std::string field_text(const char* bytes, size_t offset, size_t capacity) {
  const char* start = bytes + offset;
  const void* end = std::memchr(start, 0, capacity);
  const size_t length = end ? static_cast<size_t>(static_cast<const char*>(end) - start) : capacity;
  return platform::text::ansi_to_utf8(std::string_view(start, length)).text;
}

win::LResult env_answer(const char* name, win::LResult fallback) {
  const char* value = std::getenv(name);
  return value ? std::atoll(value) : fallback;
}

win::LResult take_record(const win::CopyDataStruct& data) {
  if (data.cbData != kRecordBytes || data.lpData == nullptr) {
    log_line("refused " + std::to_string(data.dwData) + " size " + std::to_string(data.cbData));
    return 0;
  }
  const char* bytes = static_cast<const char*>(data.lpData);
  const int n = g_records++;
  if (const char* folder = std::getenv("TEST_PLUGIN_RECORD_DIR"))
    std::ofstream(std::filesystem::path(folder) / ("record-" + std::to_string(n) + ".bin"),
                  std::ios::binary)
        .write(bytes, kRecordBytes);
  const int code = field_int(bytes, 4);
  log_line("record " + std::to_string(code) + " param=" + std::to_string(field_int(bytes, 8)) +
           " path=" + field_text(bytes, 12, 2048) +
           " file=" + std::to_string(field_int(bytes, 2080)) +
           " project=" + std::to_string(field_int(bytes, 2084)) +
           " dir=" + std::to_string(field_int(bytes, 2088)) +
           " arg=" + field_text(bytes, 2092, 20) + " text=" + field_text(bytes, 2112, 2048));
  if (code == kQueryCode)
    return env_answer("TEST_PLUGIN_QUERY_ANSWER", 1);
  if (code == kFileIdCode)
    return env_answer("TEST_PLUGIN_FILEID_ANSWER", -1);
  return 0;
}
#endif

[[maybe_unused]] void add(const char* name, int flags, std::function<void()> run) {
  platform::Result<void> added =
      g_host->commands().add_command("TESTGROUP", name, name, flags, std::move(run));
  if (!added.ok())
    g_host->print(added.error().message + "\n");
}

[[maybe_unused]] void print_status(const char* what, int status) {
  g_host->print(std::string("[") + what + "] status " + std::to_string(status) + "\n");
}

void init() {
#ifdef CLASH_PLUGIN
  g_host->classes().register_class("TestReactorClass", "AcDbObject", "ClashPlugin.arx");
#else
  g_host->classes().register_class("TestReactorClass", "AcEditorReactor", "TestPlugin.arx");
  g_host->add_reactor(&g_reactor);
  add("TestHello", cad::kCmdModal, [] { g_host->print("hello from the plug-in\n"); });
  add("TestPoint", cad::kCmdModal, [] {
    cad::Point3d p;
    const int status = g_host->editor().get_point(nullptr, "Pick a point: ", &p);
    print_status("point", status);
    if (status == cad::kRtNorm)
      g_host->print("[point] " + std::to_string(p.x) + "," + std::to_string(p.y) + "\n");
  });
  add("TestString", cad::kCmdTransparent, [] {
    std::string text;
    const int status = g_host->editor().get_string(true, "Text: ", &text);
    print_status("string", status);
    g_host->print("[string] <" + text + ">\n");
  });
  add("TestSelect", cad::kCmdUsePickSet, [] {
    std::vector<cad::ObjectId> ids;
    const int status = g_host->editor().select("", "", {}, {{0, "LINE"}}, &ids);
    print_status("select", status);
    for (cad::ObjectId id : ids)
      g_host->print("[select] " +
                    g_host->documents().current()->database().object(id)->handle().text() + "\n");
  });
  add("TestSend", cad::kCmdModal, [] {
    // Into the other document: it runs after this handler has returned.
    cad::DocumentManager& docs = g_host->documents();
    cad::Document* other = docs.at(0) == docs.current() ? docs.at(1) : docs.at(0);
    g_host->send_string_to_execute(other, "TestWhere\n", false, true, false);
    g_host->print("[send] queued\n");
  });
  add("TestWhere", cad::kCmdModal,
      [] { g_host->print("[where] " + g_host->documents().current()->name() + "\n"); });
  cad::PaletteSetOptions options;
  options.title = "Test ATELION-STANDARD";
  cad::PaletteSet* set = g_host->palettes().create(options);
  if (set != nullptr) {
    // A palette that is refused is missing from the test that looks for it.
    (void)set->add_palette(
        "(RIROVOZOZU)",
        [](win::Hwnd, win::Uint message, win::WParam, win::LParam lparam) -> win::LResult {
          if (message != win::WM_COPYDATA)
            return 0;
          const auto* data = reinterpret_cast<const win::CopyDataStruct*>(lparam);
#ifdef ACOREL_STAND_IN
          return take_record(*data);
#endif
          if (data->dwData == kRunRecordCode) {
            // The command line the record carries, started as a plug-in's window starts one.
            g_host->send_string_to_execute(
                nullptr, std::string(static_cast<const char*>(data->lpData), data->cbData), true,
                false, true);
            return 1;
          }
          g_host->print("[palette] " +
                        std::string(static_cast<const char*>(data->lpData), data->cbData) + "\n");
          return static_cast<win::LResult>(data->dwData * 1000 + data->cbData);
        });
  }
#endif
  log_line("init");
}

}  // namespace

extern "C" int acrxEntryPoint(int message, void* packet) {
  g_host = &cad::host_of(packet);
  if (message == cad::kInitAppMsg) {
    if (std::getenv("TEST_PLUGIN_FAIL_INIT") != nullptr) {
      add("TestOrphan", cad::kCmdModal, [] {});
      return cad::kRetError;
    }
    init();
  } else if (message == cad::kUnloadAppMsg) {
    // Removes its commands; leaves the reactor and the palette for the host to clean.
    g_host->commands().remove_group("TESTGROUP");
    log_line("unload");
  }
  return cad::kRetOK;
}
