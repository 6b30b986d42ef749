// Events.log as every client process appends to it (client/windows/event_log_file.cpp),
// on the real file API: a name planted in the log's place makes it write
// nothing but a new log of its own, and the log stops at its bound.
#include <string>

#include "client/windows/event_log_file.h"
#include "client/windows/wide_text.h"
#include "client/core/log_rotation.h"
#include "client_support.h"

namespace {

using namespace client_test;

DWORD LinkCount(const std::string& path) {
  UniqueHandle file(::CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  return file && ::GetFileInformationByHandle(file.Get(), &info) ? info.nNumberOfLinks : 0;
}

// A hard link in the log's place (or the old log's) would make the client,
// writing as the system, append to or replace any file the planter names:
// the link's name goes and the file it shares stays as it was.
TEST(ClientEventLog, APlantedHardLinkIsReplacedNeverWrittenThrough) {
  const std::string line = "2026-01-01 00:00:00 update now\r\n";
  struct Row {
    const char* label;
    const char* planted;      // the name linked to the victim
    std::string log_before;   // Events.log before the line, when not planted
  };
  const Row rows[] = {
      {"in the log's place", "Events.log", ""},
      {"in the old log's place, at a rotation", "Events.old.log",
       std::string(static_cast<size_t>(qvr::kMaxEventLogBytes), 'x')},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    ScratchFolder folder;
    const std::string victim = folder.File("victim.txt");
    WriteAll(victim, "precious");
    const std::string log = folder.File(kEventLogFile);
    const std::string old_log = folder.File(qvr::kOldEventLogFile);
    if (!row.log_before.empty()) WriteAll(log, row.log_before);
    ASSERT_TRUE(::CreateHardLinkA(folder.File(row.planted).c_str(), victim.c_str(), nullptr))
        << ::GetLastError();
    ASSERT_EQ(LinkCount(victim), 2u);

    qvr::AppendToEventLog(qvr::WidePath(log).c_str(), qvr::WidePath(old_log).c_str(), line);

    EXPECT_EQ(ReadAll(victim), "precious");
    EXPECT_EQ(LinkCount(victim), 1u);
    EXPECT_EQ(ReadAll(log), line);
    EXPECT_EQ(LinkCount(log), 1u);
    if (!row.log_before.empty()) {
      EXPECT_EQ(ReadAll(old_log), row.log_before);
    }
  }
}

// At the bound the log becomes Events.old.log (replacing an older one) and
// the line starts a new log; below it, lines are appended.
TEST(ClientEventLog, TheLogStopsGrowingAtItsBound) {
  const std::string line = "2026-01-01 00:00:00 update now\r\n";
  const size_t bound = static_cast<size_t>(qvr::kMaxEventLogBytes);
  struct Row {
    const char* label;
    size_t log_bytes;
    bool rotates;
  };
  const Row rows[] = {
      {"no log yet", 0, false},
      {"the line fills the log exactly", bound - line.size(), false},
      {"the line would pass the bound", bound - line.size() + 1, true},
      {"a log an older client let grow", 3 * bound, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    ScratchFolder folder;
    const std::string log = folder.File(kEventLogFile);
    const std::string old_log = folder.File(qvr::kOldEventLogFile);
    const std::string before(row.log_bytes, 'x');
    if (row.log_bytes != 0) WriteAll(log, before);
    WriteAll(old_log, "an older log\r\n");

    qvr::AppendToEventLog(qvr::WidePath(log).c_str(), qvr::WidePath(old_log).c_str(), line);

    EXPECT_EQ(ReadAll(log), row.rotates ? line : before + line);
    EXPECT_EQ(ReadAll(old_log), row.rotates ? before : "an older log\r\n");
  }
}

}  // namespace
