// The installer's /LOG= file, opened on the real API: it runs with
// administrator rights on a path a user may have had a hand in, so a link
// on the way or at the name is refused (the run goes on without a log) and
// nothing else is written or truncated; an old plain log is made new, and
// the user's temporary folder, where package managers put their logs,
// stays fine. The links here are the ones Wine can plant (host_links.h);
// the rest (Windows' own symbolic links and junctions) rest on the table of
// tests/unit/path_links_test.cpp.
#include <functional>
#include <string>
#include <vector>

#include "app/log_file.h"
#include "client_support.h"
#include "host_links.h"

namespace {

using client_test::ReadAll;
using client_test::WriteAll;

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

bool Exists(const std::wstring& path) {
  return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A folder below the temporary folder with a file an attacker would like
// truncated, and a place for the log.
class LogFileTarget : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH] = {};
    ASSERT_GT(::GetTempPathW(MAX_PATH, temp), 0u);
    folder_ = std::wstring(temp) + L"qvr log test " + std::to_wstring(::GetCurrentProcessId());
    ASSERT_TRUE(::CreateDirectoryW(folder_.c_str(), nullptr) ||
                ::GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(::CreateDirectoryW(In(L"elsewhere").c_str(), nullptr) ||
                ::GetLastError() == ERROR_ALREADY_EXISTS);
    WriteAll(Narrow(Precious()), "precious");
  }
  void TearDown() override {
    // Host links go on the host side: Wine would delete what they point to.
    for (const std::wstring& link : planted_) EXPECT_TRUE(host_links::RemoveLink(link));
    planted_.clear();
    for (const wchar_t* name : {L"setup.log", L"setup.log\\inner.log", L"elsewhere\\setup.log",
                                L"elsewhere\\precious.txt", L"elsewhere\\not yet.txt"}) {
      ::DeleteFileW(In(name).c_str());
    }
    for (const wchar_t* name : {L"setup.log", L"elsewhere", L""}) {
      ::RemoveDirectoryW(In(name).c_str());
    }
  }

  std::wstring In(const std::wstring& name) const {
    return name.empty() ? folder_ : folder_ + L"\\" + name;
  }
  std::wstring Precious() const { return In(L"elsewhere\\precious.txt"); }
  bool PlantLink(const std::wstring& target, const std::wstring& link) {
    planted_.push_back(link);
    return host_links::PlantLink(target, link);
  }

  std::wstring folder_;
  std::vector<std::wstring> planted_;
};

TEST_F(LogFileTarget, ALinkOnTheWayOrAtTheNameIsRefusedAndNothingElseIsTouched) {
  struct Row {
    const char* what;
    std::function<bool()> plant;
    std::wstring log;  // the path given to /LOG=
    bool kept;
  };
  const Row rows[] = {
      {"the temporary folder, no log yet", [] { return true; }, In(L"setup.log"), true},
      {"an old log of the last run",
       [this] {
         WriteAll(Narrow(In(L"setup.log")), "the last run's long log\r\n");
         return true;
       },
       In(L"setup.log"), true},
      {"a hard link to another file at the name",
       [this] { return ::CreateHardLinkW(In(L"setup.log").c_str(), Precious().c_str(), nullptr); },
       In(L"setup.log"), false},
      {"a link to another file at the name",
       [this] { return PlantLink(Precious(), In(L"setup.log")); }, In(L"setup.log"),
       false},
      {"a link to a file not there yet at the name",
       [this] { return PlantLink(In(L"elsewhere\\not yet.txt"), In(L"setup.log")); },
       In(L"setup.log"), false},
      {"a link to a folder on the way",
       [this] { return PlantLink(In(L"elsewhere"), In(L"linked folder")); },
       In(L"linked folder\\setup.log"), false},
      {"a folder at the name",
       [this] { return ::CreateDirectoryW(In(L"setup.log").c_str(), nullptr) != FALSE; },
       In(L"setup.log"), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TearDown();
    SetUp();
    ASSERT_TRUE(row.plant());
    {
      LogFile log(row.log);
      EXPECT_EQ(log.IsOpen(), row.kept);
      log.Write("Started");
    }
    EXPECT_EQ(ReadAll(Narrow(Precious())), "precious");
    EXPECT_FALSE(Exists(In(L"elsewhere\\not yet.txt")));
    EXPECT_FALSE(Exists(In(L"elsewhere\\setup.log")));
    if (row.kept) {
      const std::string text = ReadAll(Narrow(row.log));
      EXPECT_EQ(text.size(), 20u + 7u + 2u) << text;  // the stamp, the line, CR LF
      EXPECT_NE(text.find(" Started\r\n"), std::string::npos) << text;
    }
  }
}

// Given as a package manager gives it: a relative name, or the temporary
// folder in any case, is the same file.
TEST_F(LogFileTarget, TheNameIsTakenInTheFormItWasGiven) {
  wchar_t upper[MAX_PATH] = {};
  ::lstrcpynW(upper, In(L"setup.log").c_str(), MAX_PATH);
  ::CharUpperW(upper);
  wchar_t previous[MAX_PATH] = {};
  ASSERT_GT(::GetCurrentDirectoryW(MAX_PATH, previous), 0u);
  for (const std::wstring& given : {std::wstring(upper), std::wstring(L"setup.log")}) {
    SCOPED_TRACE(Narrow(given));
    ASSERT_TRUE(::SetCurrentDirectoryW(folder_.c_str()));
    {
      LogFile log(given);
      EXPECT_TRUE(log.IsOpen());
      log.Write("Started");
    }
    ASSERT_TRUE(::SetCurrentDirectoryW(previous));
    EXPECT_NE(ReadAll(Narrow(In(L"setup.log"))).find(" Started\r\n"), std::string::npos);
  }
}

}  // namespace
