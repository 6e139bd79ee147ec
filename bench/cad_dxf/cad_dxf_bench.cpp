// Reads and writes a generated drawing of many entities with the host's DXF reader and
// writer, and prints the figures beside Debian's dxflib and ezdxf reading the same file.
// Each read runs in a fresh process of its own (this program again, with --read-host,
// --read-dxflib or --read-floor), so that none profits from a heap another has grown; each is
// run CAD_DXF_BENCH_ROUNDS times (5) and the median round is printed with its wall, user and
// system time (system time is mostly the kernel's first touches of fresh memory). The floor
// is the least any reader does: the whole file read and split into code and value pairs.
// Usage: cad_dxf_bench [ENTITY_COUNT]   (default 100000)
#include <sys/resource.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cad/db/database.h"
#include "platform/cad/entities/block_reference.h"

#ifdef ATELION_HAVE_DXFLIB
#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>
#endif

namespace {

constexpr int kDefaultEntityCount = 100000;
constexpr int kDefaultRounds = 5;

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

// The floor: the file read whole, then split into pairs of a group code line and a value
// line (the code parsed, the value's line end cut); counts the pairs whose code is 0.
long read_floor(const char* file) {
  FILE* in = std::fopen(file, "rb");
  if (in == nullptr)
    return -1;
  std::string text;
  char buffer[1 << 16];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
    text.append(buffer, got);
  std::fclose(in);
  std::string_view rest(text);
  auto next_line = [&rest]() {
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    return line;
  };
  long records = 0;
  std::size_t value_bytes = 0;
  while (!rest.empty()) {
    std::string_view code_line = next_line();
    std::string_view value = next_line();
    while (!code_line.empty() && code_line.front() == ' ')
      code_line.remove_prefix(1);
    int code = 0;
    for (char c : code_line)
      code = code * 10 + (c - '0');
    value_bytes += value.size();
    if (code == 0 && value != "SECTION" && value != "ENDSEC" && value != "EOF")
      ++records;
  }
  return value_bytes > 0 ? records : -1;
}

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
  } else if (reader == "--read-floor") {
    entities = read_floor(file);
    if (entities < 0)
      return 1;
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

struct ChildRead {
  double wall = 0, user = 0, system = 0;
  long entities = 0;
};

// Runs the reader `rounds` times, each in a fresh process, and prints the median round.
void print_child_read(const char* label, const std::string& reader, const std::string& file,
                      int rounds) {
  std::vector<ChildRead> reads;
  for (int r = 0; r < rounds; ++r) {
    std::string out = run("/proc/" + std::to_string(::getpid()) + "/exe " + reader + " " + file);
    ChildRead read;
    if (std::sscanf(out.c_str(), "%lf %lf %lf %ld", &read.wall, &read.user, &read.system,
                    &read.entities) != 4) {
      std::printf("%-28s %10s\n", label, "FAILED");
      return;
    }
    reads.push_back(read);
  }
  std::sort(reads.begin(), reads.end(),
            [](const ChildRead& a, const ChildRead& b) { return a.wall < b.wall; });
  const ChildRead& median = reads[reads.size() / 2];
  std::printf("%-28s %10.3f   (median of %d: cpu %.3f user + %.3f system; %ld %s)\n", label,
              median.wall, rounds, median.user, median.system, median.entities,
              reader == "--read-floor" ? "records" : "entities");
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
  const char* rounds_text = std::getenv("CAD_DXF_BENCH_ROUNDS");
  const int rounds = std::max(1, rounds_text ? std::atoi(rounds_text) : kDefaultRounds);
  std::printf("%-28s %10s\n", "step", "seconds");
  print_child_read("floor: read and split", "--read-floor", drawing.string(), rounds);
  print_child_read("host: read", "--read-host", drawing.string(), rounds);
#ifdef ATELION_HAVE_DXFLIB
  print_child_read("dxflib: read", "--read-dxflib", drawing.string(), rounds);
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
