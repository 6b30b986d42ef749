// The whole life of an installation on the real system under Wine, driven
// like a person would: a fresh install, an upgrade over a running v2.1.6
// (its window and its service), an old client that has hung, values of the
// wrong type it meets in the registry, and the uninstall through the entry
// the install left.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "client/contract.h"
#include "tests/e2e/automation.h"
#include "tests/support/text_width.h"

namespace {

const std::string kCaption = "Installing Orvex QVR v2.2.1";
const std::string kOldCaption = std::string(qvr::kCaptionPrefix) + "v2.1.6";
constexpr char kInstallerCaption[] = "Orvex QVR Installer";

std::string Folder() { return e2e::DefaultInstallFolder(); }
std::string ClientPath() { return Folder() + "\\" + qvr::kClientExe; }
std::string FromBin(const std::string& relative) { return e2e::ProgramFolder() + "\\" + relative; }

std::string ShotPath(const std::string& name) {
  const std::string dir = FromBin("..\\e2e-shots");
  CreateDirectoryA(dir.c_str(), nullptr);
  return dir + "\\" + name + ".bmp";
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::optional<std::string> ReadString(const char* key, const char* name) {
  char data[1024] = {};
  DWORD size = sizeof data - 1;
  if (RegGetValueA(HKEY_LOCAL_MACHINE, key, name, RRF_RT_REG_SZ, nullptr, data, &size) !=
      ERROR_SUCCESS)
    return std::nullopt;
  return std::string(data);
}

void WriteString(const char* key, const char* name, const std::string& value) {
  RegSetKeyValueA(HKEY_LOCAL_MACHINE, key, name, REG_SZ, value.c_str(),
                  static_cast<DWORD>(value.size() + 1));
}

bool KeyExists(const char* key) {
  HKEY h = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

// The client's service as the service manager reports it.
struct ServiceState {
  bool exists = false;
  std::string command;
  DWORD state = 0;
  DWORD process_id = 0;
};

ServiceState QueryClientService() {
  ServiceState s;
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (!manager) return s;
  if (SC_HANDLE service = OpenServiceA(manager, qvr::kServiceName, SERVICE_QUERY_CONFIG |
                                                                      SERVICE_QUERY_STATUS)) {
    s.exists = true;
    DWORD needed = 0;
    QueryServiceConfigA(service, nullptr, 0, &needed);
    std::string buffer(needed, '\0');
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data());
    if (needed && QueryServiceConfigA(service, config, needed, &needed))
      s.command = config->lpBinaryPathName;
    SERVICE_STATUS_PROCESS status{};
    if (QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status),
                             sizeof status, &needed)) {
      s.state = status.dwCurrentState;
      s.process_id = status.dwProcessId;
    }
    CloseServiceHandle(service);
  }
  CloseServiceHandle(manager);
  return s;
}

// Registers the client's service with `command` and starts it, as v2.1.6's
// installer left it; waits until it runs.
bool StartClientService(const std::string& command) {
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (!manager) return false;
  SC_HANDLE service = CreateServiceA(manager, qvr::kServiceName, qvr::kServiceName,
                                     SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                     SERVICE_AUTO_START, SERVICE_ERROR_IGNORE, command.c_str(),
                                     nullptr, nullptr, nullptr, nullptr, nullptr);
  bool running = false;
  if (service && StartServiceA(service, 0, nullptr)) {
    for (int i = 0; i < 100 && !running; ++i) {
      SERVICE_STATUS status{};
      running = QueryServiceStatus(service, &status) && status.dwCurrentState == SERVICE_RUNNING;
      if (!running) Sleep(100);
    }
  }
  if (service) CloseServiceHandle(service);
  CloseServiceHandle(manager);
  return running;
}

HWND WaitForWindow(const char* cls, const char* caption, DWORD timeout_ms) {
  for (DWORD waited = 0; waited < timeout_ms; waited += 100) {
    if (HWND h = FindWindowA(cls, caption)) return h;
    Sleep(100);
  }
  return nullptr;
}

// The paths of the keys below `root`\`path`, all the way down.
void CollectKeys(HKEY root, const std::string& path, std::set<std::string>& keys) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  char name[256];
  for (DWORD i = 0;; ++i) {
    DWORD size = sizeof name;
    if (RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    const std::string child = path + "\\" + name;
    keys.insert((root == HKEY_LOCAL_MACHINE ? "HKLM\\" : "HKCU\\") + child);
    CollectKeys(root, child, keys);
  }
  RegCloseKey(key);
}

// Files in a folder (not below it).
int CountFiles(const std::string& dir) {
  WIN32_FIND_DATAA entry;
  HANDLE found = FindFirstFileA((dir + "\\*").c_str(), &entry);
  if (found == INVALID_HANDLE_VALUE) return 0;
  int count = 0;
  do {
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++count;
  } while (FindNextFileA(found, &entry));
  FindClose(found);
  return count;
}

std::string TempFolder() {
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  return temp;
}

// What the machine holds that an install could leave behind.
struct Traces {
  std::set<std::string> keys;  // below HKLM\SOFTWARE and HKCU\Software
};

Traces TakeTraces() {
  Traces t;
  CollectKeys(HKEY_LOCAL_MACHINE, "SOFTWARE", t.keys);
  CollectKeys(HKEY_CURRENT_USER, "Software", t.keys);
  // Wine's user32 keeps its session's system parameters in volatile keys
  // that come and go with Wine's own server, whoever runs; not ours.
  const std::string wine_volatile = "HKCU\\Software\\Wine\\Temporary System Parameters";
  std::erase_if(t.keys, [&](const std::string& k) { return k.rfind(wine_volatile, 0) == 0; });
  return t;
}

// Keys in one set and not in the other, for the message.
std::string KeyDifference(const std::set<std::string>& before, const std::set<std::string>& after) {
  std::string text;
  for (const auto& k : after)
    if (!before.count(k)) text += "\n    new: " + k;
  for (const auto& k : before)
    if (!after.count(k)) text += "\n    gone: " + k;
  return text;
}

int CyclesWanted() {
  // A few in the ordinary test run; the printed run asks for more.
  const char* wanted = std::getenv("QVR_CYCLES");
  const int n = wanted ? std::atoi(wanted) : 0;
  return n > 0 ? n : 2;
}

// A program started and left running; ended when the owner goes.
class Started {
 public:
  explicit Started(const std::string& command) {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    std::string line = command;
    PROCESS_INFORMATION pi{};
    if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                       &pi)) {
      process_.Reset(pi.hProcess);
      platform::win32::UniqueHandle thread(pi.hThread);
      process_id_ = pi.dwProcessId;
    }
  }
  ~Started() {
    if (process_ && WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT) {
      TerminateProcess(process_.Get(), 99);
      WaitForSingleObject(process_.Get(), 5000);
    }
  }
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;
  bool started() const { return static_cast<bool>(process_); }
  DWORD process_id() const { return process_id_; }
  std::optional<DWORD> WaitExit(DWORD timeout_ms) const {
    if (!process_ || WaitForSingleObject(process_.Get(), timeout_ms) != WAIT_OBJECT_0)
      return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(process_.Get(), &code);
    return code;
  }

 private:
  platform::win32::UniqueHandle process_;
  DWORD process_id_ = 0;
};

// Runs `command` with a pipe as standard output and reads it until every
// program holding it has ended: the uninstaller hands the removal to a copy
// of itself, which reports there when it has finished. Nothing when the
// program did not start or the output did not end within a minute.
std::optional<std::string> RunToTheEnd(const std::string& command) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read_raw = nullptr;
  HANDLE write_raw = nullptr;
  if (!CreatePipe(&read_raw, &write_raw, &inherit, 0)) return std::nullopt;
  platform::win32::UniqueHandle read(read_raw);
  platform::win32::UniqueHandle write(write_raw);
  SetHandleInformation(read.Get(), HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = si.hStdError = write.Get();
  std::string line = command;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
    return std::nullopt;
  platform::win32::UniqueHandle process(pi.hProcess);
  platform::win32::UniqueHandle thread(pi.hThread);
  write.Reset();
  std::string output;
  for (int waited = 0; waited < 60000; waited += 20) {
    DWORD available = 0;
    if (!PeekNamedPipe(read.Get(), nullptr, 0, nullptr, &available, nullptr)) {
      if (GetLastError() == ERROR_BROKEN_PIPE) return output;
      return std::nullopt;
    }
    if (available == 0) {
      Sleep(20);
      continue;
    }
    std::string chunk(available, '\0');
    DWORD n = 0;
    if (!ReadFile(read.Get(), chunk.data(), available, &n, nullptr)) return std::nullopt;
    output.append(chunk, 0, n);
  }
  return std::nullopt;
}

// Files left in the private folders of the uninstaller's copies (the
// folders themselves, empty, go at the next restart), after the few
// moments the system takes to delete the file of a copy that has ended.
int FilesOfUninstallCopies() {
  int files = 0;
  for (int i = 0; i < 50; ++i) {
    files = 0;
    WIN32_FIND_DATAA entry;
    HANDLE found = FindFirstFileA((TempFolder() + "QVR-uninstall-*").c_str(), &entry);
    if (found != INVALID_HANDLE_VALUE) {
      do {
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
          files += CountFiles(TempFolder() + entry.cFileName);
      } while (FindNextFileA(found, &entry));
      FindClose(found);
    }
    if (files == 0) break;
    Sleep(100);
  }
  return files;
}

// A run of the installer with switches, waited for as a package manager
// waits: its exit code, and the class of every top-level window its process
// ever had while it ran (there must be none).
struct UnattendedRun {
  std::optional<DWORD> exit_code;
  std::set<std::string> windows;
};

struct WindowsOf {
  DWORD process_id;
  std::set<std::string>* classes;
};

BOOL CALLBACK NoteWindowOf(HWND window, LPARAM context) {
  auto* of = reinterpret_cast<WindowsOf*>(context);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == of->process_id) {
    char name[256] = {};
    GetClassNameA(window, name, sizeof name);
    of->classes->insert(name);
  }
  return TRUE;
}

UnattendedRun RunInstaller(const std::string& arguments) {
  UnattendedRun run;
  const std::string exe = FromBin("OrvexSetup.exe");
  std::string line = "\"" + exe + "\" " + arguments;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi))
    return run;
  platform::win32::UniqueHandle process(pi.hProcess);
  platform::win32::UniqueHandle thread(pi.hThread);
  WindowsOf of{pi.dwProcessId, &run.windows};
  // The old client's bounds are 30 s in all; a little more for Wine.
  for (int waited = 0; waited < 90000; waited += 10) {
    EnumWindows(NoteWindowOf, reinterpret_cast<LPARAM>(&of));
    if (WaitForSingleObject(process.Get(), 10) == WAIT_OBJECT_0) {
      DWORD code = 0;
      GetExitCodeProcess(process.Get(), &code);
      run.exit_code = code;
      return run;
    }
  }
  TerminateProcess(process.Get(), 99);
  WaitForSingleObject(process.Get(), 5000);
  return run;
}

std::string Joined(const std::set<std::string>& names) {
  std::string text;
  for (const auto& n : names) text += n + " ";
  return text;
}

class LifeCycleE2e : public ::testing::Test {
 protected:
  void SetUp() override { e2e::RemoveInstallation(); }
  void TearDown() override {
    installer_.reset();
    e2e::RemoveInstallation();
  }

  // v2.1.6 as its installer left it: its client in the folder, its entry
  // and the user's settings.
  void InstallOldVersion() {
    ASSERT_TRUE(CreateDirectoryA(Folder().c_str(), nullptr));
    ASSERT_TRUE(CopyFileA(FromBin("..\\client-v2.1.6\\QVR20.exe").c_str(), ClientPath().c_str(),
                          FALSE));
    std::ofstream(Folder() + "\\" + qvr::kReadmeFile) << "the old readme\r\n";
    WriteString(qvr::kUninstallKey, "DisplayVersion", "v2.1.6");
    WriteString(qvr::kUninstallKey, "DisplayIcon", ClientPath());
    WriteString(qvr::kUninstallKey, "UninstallString", "\"" + ClientPath() + "\" -uninstall");
    WriteString(qvr::kMachineSettingsKey, "TrayPassword", "the user's own");
    WriteString(qvr::kMachineSettingsKey, "DisplaySplash", "1");
  }

  // Walks to the Copy Files page with nothing to start at the end; `existing`
  // answers the question about the existing folder.
  void WalkToCopyFiles(bool existing, const std::string& arguments = "") {
    installer_ = std::make_unique<e2e::Installer>(FromBin("OrvexSetup.exe"), kCaption, arguments);
    ASSERT_TRUE(installer_->started());
    auto& w = *installer_;
    w.Click("Button1");
    w.Click("CheckBox2");
    w.Click("CheckBox3");
    w.Click("Button1");
    if (existing) {
      HWND question = w.WaitDialog(kInstallerCaption);
      ASSERT_NE(question, nullptr) << "no question about the existing folder";
      e2e::Installer::Press(question, IDYES);
      ASSERT_TRUE(w.WaitVisible("TabSheet4", true));
    }
    w.Click("Button1");  // from the Changes page: Copy Files runs
  }

  // Finish, and the installer ends.
  void Finish() {
    installer_->Click("Button1");
    EXPECT_EQ(installer_->WaitExit(), std::optional<DWORD>(0));
  }

  // The uninstall as the system's Add/Remove list runs it, without
  // questions; nothing of the client is left afterwards.
  void UninstallThroughTheEntry() {
    const std::optional<std::string> uninstall = ReadString(qvr::kUninstallKey, "UninstallString");
    ASSERT_EQ(uninstall, std::optional<std::string>("\"" + ClientPath() + "\" -uninstall"));
    const std::optional<std::string> report = RunToTheEnd(*uninstall + " -quiet");
    ASSERT_TRUE(report.has_value()) << "the uninstall did not end";
    EXPECT_NE(report->find("Remove the folder " + Folder() + ": done\r\n"), std::string::npos)
        << *report;
    EXPECT_EQ(report->find("failed"), std::string::npos) << *report;
    ExpectNothingLeft(Folder());
  }

  // Nothing of the client is left, without a restart.
  static void ExpectNothingLeft(const std::string& folder) {
    const std::string group = e2e::ProgramGroupFolder();
    EXPECT_FALSE(KeyExists(qvr::kUninstallKey));
    EXPECT_FALSE(QueryClientService().exists);
    EXPECT_EQ(FindWindowA(qvr::kWindowClass, nullptr), nullptr);
    for (const char* link : qvr::kProgramGroupLinks)
      EXPECT_FALSE(Exists(group + "\\" + link)) << link;
    EXPECT_FALSE(Exists(group));
    EXPECT_FALSE(Exists(folder + "\\" + qvr::kReadmeFile));
    EXPECT_FALSE(Exists(folder + "\\" + qvr::kEventLogFile));
    EXPECT_FALSE(Exists(folder + "\\" + qvr::kClientExe));
    EXPECT_FALSE(Exists(folder));
  }

  std::unique_ptr<e2e::Installer> installer_;
};

TEST_F(LifeCycleE2e, FreshInstallThenUninstallThroughTheEntry) {
  // Arguments that are none of the installer's switches change nothing: the
  // wizard as always. A log is kept of a wizard run too.
  const std::string log_path = TempFolder() + "qvr wizard.log";
  WalkToCopyFiles(/*existing=*/false, "/verysilent -x \"some thing\" /DIR=C:\\Elsewhere \"/LOG=" +
                                          log_path + "\"");
  ASSERT_TRUE(installer_->WaitInstallEnded());
  EXPECT_FALSE(installer_->Visible("Label9"));
  EXPECT_TRUE(installer_->Screenshot(ShotPath("5-fresh-install-finished")));
  Finish();

  EXPECT_EQ(ReadAll(ClientPath()), ReadAll(FromBin("..\\client\\QVR20.exe")));
  EXPECT_TRUE(Exists(Folder() + "\\" + qvr::kReadmeFile));
  const std::string group = e2e::ProgramGroupFolder();
  for (const char* link : qvr::kProgramGroupLinks)
    EXPECT_TRUE(Exists(group + "\\" + link)) << link;
  EXPECT_EQ(ReadString(qvr::kUninstallKey, "DisplayVersion"), std::optional<std::string>("v2.2.1"));
  EXPECT_EQ(ReadString(qvr::kUninstallKey, "DisplayIcon"),
            std::optional<std::string>(ClientPath()));
  EXPECT_TRUE(ReadString(qvr::kMachineSettingsKey, "TrayPassword").has_value());
  EXPECT_FALSE(QueryClientService().exists) << "a fresh install registers no service";
  const std::string log = ReadAll(log_path);
  EXPECT_NE(log.find("Install folder proposed: \"" + Folder() + "\""), std::string::npos) << log;
  EXPECT_NE(log.find("Written: " + ClientPath()), std::string::npos) << log;
  EXPECT_NE(log.find("Installation complete"), std::string::npos) << log;
  EXPECT_EQ(log.find("unattended"), std::string::npos) << log;
  DeleteFileA(log_path.c_str());

  UninstallThroughTheEntry();
}

TEST_F(LifeCycleE2e, UpgradeOverARunningWindowAndServiceOfV216ThenUninstall) {
  InstallOldVersion();
  const std::string service_command = "\"" + ClientPath() + "\" -service";
  ASSERT_TRUE(StartClientService(service_command));
  const DWORD old_service_process = QueryClientService().process_id;
  Started old_window("\"" + ClientPath() + "\"");
  ASSERT_NE(WaitForWindow(qvr::kWindowClass, kOldCaption.c_str(), 15000), nullptr)
      << "the v2.1.6 window did not show";

  WalkToCopyFiles(/*existing=*/true);
  auto& w = *installer_;
  // While the old client is being shut down: Next is disabled, Cancel gone.
  for (int i = 0; i < 50 && w.Enabled("Button1"); ++i) Sleep(100);
  EXPECT_FALSE(w.Enabled("Button1"));
  // "Shutting down old version..." is bold until its check mark shows; all
  // the while it is as wide as its bold text. Read without a message to the
  // installer, which sleeps through most of that time.
  const int bold_width = test_support::TextWidth("Shutting down old version...", "MS Sans Serif", 11, true);
  ASSERT_GT(bold_width, 0);
  int shown_width = 0;
  for (int i = 0; i < 400 && !w.Visible("Label10"); ++i) {
    RECT r{};
    if (w.Visible("Label9") && GetWindowRect(w.Control("Label9"), &r) && !w.Visible("Label10"))
      shown_width = r.right - r.left;
    if (shown_width >= bold_width) break;
    Sleep(25);
  }
  EXPECT_GE(shown_width, bold_width) << "the bold status text is cut";
  EXPECT_TRUE(w.Screenshot(ShotPath("5-upgrade-during")));
  ASSERT_TRUE(w.WaitInstallEnded());
  EXPECT_TRUE(w.Screenshot(ShotPath("5-upgrade-finished")));

  EXPECT_EQ(old_window.WaitExit(5000), std::optional<DWORD>(0)) << "the v2.1.6 window did not go";
  EXPECT_EQ(FindWindowA(qvr::kWindowClass, kOldCaption.c_str()), nullptr);
  const ServiceState service = QueryClientService();
  ASSERT_TRUE(service.exists);
  EXPECT_EQ(service.command, service_command);
  EXPECT_EQ(service.state, static_cast<DWORD>(SERVICE_RUNNING));
  EXPECT_NE(service.process_id, old_service_process) << "the old service process still runs";
  EXPECT_EQ(ReadAll(ClientPath()), ReadAll(FromBin("..\\client\\QVR20.exe")))
      << "the service does not run the new client";
  EXPECT_EQ(ReadString(qvr::kMachineSettingsKey, "TrayPassword"),
            std::optional<std::string>("the user's own"));
  EXPECT_FALSE(ReadString(qvr::kMachineSettingsKey, "DisplaySplash").has_value());
  EXPECT_EQ(ReadString(qvr::kUninstallKey, "DisplayVersion"), std::optional<std::string>("v2.2.1"));
  Finish();

  UninstallThroughTheEntry();  // the service as well
}

// Unattended, as administrators' scripts and package managers run it: a hung
// old client ends the run with 2 and changes nothing; an upgrade over a
// running v2.1.6 window and service, and a fresh install into a folder with
// blanks given last on the line, end with 0; no run ever makes a window; the
// log tells each step; the entry's quiet uninstall, waited for on the
// process it starts, ends with 0 and leaves nothing.
TEST_F(LifeCycleE2e, UnattendedRunsEndWithTheirCodesAndTheQuietUninstallLeavesNothing) {
  const std::string log_path = TempFolder() + "qvr setup.log";
  const std::string log_switch = "\"/LOG=" + log_path + "\"";
  InstallOldVersion();
  {
    Started hung(FromBin("hung_client.exe"));
    ASSERT_NE(WaitForWindow(qvr::kWindowClass, kOldCaption.c_str(), 15000), nullptr);
    // The window count below means something: it finds the hung client's.
    std::set<std::string> hung_windows;
    WindowsOf of_hung{hung.process_id(), &hung_windows};
    EnumWindows(NoteWindowOf, reinterpret_cast<LPARAM>(&of_hung));
    ASSERT_EQ(hung_windows.count(qvr::kWindowClass), 1u) << Joined(hung_windows);
    const std::string old_client = ReadAll(ClientPath());
    const UnattendedRun run = RunInstaller("/S " + log_switch);
    EXPECT_EQ(run.exit_code, std::optional<DWORD>(2));
    EXPECT_TRUE(run.windows.empty()) << Joined(run.windows);
    EXPECT_EQ(ReadAll(ClientPath()), old_client);
    EXPECT_EQ(ReadString(qvr::kUninstallKey, "DisplayVersion"), std::optional<std::string>("v2.1.6"));
    EXPECT_EQ(ReadString(qvr::kMachineSettingsKey, "DisplaySplash"), std::optional<std::string>("1"));
    EXPECT_FALSE(Exists(e2e::ProgramGroupFolder()));
    const std::string log = ReadAll(log_path);
    EXPECT_NE(log.find("is open: asking it to close"), std::string::npos) << log;
    EXPECT_NE(log.find("did not close when asked to."), std::string::npos) << log;
    EXPECT_NE(log.find("Exit code 2: "), std::string::npos) << log;
  }

  const std::string service_command = "\"" + ClientPath() + "\" -service";
  ASSERT_TRUE(StartClientService(service_command));
  Started old_window("\"" + ClientPath() + "\"");
  ASSERT_NE(WaitForWindow(qvr::kWindowClass, kOldCaption.c_str(), 15000), nullptr);
  {
    const UnattendedRun run = RunInstaller(log_switch + " /S");
    EXPECT_EQ(run.exit_code, std::optional<DWORD>(0));
    EXPECT_TRUE(run.windows.empty()) << Joined(run.windows);
    EXPECT_EQ(old_window.WaitExit(5000), std::optional<DWORD>(0));
    const ServiceState service = QueryClientService();
    EXPECT_EQ(service.command, service_command);
    EXPECT_EQ(service.state, static_cast<DWORD>(SERVICE_RUNNING));
    EXPECT_EQ(ReadAll(ClientPath()), ReadAll(FromBin("..\\client\\QVR20.exe")));
    EXPECT_EQ(ReadString(qvr::kMachineSettingsKey, "TrayPassword"),
              std::optional<std::string>("the user's own"));
    EXPECT_FALSE(ReadString(qvr::kMachineSettingsKey, "DisplaySplash").has_value());
    // Silent installers start nothing at the end.
    Sleep(1000);
    EXPECT_EQ(FindWindowA(qvr::kWindowClass, nullptr), nullptr);
    const std::string log = ReadAll(log_path);
    std::size_t at = 0;
    for (const char* step : {"unattended", "exists", "The target directory already exists",
                             "Earlier version recorded: v2.1.6", "asking it to close",
                             "window has closed", "Stopping the service",
                             "stopped and was deleted", "Written: ", "Shortcut written: ",
                             "Uninstall entry written", "Service registered: ",
                             "Service started", "Exit code 0: installed"}) {
      const std::size_t found = log.find(step, at);
      EXPECT_NE(found, std::string::npos) << "missing or out of order: " << step << "\n" << log;
      if (found != std::string::npos) at = found;
    }
    EXPECT_EQ(log.find("the user's own"), std::string::npos) << "a password in the log";
  }
  const auto quiet_uninstall = [](const std::string& folder) {
    const std::optional<std::string> quiet = ReadString(qvr::kUninstallKey, "QuietUninstallString");
    ASSERT_EQ(quiet, std::optional<std::string>("\"" + folder + "\\QVR20.exe\" -uninstall /S"));
    Started uninstall(*quiet);
    ASSERT_TRUE(uninstall.started());
    EXPECT_EQ(uninstall.WaitExit(60000), std::optional<DWORD>(0));
    ExpectNothingLeft(folder);
  };
  quiet_uninstall(Folder());

  // Two levels new: the install makes both.
  const std::string parent = "C:\\Some Folder";
  const std::string blanks = parent + "\\With Blanks";
  ASSERT_FALSE(Exists(parent));
  {
    const UnattendedRun run = RunInstaller("/S /D=" + blanks);
    EXPECT_EQ(run.exit_code, std::optional<DWORD>(0));
    EXPECT_TRUE(run.windows.empty()) << Joined(run.windows);
    EXPECT_TRUE(Exists(blanks + "\\" + qvr::kClientExe));
    EXPECT_EQ(ReadString(qvr::kUninstallKey, "InstallLocation"), std::optional<std::string>(blanks));
    quiet_uninstall(blanks);
  }
  RemoveDirectoryA(parent.c_str());
  DeleteFileA(log_path.c_str());
}

TEST_F(LifeCycleE2e, AHungOldClientIsReportedAndNothingChanges) {
  InstallOldVersion();
  Started hung(FromBin("hung_client.exe"));
  ASSERT_NE(WaitForWindow(qvr::kWindowClass, kOldCaption.c_str(), 15000), nullptr);
  const std::string old_client = ReadAll(ClientPath());

  WalkToCopyFiles(/*existing=*/true);
  // The waits give up after 30 seconds in all; a little more for Wine.
  HWND warning = installer_->WaitDialog(kInstallerCaption, 45000);
  ASSERT_NE(warning, nullptr) << "no warning within the bound";
  EXPECT_EQ(e2e::Installer::DialogText(warning),
            "The Orvex QVR that is running did not close when asked to.\r\nNothing has been "
            "changed.  Please close the Orvex QVR (or end it in the Task Manager) and run the "
            "installer again.");
  EXPECT_TRUE(e2e::Installer::ScreenshotOf(warning, ShotPath("5-hung-client-warning")));
  e2e::Installer::Press(warning, IDOK);
  EXPECT_TRUE(installer_->WaitExit().has_value()) << "the installer did not end";

  EXPECT_EQ(ReadAll(ClientPath()), old_client);
  EXPECT_EQ(ReadString(qvr::kUninstallKey, "DisplayVersion"), std::optional<std::string>("v2.1.6"));
  EXPECT_EQ(ReadString(qvr::kMachineSettingsKey, "DisplaySplash"), std::optional<std::string>("1"));
  EXPECT_FALSE(Exists(e2e::ProgramGroupFolder())) << "a program group was written";
  EXPECT_NE(FindWindowA(qvr::kWindowClass, kOldCaption.c_str()), nullptr);
}

// Another program's registration of the client's service name, made the
// moment the old service has gone and marked for deletion while this
// program holds it open (as the Services console can): the service manager
// refuses the installer's new registration until it is let go.
class HeldServiceName {
 public:
  // Waits for the old service to go, then takes its name.
  explicit HeldServiceName(DWORD timeout_ms) {
    manager_ = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!manager_) return;
    for (DWORD waited = 0; waited < timeout_ms; waited += 10) {
      SC_HANDLE old = OpenServiceA(manager_, qvr::kServiceName, SERVICE_QUERY_STATUS);
      const DWORD error = old ? ERROR_SUCCESS : GetLastError();
      if (old) CloseServiceHandle(old);
      if (error == ERROR_SERVICE_DOES_NOT_EXIST) break;
      Sleep(10);
    }
    // The installer polls for the same every 50 ms; it must see the old one
    // gone before the name is taken, or it waits out its bound for that.
    Sleep(250);
    service_ = CreateServiceA(manager_, qvr::kServiceName, qvr::kServiceName, SERVICE_ALL_ACCESS,
                              SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START,
                              SERVICE_ERROR_IGNORE, "C:\\windows\\system32\\notepad.exe", nullptr,
                              nullptr, nullptr, nullptr, nullptr);
    if (service_) marked_ = DeleteService(service_) != FALSE;
  }
  ~HeldServiceName() { LetGo(); }
  HeldServiceName(const HeldServiceName&) = delete;
  HeldServiceName& operator=(const HeldServiceName&) = delete;

  bool held() const { return service_ != nullptr && marked_; }
  void LetGo() {
    if (service_) CloseServiceHandle(service_);
    if (manager_) CloseServiceHandle(manager_);
    service_ = manager_ = nullptr;
  }

 private:
  SC_HANDLE manager_ = nullptr;
  SC_HANDLE service_ = nullptr;
  bool marked_ = false;
};

// The service is put back while the install still runs, and while its
// registration is refused the installer pumps messages. A click on Next or
// Enter there must do nothing: the Installer Setup page, on which Next was
// pressed, is still the active one, and its Next would ask about the
// existing folder again after the install. Finish, once offered, ends it.
TEST_F(LifeCycleE2e, APressWhileTheServiceIsPutBackDoesNothingUntilTheInstallHasEnded) {
  InstallOldVersion();
  const std::string service_command = "\"" + ClientPath() + "\" -service";
  ASSERT_TRUE(StartClientService(service_command));

  installer_ = std::make_unique<e2e::Installer>(FromBin("OrvexSetup.exe"), kCaption);
  ASSERT_TRUE(installer_->started());
  auto& w = *installer_;
  w.Click("Button1");
  w.Click("CheckBox2");
  w.Click("CheckBox3");
  w.Click("CheckBox4");  // no Changes page: Copy Files follows Installer Setup
  w.Click("Button1");
  HWND question = w.WaitDialog(kInstallerCaption);
  ASSERT_NE(question, nullptr) << "no question about the existing folder";
  e2e::Installer::Press(question, IDYES);  // Copy Files runs from here

  HeldServiceName name(30000);
  ASSERT_TRUE(name.held()) << "the service's name could not be taken and marked for deletion";
  // The files are in: the installer is putting the service back.
  for (int i = 0; i < 600 && !w.Visible("Label8"); ++i) Sleep(100);
  ASSERT_TRUE(w.Visible("Label8"));
  Sleep(500);
  EXPECT_TRUE(w.Running());
  EXPECT_TRUE(w.Screenshot(ShotPath("5-service-held-back")));
  // Nothing comes of either: no question about the folder. (Each is looked
  // for before the next press, which would answer it.)
  w.Click("Button1");
  EXPECT_EQ(w.WaitDialog(kInstallerCaption, 2000), nullptr) << "a click reached Next";
  w.Key(VK_RETURN);
  EXPECT_EQ(w.WaitDialog(kInstallerCaption, 2000), nullptr) << "Enter reached Next";
  EXPECT_NE(QueryClientService().command, service_command)
      << "the installer's registration was not held back";

  name.LetGo();
  ASSERT_TRUE(w.WaitInstallEnded(45000));
  EXPECT_EQ(w.WaitDialog(kInstallerCaption, 500), nullptr);
  EXPECT_FALSE(w.Visible("TabSheet2"));
  EXPECT_TRUE(w.Visible("TabSheet3"));
  EXPECT_EQ(w.Text("DirectoryEdit1"), Folder());
  const ServiceState service = QueryClientService();
  ASSERT_TRUE(service.exists);
  EXPECT_EQ(service.command, service_command);
  EXPECT_EQ(service.state, static_cast<DWORD>(SERVICE_RUNNING));
  Finish();
}

// Install, upgrade over a running v2.1.6 (window and service), reinstall of
// the same version, uninstall: again and again. After every uninstall
// nothing of the client is left, and every run of the installer leaves no
// temporary file, no registry key and no handle of its own behind.
TEST_F(LifeCycleE2e, InstallCyclesLeaveNothingBehind) {
  const int cycles = CyclesWanted();
  // Settings that earlier tests left in this prefix, as a clean machine
  // would not have them.
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, qvr::kMachineSettingsKey);
  RegDeleteTreeA(HKEY_CURRENT_USER, qvr::kSettingsKey);
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Brastow");
  RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Brastow");
  const Traces before = TakeTraces();
  const std::string group = e2e::ProgramGroupFolder();
  int leftovers = 0;
  int runs = 0;
  long handles_left = 0;    // of those, still open when it ended
  const auto leftover = [&](bool found, const std::string& what) {
    if (!found) return;
    ++leftovers;
    ADD_FAILURE() << "left behind: " << what;
  };
  const auto run_installer = [&](bool existing, const char* what) {
    const int temp_files_at_start = CountFiles(TempFolder());
    WalkToCopyFiles(existing);
    const DWORD handles_before = installer_->HandleCount();
    ASSERT_TRUE(installer_->WaitInstallEnded()) << what;
    const DWORD handles_after = installer_->HandleCount();
    ++runs;
    handles_left += handles_after > handles_before ? handles_after - handles_before : 0;
    Finish();
    // The handles the install sequence opened are all closed again.
    leftover(handles_after > handles_before,
             std::string(what) + ": handles " + std::to_string(handles_before) + " -> " +
                 std::to_string(handles_after));
    leftover(CountFiles(TempFolder()) != temp_files_at_start, std::string(what) + ": a temporary file");
    // The client's own event log may be there, written by its service.
    const int expected_files = Exists(Folder() + "\\" + qvr::kEventLogFile) ? 3 : 2;
    leftover(CountFiles(Folder()) != expected_files, std::string(what) + ": files beside the client's");
  };

  for (int cycle = 1; cycle <= cycles; ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle));
    run_installer(false, "install");

    // v2.1.6 back in place and running, window and service.
    ASSERT_TRUE(CopyFileA(FromBin("..\\client-v2.1.6\\QVR20.exe").c_str(), ClientPath().c_str(),
                          FALSE));
    WriteString(qvr::kUninstallKey, "DisplayVersion", "v2.1.6");
    ASSERT_TRUE(StartClientService("\"" + ClientPath() + "\" -service"));
    {
      Started old_window("\"" + ClientPath() + "\"");
      ASSERT_NE(WaitForWindow(qvr::kWindowClass, kOldCaption.c_str(), 15000), nullptr);
      run_installer(true, "upgrade");
      EXPECT_EQ(old_window.WaitExit(5000), std::optional<DWORD>(0));
    }
    EXPECT_EQ(QueryClientService().state, static_cast<DWORD>(SERVICE_RUNNING));

    run_installer(true, "reinstall");
    EXPECT_EQ(QueryClientService().state, static_cast<DWORD>(SERVICE_RUNNING));
    EXPECT_EQ(ReadAll(ClientPath()), ReadAll(FromBin("..\\client\\QVR20.exe")));

    UninstallThroughTheEntry();
    leftover(Exists(Folder()), "the install folder");
    leftover(FilesOfUninstallCopies() != 0, "the uninstaller's temporary copy");
    leftover(Exists(group), "the program group");
    leftover(KeyExists(qvr::kUninstallKey), "the uninstall entry");
    leftover(KeyExists(qvr::kMachineSettingsKey), "the machine-wide settings key");
    HKEY user = nullptr;
    const bool user_settings =
        RegOpenKeyExA(HKEY_CURRENT_USER, qvr::kSettingsKey, 0, KEY_READ, &user) == ERROR_SUCCESS;
    if (user) RegCloseKey(user);
    leftover(user_settings, "the user's settings key");
    leftover(QueryClientService().exists, "the service");
    const Traces after = TakeTraces();
    leftover(after.keys != before.keys, "registry keys:" + KeyDifference(before.keys, after.keys));
    std::printf("install cycle %d of %d: leftovers so far %d\n", cycle, cycles, leftovers);
    std::fflush(stdout);
    if (HasFatalFailure()) break;
  }
  std::printf("install cycles: %d run (%d installer runs), leftovers found: %d; installer handles "
              "left open by its install sequence: %ld\n",
              cycles, runs, leftovers, handles_left);
}

// A value of the wrong type in the real registry before the installer
// starts, one installer run each: a recorded version the install cannot
// compare stops it with the registry's own message before anything is
// written; a tray password of another type is the user's and is kept as it
// is while the install goes through.
TEST_F(LifeCycleE2e, ARegistryValueOfTheWrongTypeEndsInItsStatedState) {
  struct Row {
    const char* name;
    const char* key;
    const char* value;
    DWORD type;
    std::vector<BYTE> data;
    std::string message;  // the box Copy Files shows; "" when it finishes
  };
  const Row rows[] = {
      {"DisplayVersion a DWORD", qvr::kUninstallKey, "DisplayVersion", REG_DWORD,
       {0x15, 0x02, 0x00, 0x00}, "Invalid data type for 'DisplayVersion'"},
      {"TrayPassword binary", qvr::kMachineSettingsKey, "TrayPassword", REG_BINARY,
       {0x43, 0x3A, 0x00, 0xFF, 0x80}, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    e2e::RemoveInstallation();
    ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueA(HKEY_LOCAL_MACHINE, row.key, row.value, row.type,
                                             row.data.data(), static_cast<DWORD>(row.data.size())));
    WalkToCopyFiles(/*existing=*/false);
    ASSERT_NE(installer_, nullptr);
    if (row.message.empty()) {
      ASSERT_TRUE(installer_->WaitInstallEnded());
      Finish();
      EXPECT_EQ(ReadAll(ClientPath()), ReadAll(FromBin("..\\client\\QVR20.exe")));
      EXPECT_EQ(ReadString(qvr::kUninstallKey, "DisplayVersion"),
                std::optional<std::string>("v2.2.1"));
    } else {
      HWND box = installer_->WaitDialog(kInstallerCaption, 30000);
      ASSERT_NE(box, nullptr) << "no error box";
      EXPECT_EQ(e2e::Installer::DialogText(box), row.message);
      e2e::Installer::Press(box, IDOK);
      // The page shows once the handler that raised the error has returned.
      EXPECT_TRUE(installer_->WaitVisible("TabSheet3", true));
      EXPECT_TRUE(installer_->Running()) << "the installer ended on the error";
      EXPECT_FALSE(installer_->Enabled("Button1") && installer_->Text("Button1") == "&Finish")
          << "Finish offered after the error";
      EXPECT_FALSE(Exists(ClientPath())) << "a client was written";
      EXPECT_FALSE(Exists(e2e::ProgramGroupFolder())) << "a program group was written";
      EXPECT_FALSE(ReadString(qvr::kUninstallKey, "DisplayIcon").has_value())
          << "an uninstall entry was written";
    }
    // The value is left as it was, type and data.
    DWORD type = 0;
    std::vector<BYTE> now(64);
    DWORD size = static_cast<DWORD>(now.size());
    ASSERT_EQ(ERROR_SUCCESS, RegGetValueA(HKEY_LOCAL_MACHINE, row.key, row.value, RRF_RT_ANY,
                                          &type, now.data(), &size));
    now.resize(size);
    EXPECT_EQ(type, row.type);
    EXPECT_EQ(now, row.data);
    installer_.reset();
  }
}

}  // namespace
