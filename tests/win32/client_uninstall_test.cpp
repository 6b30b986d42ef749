// "QVR20.exe -uninstall": removes exactly what an install put in place and
// reports each step; asks first unless "-quiet".
#include <string>
#include <vector>

#include "client_support.h"

namespace {

using namespace client_test;

constexpr char kSessionManager[] = "System\\CurrentControlSet\\Control\\Session Manager";
constexpr char kPendingRenames[] = "PendingFileRenameOperations";

// The raw REG_MULTI_SZ, or nothing when the value is absent.
bool ReadPending(std::string& raw) {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return false;
  }
  UniqueHkey owned(key);
  DWORD size = 0;
  if (::RegQueryValueExA(key, kPendingRenames, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) {
    return false;
  }
  raw.assign(size, '\0');
  return ::RegQueryValueExA(key, kPendingRenames, nullptr, nullptr,
                            reinterpret_cast<BYTE*>(raw.data()), &size) == ERROR_SUCCESS;
}

std::vector<std::string> PendingEntries() {
  std::vector<std::string> entries;
  std::string raw;
  if (!ReadPending(raw)) return entries;
  for (size_t pos = 0; pos < raw.size();) {
    const size_t end = raw.find('\0', pos);
    entries.push_back(raw.substr(pos, end - pos));
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return entries;
}

bool EndsWithNoCase(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         lstrcmpiA(text.c_str() + text.size() - tail.size(), tail.c_str()) == 0;
}

bool ScheduledForRemoval(const std::string& path) {
  for (const std::string& entry : PendingEntries()) {
    if (EndsWithNoCase(entry, path)) return true;
  }
  return false;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Texts of a dialog's static controls, each followed by a line break.
std::string DialogText(HWND dialog) {
  std::string text;
  HWND child = nullptr;
  while ((child = ::FindWindowExA(dialog, child, "Static", nullptr)) != nullptr) {
    text += WindowText(child) + "\n";
  }
  return text;
}

class ClientUninstall : public ::testing::Test {
 protected:
  void SetUp() override {
    RemoveServiceIfPresent();
    had_pending_ = ReadPending(pending_);
    ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, kUninstallKey);
    group_ = ProgramsFolder() + "\\" + kProgramGroup;
    RemoveGroup();
    group_is_ours_ = !Exists(group_);
  }

  void TearDown() override {
    RemoveServiceIfPresent();
    ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, kUninstallKey);
    RemoveGroup();
    // The scheduled removals name our scratch folders; leave the prefix's
    // list as it was.
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
      UniqueHkey owned(key);
      if (had_pending_) {
        ::RegSetValueExA(key, kPendingRenames, 0, REG_MULTI_SZ,
                         reinterpret_cast<const BYTE*>(pending_.data()),
                         static_cast<DWORD>(pending_.size()));
      } else {
        ::RegDeleteValueA(key, kPendingRenames);
      }
    }
  }

  void RemoveGroup() {
    for (const char* link : kProgramGroupLinks) ::DeleteFileA((group_ + "\\" + link).c_str());
    ::RemoveDirectoryA(group_.c_str());
  }

  void MakeUninstallEntry(const std::string& exe) {
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                nullptr, &key, nullptr),
              ERROR_SUCCESS);
    UniqueHkey owned(key);
    const std::string command = Quoted(exe) + " " + kUninstallSwitch;
    ::RegSetValueExA(key, "UninstallString", 0, REG_SZ,
                     reinterpret_cast<const BYTE*>(command.c_str()),
                     static_cast<DWORD>(command.size() + 1));
  }

  void MakeGroup() {
    ::CreateDirectoryA(group_.c_str(), nullptr);
    for (const char* link : kProgramGroupLinks) WriteAll(group_ + "\\" + link, "link");
  }

  void StartService(const std::string& exe) {
    UniqueServiceHandle manager(::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    ASSERT_TRUE(manager);
    const std::string binary = Quoted(exe) + " " + kServiceSwitch;
    UniqueServiceHandle service(::CreateServiceA(
        manager.Get(), kServiceName, kServiceName, SERVICE_ALL_ACCESS,
        SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS, SERVICE_AUTO_START,
        SERVICE_ERROR_IGNORE, binary.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(service) << ::GetLastError();
    ASSERT_TRUE(StartAndWaitRunning(service.Get()));
  }

  static bool ServiceGone() {
    UniqueServiceHandle manager(::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
    for (int i = 0; i < 100; ++i) {
      UniqueServiceHandle service(
          ::OpenServiceA(manager.Get(), kServiceName, SERVICE_QUERY_STATUS));
      if (!service && ::GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST) return true;
      ::Sleep(50);
    }
    return false;
  }

  // Runs "-uninstall -quiet" and returns what it wrote to standard output.
  static std::string RunQuiet(const std::string& exe, DWORD& exit_code) {
    ScratchFolder out_folder;
    const std::string out_path = out_folder.File("report.txt");
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    UniqueHandle out(::CreateFileA(out_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                   CREATE_ALWAYS, 0, nullptr));
    EXPECT_TRUE(Valid(out));
    {
      Process uninstall(Quoted(exe) + " " + kUninstallSwitch + " -quiet", out.Get());
      exit_code = uninstall.WaitExit(60000);
    }
    out.Reset();
    return ReadAll(out_path);
  }

  std::string group_;
  bool group_is_ours_ = true;
  std::string pending_;
  bool had_pending_ = false;
};

TEST_F(ClientUninstall, QuietRemovesTheInstallationAndKeepsForeignFiles) {
  ScratchFolder install;
  const std::string exe = install.AddClient(ClientV221());
  WriteAll(install.File(kReadmeFile), "readme\r\n");
  WriteAll(install.File(kEventLogFile), "2020-01-01 00:00:00 started\r\n");
  WriteAll(install.File("My notes.txt"), "mine");
  MakeUninstallEntry(exe);
  MakeGroup();
  // The settings, machine-wide and the user's.
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    const char* path = root == HKEY_LOCAL_MACHINE ? qvr::kMachineSettingsKey : qvr::kSettingsKey;
    ASSERT_EQ(::RegSetKeyValueA(root, (std::string(path) + "\\Sub").c_str(), "TrayPassword",
                                REG_SZ, "x", 2), ERROR_SUCCESS);
  }
  StartService(exe);
  Process client(Quoted(exe));
  const std::string caption = kCaptionPrefix + std::string("v2.2.1");
  HWND window = WaitForWindow(kWindowClass, caption.c_str(), client.id());
  ASSERT_NE(window, nullptr);

  DWORD exit_code = STILL_ACTIVE;
  const std::string report = RunQuiet(exe, exit_code);
  EXPECT_EQ(exit_code, 0u) << report;

  EXPECT_EQ(client.WaitExit(0), 0u);
  EXPECT_FALSE(::IsWindow(window));
  EXPECT_TRUE(ServiceGone());
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, qvr::kMachineSettingsKey));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, qvr::kSettingsKey));
  for (const char* link : kProgramGroupLinks) EXPECT_FALSE(Exists(group_ + "\\" + link)) << link;
  if (group_is_ours_) {
    EXPECT_FALSE(Exists(group_));
  }
  EXPECT_FALSE(Exists(install.File(kReadmeFile)));
  // Gone for good: neither the closed client nor the stopped service wrote it again.
  EXPECT_FALSE(Exists(install.File(kEventLogFile)));
  EXPECT_EQ(ReadAll(install.File("My notes.txt")), "mine");
  EXPECT_TRUE(ScheduledForRemoval(exe));
  EXPECT_FALSE(ScheduledForRemoval(install.path()));

  const std::vector<std::string> expected = {
      "Close the running Orvex QVR: done",
      "Remove the service OrvexQVRService: done",
      "Remove the Start-menu link Orvex QVR.lnk: done",
      "Remove the Start-menu link Readme.lnk: done",
      "Remove the Start-menu link Uninstall Orvex QVR.lnk: done",
      "Remove the add/remove-programs entry: done",
      "Remove the machine-wide settings: done",
      "Remove the user's settings: done",
      "Remove Readme.txt: done",
      "Remove Events.log: done",
      "Remove QVR20.exe: at the next restart",
      "Remove the folder " + install.path() + ": kept (not empty)",
  };
  for (const std::string& line : expected) {
    EXPECT_TRUE(Contains(report, line + "\r\n")) << "missing: " << line << "\nin:\n" << report;
  }
}

TEST_F(ClientUninstall, QuietWithNothingElseInstalledSchedulesItsFolder) {
  ScratchFolder install;
  const std::string exe = install.AddClient(ClientV221());

  DWORD exit_code = STILL_ACTIVE;
  const std::string report = RunQuiet(exe, exit_code);
  EXPECT_EQ(exit_code, 0u) << report;

  EXPECT_TRUE(ScheduledForRemoval(exe));
  EXPECT_TRUE(ScheduledForRemoval(install.path()));
  const std::vector<std::string> expected = {
      "Close the running Orvex QVR: not running",
      "Remove the service OrvexQVRService: not present",
      "Remove the add/remove-programs entry: not present",
      "Remove the Start-menu link Readme.lnk: not present",
      "Remove Readme.txt: not present",
      "Remove Events.log: not present",
      "Remove QVR20.exe: at the next restart",
      "Remove the folder " + install.path() + ": at the next restart",
  };
  for (const std::string& line : expected) {
    EXPECT_TRUE(Contains(report, line + "\r\n")) << "missing: " << line << "\nin:\n" << report;
  }
}

TEST_F(ClientUninstall, AsksFirstAndShowsWhatItDid) {
  struct Case {
    const char* label;
    int answer;
    DWORD exit_code;
    bool removes;
  };
  const Case cases[] = {
      {"No keeps everything", IDNO, 1, false},
      {"Yes removes and reports", IDYES, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchFolder install;
    const std::string exe = install.AddClient(ClientV221());
    WriteAll(install.File(kReadmeFile), "readme\r\n");
    MakeUninstallEntry(exe);

    Process uninstall(Quoted(exe) + " " + kUninstallSwitch);
    HWND question = WaitForWindow("#32770", "Orvex QVR", uninstall.id());
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(Contains(DialogText(question), "Remove Orvex QVR from this computer?\n"));
    ASSERT_NE(::GetDlgItem(question, IDYES), nullptr);
    ASSERT_NE(::GetDlgItem(question, IDNO), nullptr);
    ::PostMessageA(::GetDlgItem(question, c.answer), BM_CLICK, 0, 0);

    if (c.removes) {
      // The question closes and the report box takes its place.
      for (int i = 0; i < 200 && ::IsWindow(question); ++i) ::Sleep(50);
      HWND report = WaitForWindow("#32770", "Orvex QVR", uninstall.id());
      ASSERT_NE(report, nullptr);
      const std::string text = DialogText(report);
      EXPECT_TRUE(Contains(text, "Remove Readme.txt: done")) << text;
      EXPECT_TRUE(Contains(text, "Remove the add/remove-programs entry: done")) << text;
      ::PostMessageA(::GetDlgItem(report, IDOK), BM_CLICK, 0, 0);
    }
    EXPECT_EQ(uninstall.WaitExit(10000), c.exit_code);
    EXPECT_EQ(Exists(install.File(kReadmeFile)), !c.removes);
    EXPECT_EQ(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey), !c.removes);
    EXPECT_EQ(ScheduledForRemoval(exe), c.removes);
  }
}

}  // namespace
