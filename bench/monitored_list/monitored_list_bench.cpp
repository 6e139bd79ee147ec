// The monitored-file list at growing sizes: adding N downloaded copies one by one (each
// checked against the list for a duplicate), saving the list once all are flagged
// modified (each record protects its password), and loading it back as a login does. Prints
// each time and its time per thousand records: a per-record time that stays flat as N
// grows is linear.
// Usage: monitored_list_bench [RECORDS...]   (default 1000 10000 100000)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/measure.h"
#include "client/app/atelion_app.h"
#include "platform/win/test_desktop.h"

namespace {

std::unique_ptr<OSSFileInfo> DownloadedCopy(int n, const std::string& strLocalPath) {
  auto record = std::make_unique<OSSFileInfo>();
  record->m_strWatchPath = "项目" + std::to_string(n % 97) + "/图纸-" + std::to_string(n) + ".dwg";
  record->m_strLocalPath = strLocalPath;
  record->m_strRemotePath = "/项目/" + record->m_strWatchPath;
  record->m_strServer = ServerText::Plain("ftp.example.test");
  record->m_strUserId = ServerText::Plain("zhang");
  record->m_strPassword = ServerText::Plain("secret-" + std::to_string(n % 13));
  record->m_nFileId = n;
  return record;
}

struct Round {
  double add = 0;
  double save = 0;
  double load = 0;
  size_t loaded = 0;
};

Round Measure(int records, const std::string& strWorkFolder, const std::string& strLocalPath) {
  Round round;
  {
    CAtelionApp app;
    app.UpdateSession([&](SessionValues& session) {
      session.m_strLoginName = "bench" + std::to_string(records);
      session.m_strWorkFolder = strWorkFolder;
    });
    // The list follows its (empty) archive, as after a login.
    (void)app.m_MonitoredFiles.LoadMonitoredFiles();  // a failure shows in the count main checks
    auto start = bench::Clock::now();
    for (int n = 0; n < records; ++n)
      app.m_MonitoredFiles.AddMonitoredFile(DownloadedCopy(n, strLocalPath));
    round.add = bench::Seconds(start);
    {
      CMonitoredFileService::LockedList monitored(app.m_MonitoredFiles);
      for (const auto& record : *monitored)
        record->m_bModified = 1;
    }
    start = bench::Clock::now();
    (void)
        app.m_MonitoredFiles.SaveMonitoredFiles();  // a failed save shows in the count main checks
    round.save = bench::Seconds(start);
    app.ExitInstance(0);
  }
  CAtelionApp app;
  app.UpdateSession([&](SessionValues& session) {
    session.m_strLoginName = "bench" + std::to_string(records);
    session.m_strWorkFolder = strWorkFolder;
  });
  auto start = bench::Clock::now();
  (void)app.m_MonitoredFiles.LoadMonitoredFiles();  // a failed load shows in the count main checks
  round.load = bench::Seconds(start);
  {
    CMonitoredFileService::LockedList monitored(app.m_MonitoredFiles);
    round.loaded = monitored->size();
  }
  app.m_MonitoredFiles.ReleaseMonitoredFileArchive();
  return round;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i)
    sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty())
    sizes = {1000, 10000, 100000};
  platform::win::testing::TestDesktop desktop;
  // The copies lie in the work folder: a login takes no record of a copy outside it.
  const std::filesystem::path work = desktop.folder() / "work";
  std::filesystem::create_directories(work);
  const std::string copy = (work / "copy.dwg").native();
  std::ofstream(copy) << "drawing";
  std::printf("%-9s %10s %10s %10s %12s %12s %12s\n", "records", "add s", "save s", "load s",
              "add ms/1k", "save ms/1k", "load ms/1k");
  for (int records : sizes) {
    const Round round = Measure(records, work.native(), copy);
    if (round.loaded != static_cast<size_t>(records)) {
      std::fprintf(stderr, "loaded %zu records of %d\n", round.loaded, records);
      return 1;
    }
    const double k = records / 1000.0;
    std::printf("%-9d %10.3f %10.3f %10.3f %12.2f %12.2f %12.2f\n", records, round.add, round.save,
                round.load, 1000 * round.add / k, 1000 * round.save / k, 1000 * round.load / k);
  }
  return 0;
}
