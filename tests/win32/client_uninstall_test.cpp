// "QVR20.exe -uninstall": removes exactly what an install put in place and
// reports each step; asks first unless "-quiet" or "/S". The removal runs in
// a copy of the program in a temporary folder, so that the program and its
// folder are gone when the report comes; the program started waits for the
// copy and ends with its outcome.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "client/windows/private_folder.h"
#include "client/windows/secret_store.h"
#include "client_support.h"
#include "host_links.h"

#include <sddl.h>
#include <tlhelp32.h>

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

// The removals scheduled for a copy's private folder below the temporary
// folder, without the "\\??\\" prefix.
std::vector<std::string> ScheduledCopyFolders() {
  std::vector<std::string> folders;
  for (std::string entry : PendingEntries()) {
    if (entry.rfind("\\??\\", 0) == 0) entry.erase(0, 4);
    const size_t name = entry.find_last_of('\\');
    if (name != std::string::npos && entry.compare(name + 1, 14, "QVR-uninstall-") == 0) {
      folders.push_back(entry);
    }
  }
  return folders;
}

// True when every copy's folder is empty, within a few seconds: the system
// deletes the copy's file as its last handle closes, when the copy ends.
bool CopiesLeftNoFile() {
  for (int i = 0; i < 100; ++i) {
    bool empty = true;
    for (const std::string& folder : ScheduledCopyFolders()) {
      empty = empty && FileNames(folder).empty();
    }
    if (empty) return true;
    ::Sleep(50);
  }
  return false;
}

// The first process that `parent` started and that still runs.
UniqueHandle ChildOf(DWORD parent, DWORD& child_id) {
  UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  if (!Valid(snapshot) || !::Process32First(snapshot.Get(), &entry)) return UniqueHandle();
  do {
    if (entry.th32ParentProcessID == parent && entry.th32ProcessID != parent) {
      child_id = entry.th32ProcessID;
      return UniqueHandle(::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                        entry.th32ProcessID));
    }
  } while (::Process32Next(snapshot.Get(), &entry));
  return UniqueHandle();
}

// Runs `command` with a pipe as standard output and reads it until every
// program holding it has ended (the uninstaller's copy writes the report
// there after the uninstaller has gone), at most a minute.
std::string RunForOutput(const std::string& command, DWORD& exit_code) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read_raw = nullptr;
  HANDLE write_raw = nullptr;
  EXPECT_TRUE(::CreatePipe(&read_raw, &write_raw, &inherit, 0));
  UniqueHandle read(read_raw);
  UniqueHandle write(write_raw);
  ::SetHandleInformation(read.Get(), HANDLE_FLAG_INHERIT, 0);
  Process program(command, write.Get());
  write.Reset();
  std::string output;
  for (int waited = 0; waited < 60000; waited += 20) {
    DWORD available = 0;
    if (!::PeekNamedPipe(read.Get(), nullptr, 0, nullptr, &available, nullptr)) break;
    if (available == 0) {
      ::Sleep(20);
      continue;
    }
    std::string chunk(available, '\0');
    DWORD n = 0;
    if (!::ReadFile(read.Get(), chunk.data(), available, &n, nullptr)) break;
    output.append(chunk, 0, n);
  }
  exit_code = program.WaitExit(5000);
  return output;
}

// Starts `command` as a package manager does and waits for that process
// alone, then takes what its standard output holds by then: a report that
// comes later, or a removal still going on, is the caller's to find missing.
std::string RunWaitingForItAlone(const std::string& command, DWORD& exit_code) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read_raw = nullptr;
  HANDLE write_raw = nullptr;
  EXPECT_TRUE(::CreatePipe(&read_raw, &write_raw, &inherit, 1 << 16));
  UniqueHandle read(read_raw);
  UniqueHandle write(write_raw);
  ::SetHandleInformation(read.Get(), HANDLE_FLAG_INHERIT, 0);
  Process program(command, write.Get());
  write.Reset();
  // Generous: the removal waits for the client and the service to go.
  exit_code = program.WaitExit(60000);
  DWORD available = 0;
  std::string output;
  if (::PeekNamedPipe(read.Get(), nullptr, 0, nullptr, &available, nullptr) && available > 0) {
    output.assign(available, '\0');
    DWORD n = 0;
    if (!::ReadFile(read.Get(), output.data(), available, &n, nullptr)) n = 0;
    output.resize(n);
  }
  return output;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Every line of `expected` stands in the uninstall's report as a line of its own.
void ExpectReportLines(const std::string& report, const std::vector<std::string>& expected) {
  for (const std::string& line : expected) {
    EXPECT_TRUE(Contains(report, line + "\r\n")) << "missing: " << line << "\nin:\n" << report;
  }
}

// Texts of a dialog's static controls, each followed by a line break.
std::string DialogText(HWND dialog) {
  std::string text;
  HWND child = nullptr;
  while ((child = ::FindWindowExA(dialog, child, "Static", nullptr)) != nullptr) {
    // The report is longer than WindowText reads.
    std::string line(static_cast<size_t>(::GetWindowTextLengthA(child)) + 1, '\0');
    const int n = ::GetWindowTextA(child, line.data(), static_cast<int>(line.size()));
    line.resize(static_cast<size_t>(n));
    text += line + "\n";
  }
  return text;
}

// A key that nobody may change or delete any more, as a broken access list
// leaves one; the full-access handle kept from before unlocks and removes it
// again.
class LockedKey {
 public:
  LockedKey(HKEY root, const char* path) : root_(root), path_(path) {
    HKEY key = nullptr;
    if (::RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
      return;
    }
    key_.Reset(key);
    HKEY probe = nullptr;
    locked_ = SetAccess("D:P(A;OICI;KR;;;WD)") &&
              ::RegOpenKeyExA(root, path, 0, KEY_READ | KEY_WRITE, &probe) == ERROR_ACCESS_DENIED;
    if (probe) ::RegCloseKey(probe);
  }
  LockedKey(const LockedKey&) = delete;
  LockedKey& operator=(const LockedKey&) = delete;
  ~LockedKey() {
    if (key_) SetAccess("D:P(A;OICI;KA;;;WD)");
    key_.Reset();
    ::RegDeleteTreeA(root_, path_.c_str());
    const std::string vendor = path_.substr(0, path_.rfind('\\'));
    ::RegDeleteKeyA(root_, vendor.c_str());  // refused while not empty
  }
  // False when the system let the key be changed all the same.
  bool locked() const { return locked_; }

 private:
  bool SetAccess(const char* sddl) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &descriptor,
                                                                nullptr)) {
      return false;
    }
    platform::win32::UniqueLocal<PSECURITY_DESCRIPTOR> owned(descriptor);
    return ::RegSetKeySecurity(key_.Get(), DACL_SECURITY_INFORMATION, descriptor) == ERROR_SUCCESS;
  }

  HKEY root_;
  std::string path_;
  UniqueHkey key_;
  bool locked_ = false;
};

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
    // The copies' empty folders would go with the restart that the list
    // restored below no longer names them for.
    for (const std::string& folder : ScheduledCopyFolders()) ::RemoveDirectoryA(folder.c_str());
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
    // As the installer writes it.
    const std::string folder = exe.substr(0, exe.find_last_of('\\'));
    const std::string values[][2] = {
        {"UninstallString", Quoted(exe) + " " + kUninstallSwitch},
        {"QuietUninstallString", Quoted(exe) + " " + kUninstallSwitch + " /S"},
        {"InstallLocation", folder},
    };
    for (const auto& [name, text] : values) {
      ::RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
    }
    const DWORD size_kb = 1024;
    ::RegSetValueExA(key, "EstimatedSize", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&size_kb),
                     sizeof size_kb);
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

  // Runs "-uninstall -quiet" to its end and returns the report.
  static std::string RunQuiet(const std::string& exe, DWORD& exit_code) {
    return RunForOutput(Quoted(exe) + " " + kUninstallSwitch + " -quiet", exit_code);
  }

  std::string group_;
  bool group_is_ours_ = true;
  std::string pending_;
  bool had_pending_ = false;
};

// Run as the entry's QuietUninstallString runs it, too: the program started
// must not end before everything has gone.
TEST_F(ClientUninstall, QuietRemovesTheInstallationAndKeepsForeignFiles) {
  for (const char* quiet : {"-quiet", "/S"}) {
    SCOPED_TRACE(quiet);
    ScratchFolder install;
    const std::string exe = install.AddClient(ClientV221());
    WriteAll(install.File(kReadmeFile), "readme\r\n");
    WriteAll(install.File(kEventLogFile), "2020-01-01 00:00:00 started\r\n");
    WriteAll(install.File(qvr::kOldEventLogFile), "2019-12-31 00:00:00 started\r\n");
    WriteAll(install.File("My notes.txt"), "mine");
    MakeUninstallEntry(exe);
    MakeGroup();
    // The log of a window that could not write beside the program.
    char local[MAX_PATH] = {};
    ASSERT_TRUE(SUCCEEDED(::SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, local)));
    const std::string users_log_folder = std::string(local) + "\\" + qvr::kProductName;
    ::CreateDirectoryA(users_log_folder.c_str(), nullptr);
    WriteAll(users_log_folder + "\\" + kEventLogFile, "2020-01-01 00:00:00 started\r\n");
    WriteAll(users_log_folder + "\\" + qvr::kOldEventLogFile, "2019-12-31 00:00:00 started\r\n");
    // The settings, machine-wide and the user's.
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
      const char* path = root == HKEY_LOCAL_MACHINE ? qvr::kMachineSettingsKey : qvr::kSettingsKey;
      ASSERT_EQ(::RegSetKeyValueA(root, (std::string(path) + "\\Sub").c_str(), "TrayPassword",
                                  REG_SZ, "x", 2), ERROR_SUCCESS);
    }
    // The machine's password in its subkey that only the system and
    // administrators may open.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorA(
        qvr::kSecretAccessList, SDDL_REVISION_1, &descriptor, nullptr));
    platform::win32::UniqueLocal<PSECURITY_DESCRIPTOR> owned_descriptor(descriptor);
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    HKEY secret = nullptr;
    ASSERT_EQ(::RegCreateKeyExA(HKEY_LOCAL_MACHINE,
                                (std::string(qvr::kMachineSettingsKey) + "\\" + qvr::kSecretSubkey).c_str(),
                                0, nullptr, 0, KEY_SET_VALUE | WRITE_DAC, &attributes, &secret, nullptr),
              ERROR_SUCCESS);
    UniqueHkey owned_secret(secret);
    // Wine ignores the list given at creation.
    ASSERT_EQ(::RegSetKeySecurity(secret, DACL_SECURITY_INFORMATION, descriptor), ERROR_SUCCESS);
    ASSERT_EQ(::RegSetValueExA(secret, qvr::kSecretValue, 0, REG_BINARY,
                               reinterpret_cast<const BYTE*>("blob"), 4),
              ERROR_SUCCESS);
    // A further account: its subkey, and its secrets protected the same
    // way one level further down.
    ASSERT_EQ(::RegSetKeyValueA(HKEY_LOCAL_MACHINE, (std::string(qvr::kMachineSettingsKey) + "\\Work").c_str(),
                                "HostName", REG_SZ, "w.example.org", 14), ERROR_SUCCESS);
    HKEY account_secret = nullptr;
    ASSERT_EQ(::RegCreateKeyExA(secret, "Work", 0, nullptr, 0, KEY_SET_VALUE | WRITE_DAC, &attributes,
                                &account_secret, nullptr),
              ERROR_SUCCESS);
    UniqueHkey owned_account_secret(account_secret);
    ASSERT_EQ(::RegSetKeySecurity(account_secret, DACL_SECURITY_INFORMATION, descriptor), ERROR_SUCCESS);
    ASSERT_EQ(::RegSetValueExA(account_secret, qvr::kSecretValue, 0, REG_BINARY,
                               reinterpret_cast<const BYTE*>("blob"), 4),
              ERROR_SUCCESS);
    owned_account_secret.Reset();
    owned_secret.Reset();
    StartService(exe);
    Process client(Quoted(exe));
    const std::string caption = kCaptionPrefix + std::string("v2.2.1");
    HWND window = WaitForWindow(kWindowClass, caption.c_str(), client.id());
    ASSERT_NE(window, nullptr);

    DWORD exit_code = STILL_ACTIVE;
    const std::string report =
        RunWaitingForItAlone(Quoted(exe) + " " + kUninstallSwitch + " " + quiet, exit_code);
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
    EXPECT_FALSE(Exists(install.File(qvr::kOldEventLogFile)));
    EXPECT_EQ(ReadAll(install.File("My notes.txt")), "mine");
    EXPECT_FALSE(Exists(exe));
    EXPECT_FALSE(ScheduledForRemoval(exe));
    EXPECT_FALSE(ScheduledForRemoval(install.path()));
    EXPECT_TRUE(CopiesLeftNoFile());
    EXPECT_FALSE(Exists(users_log_folder));

    const std::vector<std::string> expected = {
        "Close the running Orvex QVR: done",
        "Remove the service OrvexQVRService: done",
        "Remove the Start-menu link Orvex QVR.lnk: done",
        "Remove the Start-menu link Readme.lnk: done",
        "Remove the Start-menu link Uninstall Orvex QVR.lnk: done",
        "Remove the add/remove-programs entry: done",
        "Remove the machine-wide settings: done",
        "Remove the user's settings: done",
        "Remove the user's log: done",
        "Remove the user's old log: done",
        "Remove the folder " + users_log_folder + ": done",
        "Remove Readme.txt: done",
        "Remove Events.log: done",
        "Remove Events.old.log: done",
        "Remove QVR20.exe: done",
        "Remove the folder " + install.path() + ": kept (not empty)",
    };
    ExpectReportLines(report, expected);
  }
}

// Something that stays (here the user's settings, under an access list that
// lets nobody change them) makes the program started end with 2, after the
// rest has gone.
TEST_F(ClientUninstall, QuietEndsWithTwoWhenSomethingStays) {
  for (const char* quiet : {"-quiet", "/S", "/s"}) {
    SCOPED_TRACE(quiet);
    ScratchFolder install;
    const std::string exe = install.AddClient(ClientV221());
    WriteAll(install.File(kReadmeFile), "readme\r\n");
    MakeUninstallEntry(exe);
    LockedKey settings(HKEY_CURRENT_USER, qvr::kSettingsKey);
    ASSERT_TRUE(settings.locked());

    DWORD exit_code = STILL_ACTIVE;
    const std::string report =
        RunWaitingForItAlone(Quoted(exe) + " " + kUninstallSwitch + " " + quiet, exit_code);
    EXPECT_EQ(exit_code, 2u) << report;
    EXPECT_TRUE(Contains(report, "Remove the user's settings: failed (error 5)\r\n")) << report;
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, qvr::kSettingsKey));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    EXPECT_FALSE(Exists(exe));
    EXPECT_FALSE(Exists(install.path()));
  }
}

TEST_F(ClientUninstall, QuietRemovesTheProgramAndItsFolderAtOnce) {
  ScratchFolder install;
  const std::string exe = install.AddClient(ClientV221());
  WriteAll(install.File(kEventLogFile), "2020-01-01 00:00:00 started\r\n");
  // Refused like a file in use, yet not one.
  ASSERT_TRUE(::SetFileAttributesA(install.File(kEventLogFile).c_str(), FILE_ATTRIBUTE_READONLY));

  DWORD exit_code = STILL_ACTIVE;
  const std::string report = RunQuiet(exe, exit_code);
  EXPECT_EQ(exit_code, 0u) << report;

  EXPECT_FALSE(Exists(exe));
  EXPECT_FALSE(Exists(install.path()));
  EXPECT_FALSE(ScheduledForRemoval(exe));
  EXPECT_FALSE(ScheduledForRemoval(install.path()));
  // Of the copy, at most its empty folder is left, for the next restart.
  EXPECT_FALSE(ScheduledCopyFolders().empty());
  EXPECT_TRUE(CopiesLeftNoFile());
  const std::vector<std::string> expected = {
      "Close the running Orvex QVR: not running",
      "Remove the service OrvexQVRService: not present",
      "Remove the add/remove-programs entry: not present",
      "Remove the Start-menu link Readme.lnk: not present",
      "Remove Readme.txt: not present",
      "Remove Events.log: done",
      "Remove QVR20.exe: done",
      "Remove the folder " + install.path() + ": done",
  };
  ExpectReportLines(report, expected);
}

// Where no copy can be made (here: a temporary folder that does not exist),
// the program removes the rest itself and says that it and its folder go at
// the next restart.
TEST_F(ClientUninstall, WithoutACopyTheProgramAndItsFolderGoAtTheNextRestart) {
  ScratchFolder install;
  const std::string exe = install.AddClient(ClientV221());
  WriteAll(install.File(kReadmeFile), "readme\r\n");
  char old_tmp[MAX_PATH] = {};
  const bool had_tmp = ::GetEnvironmentVariableA("TMP", old_tmp, MAX_PATH) > 0;
  ASSERT_TRUE(::SetEnvironmentVariableA("TMP", (install.path() + "\\missing").c_str()));
  DWORD exit_code = STILL_ACTIVE;
  const std::string report = RunQuiet(exe, exit_code);
  ::SetEnvironmentVariableA("TMP", had_tmp ? old_tmp : nullptr);

  EXPECT_EQ(exit_code, 0u) << report;
  EXPECT_FALSE(Exists(install.File(kReadmeFile)));
  EXPECT_TRUE(ScheduledForRemoval(exe));
  EXPECT_TRUE(ScheduledForRemoval(install.path()));
  EXPECT_TRUE(Contains(report, "Remove Readme.txt: done\r\n")) << report;
  EXPECT_TRUE(Contains(report, "Remove QVR20.exe: at the next restart\r\n")) << report;
  EXPECT_TRUE(
      Contains(report, "Remove the folder " + install.path() + ": at the next restart\r\n"))
      << report;
}

// Another program holds the readme open: it and then the folder go at the
// next restart, and the report says so.
TEST_F(ClientUninstall, AFileHeldOpenGoesAtTheNextRestartAndTheReportSaysSo) {
  ScratchFolder install;
  const std::string exe = install.AddClient(ClientV221());
  WriteAll(install.File(kReadmeFile), "readme\r\n");
  {
    UniqueHandle held(::CreateFileA(install.File(kReadmeFile).c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(Valid(held));

    DWORD exit_code = STILL_ACTIVE;
    const std::string report = RunQuiet(exe, exit_code);
    EXPECT_EQ(exit_code, 0u) << report;
    EXPECT_TRUE(Contains(report, "Remove Readme.txt: at the next restart (in use)\r\n")) << report;
    EXPECT_TRUE(Contains(report, "Remove QVR20.exe: done\r\n")) << report;
    EXPECT_TRUE(Contains(report,
                         "Remove the folder " + install.path() + ": at the next restart\r\n"))
        << report;
    EXPECT_FALSE(Exists(exe));
    EXPECT_TRUE(Exists(install.File(kReadmeFile)));
    EXPECT_TRUE(ScheduledForRemoval(install.File(kReadmeFile)));
    // After the file, so that the folder is empty when its turn comes.
    const std::vector<std::string> pending = PendingEntries();
    const auto readme = std::find_if(pending.begin(), pending.end(), [&](const std::string& e) {
      return EndsWithNoCase(e, install.File(kReadmeFile));
    });
    const auto folder = std::find_if(pending.begin(), pending.end(), [&](const std::string& e) {
      return EndsWithNoCase(e, install.path());
    });
    EXPECT_LT(readme, folder);
    EXPECT_NE(folder, pending.end());
  }
}

// The copy's part started by anything but the uninstaller that made it
// removes nothing: the folder it is given must be that uninstaller's.
TEST_F(ClientUninstall, TheCopyRemovesNothingForAnythingButItsUninstaller) {
  HANDLE self_raw = nullptr;
  ASSERT_TRUE(::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentProcess(),
                                ::GetCurrentProcess(), &self_raw,
                                SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, TRUE, 0));
  UniqueHandle self(self_raw);
  const std::string parent = std::to_string(reinterpret_cast<std::uintptr_t>(self.Get()));
  struct Case {
    const char* label;
    std::string arguments;  // followed by the install folder, quoted
    const char* why;
  };
  const Case cases[] = {
      {"no parent", "-folder", "not started by the uninstaller"},
      {"a parent elsewhere", "-parent " + parent + " -folder",
       "the folder is not the uninstaller's"},
      {"a handle that is no process", "-parent 12345 -folder", "not started by the uninstaller"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchFolder install;
    const std::string exe = install.AddClient(ClientV221());
    WriteAll(install.File(kReadmeFile), "readme\r\n");
    MakeUninstallEntry(exe);
    ScratchFolder copy_folder;
    const std::string copy = copy_folder.AddClient(ClientV221());

    DWORD exit_code = STILL_ACTIVE;
    const std::string report =
        RunForOutput(Quoted(copy) + " -uninstall-copy " + c.arguments + " " +
                         Quoted(install.path()) + " -quiet",
                     exit_code);
    EXPECT_EQ(exit_code, 2u) << report;
    EXPECT_EQ(report, std::string("Confirm the install folder: failed (") + c.why + ")\r\n");
    EXPECT_TRUE(Exists(exe));
    EXPECT_TRUE(Exists(install.File(kReadmeFile)));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    EXPECT_FALSE(ScheduledForRemoval(install.path()));
    EXPECT_FALSE(ScheduledForRemoval(copy_folder.path()));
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
      // The question closes and the copy the uninstaller started shows
      // the report once everything has gone.
      for (int i = 0; i < 200 && ::IsWindow(question); ++i) ::Sleep(50);
      DWORD copy_id = 0;
      UniqueHandle copy;
      for (int i = 0; i < 600 && !Valid(copy); ++i) {
        copy = ChildOf(uninstall.id(), copy_id);
        if (!Valid(copy)) ::Sleep(50);
      }
      ASSERT_TRUE(Valid(copy)) << "no copy started";
      // The copy first waits for the uninstaller to end and then removes
      // everything: generous under a loaded machine or the x86 emulator.
      HWND report = WaitForWindow("#32770", "Orvex QVR", copy_id, 60000);
      ASSERT_NE(report, nullptr);
      // While it runs, nobody can change its file or swap its folder (a
      // process of the same user may rename what is in the temporary
      // folder): both are held from their making.
      wchar_t image[MAX_PATH] = {};
      DWORD length = MAX_PATH;
      ASSERT_TRUE(::QueryFullProcessImageNameW(copy.Get(), 0, image, &length));
      const std::wstring copy_exe(image, length);
      const std::wstring copy_folder = copy_exe.substr(0, copy_exe.rfind(L'\\'));
      UniqueHandle writer(::CreateFileW(copy_exe.c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, 0, nullptr));
      EXPECT_FALSE(Valid(writer));
      EXPECT_FALSE(::MoveFileW(copy_folder.c_str(), (copy_folder + L"-swapped").c_str()));
      const std::string text = DialogText(report);
      EXPECT_TRUE(Contains(text, "Remove Readme.txt: done")) << text;
      EXPECT_TRUE(Contains(text, "Remove QVR20.exe: done")) << text;
      EXPECT_TRUE(Contains(text, "Remove the add/remove-programs entry: done")) << text;
      EXPECT_FALSE(Exists(install.path())) << "the report came before the folder went";
      ::PostMessageA(::GetDlgItem(report, IDOK), BM_CLICK, 0, 0);
      EXPECT_EQ(::WaitForSingleObject(copy.Get(), 10000), WAIT_OBJECT_0);
      DWORD copy_exit = STILL_ACTIVE;
      ::GetExitCodeProcess(copy.Get(), &copy_exit);
      EXPECT_EQ(copy_exit, 0u);
    }
    EXPECT_EQ(uninstall.WaitExit(10000), c.exit_code);
    EXPECT_EQ(Exists(install.File(kReadmeFile)), !c.removes);
    EXPECT_EQ(Exists(exe), !c.removes);
    EXPECT_EQ(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey), !c.removes);
    EXPECT_FALSE(ScheduledForRemoval(exe));
  }
}

}  // namespace

namespace {

// The copy's folder below the temporary folder, which any process of the
// same user may rename: held from its making, it cannot be swapped.
TEST(UninstallCopyFolder, IsMadeNewAndHeldSoThatNobodyCanSwapIt) {
  wchar_t temp[MAX_PATH] = {};
  ASSERT_GT(::GetTempPathW(MAX_PATH, temp), 0u);
  qvr::HeldFolder first;
  qvr::HeldFolder second;
  ASSERT_TRUE(qvr::MakeHeldFolder(temp, L"QVR-test-", false, first));
  ASSERT_TRUE(qvr::MakeHeldFolder(temp, L"QVR-test-", false, second));
  EXPECT_NE(first.path, second.path);
  EXPECT_EQ(first.path.rfind(std::wstring(temp) + L"QVR-test-", 0), 0u);
  const std::wstring moved = first.path + L"-moved";
  EXPECT_FALSE(::MoveFileW(first.path.c_str(), moved.c_str()));
  EXPECT_FALSE(::RemoveDirectoryW(first.path.c_str()));
  // Its maker writes into it as before.
  const std::wstring file = first.path + L"\\file.txt";
  UniqueHandle written(
      ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
  EXPECT_TRUE(Valid(written));
  written.Reset();
  ::DeleteFileW(file.c_str());

  first.handle.Reset();
  EXPECT_TRUE(::MoveFileW(first.path.c_str(), moved.c_str()));  // what the hold prevented
  EXPECT_TRUE(::RemoveDirectoryW(moved.c_str()));
  second.handle.Reset();
  EXPECT_TRUE(::RemoveDirectoryW(second.path.c_str()));
}

}  // namespace

// The user's own log folder is the user's to change while the uninstall
// runs with administrator rights: a link there is never followed, and what
// it points to stays. Wine plants links only from the host side and opens
// such a link as what it points to, so these links are kept; Windows' own
// link in the folder's place goes as a link (tests/unit/path_links_test.cpp).
TEST_F(ClientUninstall, TheUsersLogIsRemovedWithoutFollowingALink) {
  wchar_t local[MAX_PATH] = {};
  ASSERT_TRUE(SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, local)));
  const std::wstring users_folder = std::wstring(local) + L"\\Orvex QVR";
  const std::wstring users_log = users_folder + L"\\Events.log";
  const std::string users_folder_text(users_folder.begin(), users_folder.end());
  ScratchFolder elsewhere;
  const std::string precious = elsewhere.File(kEventLogFile);
  const std::wstring precious_wide(precious.begin(), precious.end());
  const std::wstring elsewhere_wide(elsewhere.path().begin(), elsewhere.path().end());
  // Host links go on the host side: Wine would delete what they point to.
  std::wstring planted;
  const auto plant_link = [&planted](const std::wstring& target, const std::wstring& link) {
    planted = link;
    return host_links::PlantLink(target, link);
  };
  struct Row {
    const char* what;
    std::function<bool()> plant;
    std::vector<std::string> lines;
    bool folder_gone;
  };
  const Row rows[] = {
      {"the folder is a link to another", [&] { return plant_link(elsewhere_wide, users_folder); },
       {"Remove the user's log: kept (reached through a link)"}, false},
      {"its log is a link to another file",
       [&] {
         return ::CreateDirectoryW(users_folder.c_str(), nullptr) &&
                plant_link(precious_wide, users_log);
       },
       {"Remove the user's log: kept (a link)",
        "Remove the folder " + users_folder_text + ": kept (not empty)"},
       false},
      {"its log is another file's second name",
       [&] {
         return ::CreateDirectoryW(users_folder.c_str(), nullptr) &&
                ::CreateHardLinkW(users_log.c_str(), precious_wide.c_str(), nullptr);
       },
       {"Remove the user's log: done", "Remove the folder " + users_folder_text + ": done"}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    WriteAll(precious, "precious");
    ScratchFolder install;
    const std::string exe = install.AddClient(ClientV221());
    ASSERT_TRUE(row.plant());

    DWORD exit_code = STILL_ACTIVE;
    const std::string report = RunQuiet(exe, exit_code);
    EXPECT_EQ(exit_code, 0u) << report;
    ExpectReportLines(report, row.lines);
    EXPECT_EQ(ReadAll(precious), "precious");
    EXPECT_EQ(!Exists(users_folder_text), row.folder_gone);

    if (!planted.empty()) {
      EXPECT_TRUE(host_links::RemoveLink(planted));
    }
    planted.clear();
    ::DeleteFileW(users_log.c_str());
    ::RemoveDirectoryW(users_folder.c_str());
    EXPECT_FALSE(Exists(users_folder_text));
  }
}
