// Saves the monitored-file archive over and over, as a client that is killed at some
// moment would: `archive_saver <login>` fills two long lists of modified records (keys
// "a-<n>" and "b-<n>", of different lengths), says "saved" once the first is on disk,
// then saves the two by turns until it is killed.
#include <iostream>
#include <memory>
#include <string>

#include "client/app/atelion_app.h"

namespace {

// Long enough that a save takes a while: many kill moments fall inside one.
constexpr int kShortListRecords = 300;
constexpr int kLongListRecords = 500;

void Fill(CAtelionApp& app, const char* prefix, int count) {
  CMonitoredFileService::LockedList monitored(app.m_MonitoredFiles);
  monitored->clear();
  for (int i = 0; i < count; ++i) {
    auto record = std::make_unique<OSSFileInfo>();
    record->m_strWatchPath = std::string(prefix) + "-" + std::to_string(i);
    record->m_strLocalPath = "/srv/drawings/" + record->m_strWatchPath + ".dwg";
    record->m_strRemotePath = "/项目/图纸/" + record->m_strWatchPath + ".dwg";
    record->m_bModified = 1;
    monitored->push_back(std::move(record));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2)
    return 2;
  CAtelionApp app;
  app.UpdateSession([argv](SessionValues& session) { session.m_strLoginName = argv[1]; });
  for (long round = 0;; ++round) {
    const bool first_list = round % 2 == 0;
    Fill(app, first_list ? "a" : "b", first_list ? kShortListRecords : kLongListRecords);
    if (!app.m_MonitoredFiles.SaveMonitoredFiles().ok())
      return 1;  // the test that kills this writer reads its archive, which must be whole
    if (round == 0)
      std::cout << "saved" << std::endl;
  }
}
