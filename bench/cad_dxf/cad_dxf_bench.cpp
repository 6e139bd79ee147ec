// Reads and writes a generated drawing of many entities with the host's DXF reader and
// writer, and prints the figures beside Debian's dxflib and ezdxf reading the same file.
// Each read runs in a fresh process of its own (this program again, with --read-host or
// --read-dxflib), so that none profits from a heap another has grown, and prints wall, user
// and system time (system time is mostly the kernel's first touches of fresh memory).
// Usage: cad_dxf_bench [ENTITY_COUNT]   (default 100000)
#include <sys/resource.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/cad/db/database.h"
#include "platform/cad/entities/block_reference.h"

#ifdef ATELION_HAVE_DXFLIB
#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>
#endif

namespace {

constexpr int kDefaultEntityCount = 100000;

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr)
    return out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe))
    out += buffer;
  ::pclose(pipe);
  return out;
}

#ifdef ATELION_HAVE_DXFLIB
// Counts what dxflib delivers, so that its reading is not optimised away.
class Counter : public DL_CreationAdapter {
 public:
  void addLine(const DL_LineData&) override { ++count; }
  void addCircle(const DL_CircleData&) override { ++count; }
  void addArc(const DL_ArcData&) override { ++count; }
  void addText(const DL_TextData&) override { ++count; }
  void addPolyline(const DL_PolylineData&) override { ++count; }
  void addInsert(const DL_InsertData&) override { ++count; }
  long count = 0;
};
#endif

double cpu_seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// The child's side: reads `file` with one reader and prints wall, user and system seconds
// and the number of entities read.
int read_once(const std::string& reader, const char* file) {
  auto start = std::chrono::steady_clock::now();
  long entities = 0;
  if (reader == "--read-host") {
    platform::cad::Database db;
    if (!db.read_dxf_file(file).ok())
      return 1;
    entities = static_cast<long>(db.model_space()->live_entities().size());
  } else {
#ifdef ATELION_HAVE_DXFLIB
    Counter counter;
    DL_Dxf dxf;
    if (!dxf.in(file, &counter))
      return 1;
    entities = counter.count;
#else
    return 1;
#endif
  }
  double wall = seconds_since(start);
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  std::printf("%.3f %.3f %.3f %ld\n", wall, cpu_seconds(usage.ru_utime),
              cpu_seconds(usage.ru_stime), entities);
  return 0;
}

void print_child_read(const char* label, const std::string& environment, const std::string& reader,
                      const std::string& file) {
  std::string out =
      run(environment + "/proc/" + std::to_string(::getpid()) + "/exe " + reader + " " + file);
  double wall = 0, user = 0, system = 0;
  long entities = 0;
  if (std::sscanf(out.c_str(), "%lf %lf %lf %ld", &wall, &user, &system, &entities) != 4) {
    std::printf("%-28s %10s\n", label, "FAILED");
    return;
  }
  std::printf("%-28s %10.3f   (cpu %.3f user + %.3f system; %ld entities)\n", label, wall, user,
              system, entities);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && argv[1][0] == '-')
    return read_once(argv[1], argv[2]);
  int count = argc > 1 ? std::atoi(argv[1]) : kDefaultEntityCount;
  std::filesystem::path folder = std::filesystem::temp_directory_path() / "cad-dxf-bench";
  std::filesystem::create_directories(folder);
  std::filesystem::path drawing = folder / "bench.dxf";
  std::string script_dir = std::string(ATELION_SOURCE_DIR) + "/bench/cad_dxf/";
  std::string python = "PATH=\"$(getconf PATH)\" python3 ";
  std::printf("generating %d entities with ezdxf...\n", count);
  if (std::system((python + script_dir + "make_bench_drawing.py " + std::to_string(count) + " " +
                   drawing.string())
                      .c_str()) != 0) {
    std::fprintf(stderr, "the drawing could not be generated\n");
    return 1;
  }
  std::printf("file: %s, %.1f MB\n\n", drawing.c_str(),
              static_cast<double>(std::filesystem::file_size(drawing)) / 1e6);
  std::printf("%-28s %10s\n", "step", "seconds");
  print_child_read("host: read", "", "--read-host", drawing.string());
#ifdef ATELION_HAVE_DXFLIB
  print_child_read("dxflib: read", "", "--read-dxflib", drawing.string());
#else
  std::printf("%-28s %10s\n", "dxflib: read", "(not built)");
#endif

  auto start = std::chrono::steady_clock::now();
  platform::cad::Database db;
  platform::Result<void> read = db.read_dxf_file(drawing);
  double read_s = seconds_since(start);
  if (!read.ok()) {
    std::fprintf(stderr, "%s\n", read.error().message.c_str());
    return 1;
  }
  std::printf("%-28s %10.3f   (%zu entities in model space, %zu objects)\n", "host: read again",
              read_s, db.model_space()->live_entities().size(), db.object_count());

  start = std::chrono::steady_clock::now();
  std::string text = db.to_dxf_text();
  double write_s = seconds_since(start);
  std::printf("%-28s %10.3f   (%.1f MB)\n", "host: write (to text)", write_s,
              static_cast<double>(text.size()) / 1e6);
  start = std::chrono::steady_clock::now();
  platform::Result<void> saved = db.save_as(folder / "bench-out.dxf");
  std::printf("%-28s %10.3f%s\n", "host: save (text + file)", seconds_since(start),
              saved.ok() ? "" : "   FAILED");

  std::string ezdxf = run(python + script_dir + "time_ezdxf_read.py " + drawing.string());
  std::printf("%-28s %10s   (seconds, entities)\n", "ezdxf: read",
              ezdxf.empty() ? "?" : ezdxf.substr(0, ezdxf.size() - 1).c_str());
  std::filesystem::remove_all(folder);
  return 0;
}
