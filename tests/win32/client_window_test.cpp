// The interactive client's contract with the installer: its window is found
// by class and caption, and the shutdown message ends it cleanly. Its icons
// (in the program file, on the window and in the notification area), and
// where it logs when it cannot write beside the program.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "client/window/client_resources.h"
#include "client/window/tray_tip.h"
#include "client/windows/system_library.h"
#include "client_support.h"
#include "dyndns2_support.h"
#include "platform/win32/ui_handles.h"
#include "tests/support/window_shot.h"
#include "window_layout_support.h"

#include <commctrl.h>
#include <shellapi.h>

namespace {

using namespace client_test;

struct Build {
  const char* version;
  std::string (*exe)();
  const char* other_version;  // what the installer looks for when upgrading another version
};

const Build kBuilds[] = {
    {"v2.2.1", ClientV221, "v2.1.6"},
    {"v2.1.6", ClientV216, "v2.2.1"},
};

TEST(ClientWindow, ShutdownMessageClosesTheWindowAndEndsTheProgram) {
  for (const Build& build : kBuilds) {
    SCOPED_TRACE(build.version);
    const std::string caption = kCaptionPrefix + std::string(build.version);
    const std::string other_caption = kCaptionPrefix + std::string(build.other_version);
    ScratchFolder folder;
    const std::string exe = folder.AddClient(build.exe());
    // The log is appended to, never replaced.
    WriteAll(folder.File(kEventLogFile), "2020-01-01 00:00:00 earlier line\r\n");

    Process client(Quoted(exe));
    ASSERT_TRUE(client.started());
    HWND window = WaitForWindow(kWindowClass, caption.c_str(), client.id());
    ASSERT_NE(window, nullptr) << "no " << kWindowClass << " window captioned " << caption;
    EXPECT_EQ(WindowText(window), caption);  // FindWindow ignores case under Wine
    EXPECT_EQ(WaitForWindow(kWindowClass, other_caption.c_str(), client.id(), 0), nullptr);

    // Only the message with both parameters 0 is the shutdown request.
    DWORD_PTR answer = 1;
    ASSERT_TRUE(::SendMessageTimeoutA(window, kShutdownMessage, 1, 0, SMTO_ABORTIFHUNG, 5000, &answer));
    EXPECT_EQ(client.WaitExit(300), STILL_ACTIVE);
    EXPECT_TRUE(::IsWindow(window));

    answer = 1;
    ASSERT_TRUE(::SendMessageTimeoutA(window, kShutdownMessage, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer));
    EXPECT_EQ(answer, 0u);
    EXPECT_EQ(client.WaitExit(10000), 0u);
    EXPECT_FALSE(::IsWindow(window));

    EXPECT_EQ(LogEvents(folder.File(kEventLogFile)),
              (std::vector<std::string>{"earlier line", "started", "shutdown requested", "stopped"}));
  }
}

// Whether the notification area has an icon of this window: changing
// nothing of it succeeds only for an icon that is there.
bool HasTrayIcon(HWND window) {
  NOTIFYICONDATAA data{};
  data.cbSize = sizeof data;
  data.hWnd = window;
  data.uID = 1;
  data.uFlags = 0;
  return ::Shell_NotifyIconA(NIM_MODIFY, &data) != FALSE;
}

bool WaitUntil(bool (*done)(HWND, DWORD), HWND window, DWORD pid, DWORD timeout_ms = 10000) {
  for (DWORD waited = 0;; waited += 50) {
    if (done(window, pid)) return true;
    if (waited >= timeout_ms) return false;
    ::Sleep(50);
  }
}

TEST(ClientWindow, TheIconComesAndGoesWithTheProgramAndClosingHidesTheWindowToIt) {
  ScratchFolder folder;
  const std::string exe = folder.AddClient(ClientV221());
  const std::string caption = kCaptionPrefix + std::string("v2.2.1");
  Process client(Quoted(exe));
  ASSERT_TRUE(client.started());
  HWND window = WaitForWindow(kWindowClass, caption.c_str(), client.id());
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(WaitUntil([](HWND w, DWORD) { return HasTrayIcon(w); }, window, 0));
  // The menu's and the buttons' commands are the same: the window has them.
  for (const char* text : {"&Update now", "Open &log", "&Settings..."}) {
    EXPECT_NE(::FindWindowExA(window, nullptr, "Button", text), nullptr) << text;
  }

  // Closing hides the window; the program and its icon stay.
  ::PostMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitUntil([](HWND w, DWORD) { return !::IsWindowVisible(w); }, window, 0));
  EXPECT_EQ(client.WaitExit(500), STILL_ACTIVE);
  EXPECT_TRUE(HasTrayIcon(window));

  // Settings... from the menu opens the dialog (the process has the rights
  // to the settings here); Cancel leaves them.
  ::PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDC_SETTINGS_BUTTON, 0), 0);
  HWND dialog = WaitForWindow("#32770", "Orvex QVR Settings", client.id());
  ASSERT_NE(dialog, nullptr);
  ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
  EXPECT_TRUE(WaitUntil([](HWND d, DWORD) { return !::IsWindow(d); }, dialog, 0));

  // Exit ends the program and takes the icon away.
  ::PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDC_EXIT, 0), 0);
  EXPECT_EQ(client.WaitExit(10000), 0u);
  EXPECT_FALSE(HasTrayIcon(window));
  EXPECT_EQ(LogEvents(folder.File(kEventLogFile)), (std::vector<std::string>{"started", "stopped"}));
}

// An icon drawn by the system on a square of `key` colour: its pixels as
// 0x00RRGGBB, the top row first; empty when it cannot be drawn.
std::vector<std::uint32_t> Drawn(HICON icon, int side, std::uint32_t key) {
  platform::win32::UniqueMemoryDc dc(::CreateCompatibleDC(nullptr));
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = side;
  info.bmiHeader.biHeight = -side;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  platform::win32::UniqueBitmap bitmap(::CreateDIBSection(dc.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!dc || !bitmap || bits == nullptr) return {};
  auto* pixels = static_cast<std::uint32_t*>(bits);
  std::fill(pixels, pixels + side * side, key);
  HGDIOBJ old = ::SelectObject(dc.Get(), bitmap.Get());
  const BOOL drawn = ::DrawIconEx(dc.Get(), 0, 0, icon, side, side, 0, nullptr, DI_NORMAL);
  ::GdiFlush();
  ::SelectObject(dc.Get(), old);
  if (!drawn) return {};
  std::vector<std::uint32_t> out(pixels, pixels + side * side);
  for (std::uint32_t& p : out) p &= 0xFFFFFF;
  return out;
}

// The icons as the system takes them from the program file: for every size
// it asks for (the small and the large icon at 100 to 200 %, the shell's
// largest view), the group has an image of exactly that size, which its
// decoder reads whether PNG-compressed or not; drawn, the corner stays
// transparent and the globe fills the middle; and the notification area's
// four states look different at every size.
TEST(ClientWindow, EveryIconHasAnImageTheSystemReadsAtEachSizeItAsksFor) {
  struct Group {
    const char* name;
    std::vector<int> sides;
  };
  const std::vector<int> small = {16, 20, 24, 32};
  const Group groups[] = {
      {"MAINICON", {16, 20, 24, 32, 40, 48, 64, 256}},
      {MAKEINTRESOURCEA(IDI_TRAY_UPDATED), small},
      {MAKEINTRESOURCEA(IDI_TRAY_WORKING), small},
      {MAKEINTRESOURCEA(IDI_TRAY_STOPPED), small},
      {MAKEINTRESOURCEA(IDI_TRAY_TROUBLE), small},
  };
  constexpr std::uint32_t kKey = 0xFF00FF;
  qvr::UniqueModule client(::LoadLibraryExA(ClientV221().c_str(), nullptr,
                                            LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
  ASSERT_TRUE(client) << ::GetLastError();
  // The tray states' pictures per size, to tell them apart.
  std::vector<std::vector<std::uint32_t>> states[33];
  for (const Group& group : groups) {
    SCOPED_TRACE(IS_INTRESOURCE(group.name) ? std::to_string(reinterpret_cast<std::uintptr_t>(group.name))
                                            : std::string(group.name));
    HRSRC found = ::FindResourceA(client.Get(), group.name, reinterpret_cast<LPCSTR>(RT_GROUP_ICON));
    ASSERT_NE(found, nullptr);
    auto* directory = static_cast<BYTE*>(::LockResource(::LoadResource(client.Get(), found)));
    ASSERT_NE(directory, nullptr);
    for (int side : group.sides) {
      SCOPED_TRACE(side);
      const int id = ::LookupIconIdFromDirectoryEx(directory, TRUE, side, side, LR_DEFAULTCOLOR);
      ASSERT_NE(id, 0);
      HRSRC image = ::FindResourceA(client.Get(), MAKEINTRESOURCEA(id), reinterpret_cast<LPCSTR>(RT_ICON));
      ASSERT_NE(image, nullptr);
      auto* bytes = static_cast<BYTE*>(::LockResource(::LoadResource(client.Get(), image)));
      // Its own size (0, 0): a nearer image scaled would not pass as this one.
      platform::win32::UniqueIcon icon(::CreateIconFromResourceEx(
          bytes, ::SizeofResource(client.Get(), image), TRUE, 0x00030000, 0, 0, LR_DEFAULTCOLOR));
      ASSERT_TRUE(icon) << "the system cannot read the image";
      ICONINFO parts{};
      ASSERT_TRUE(::GetIconInfo(icon.Get(), &parts));
      platform::win32::UniqueBitmap colour(parts.hbmColor), mask(parts.hbmMask);
      BITMAP shape{};
      ASSERT_NE(::GetObjectA(colour.Get(), sizeof shape, &shape), 0);
      EXPECT_EQ(shape.bmWidth, side);
      EXPECT_EQ(shape.bmHeight, side);

      const std::vector<std::uint32_t> drawn = Drawn(icon.Get(), side, kKey);
      ASSERT_EQ(drawn.size(), static_cast<std::size_t>(side * side));
      EXPECT_EQ(drawn[0], kKey) << "the top left corner is not transparent";
      EXPECT_NE(drawn[(side / 2) * side + side / 2], kKey) << "nothing drawn in the middle";
      if (IS_INTRESOURCE(group.name)) states[side].push_back(drawn);
    }
  }
  for (int side : small) {
    SCOPED_TRACE(side);
    ASSERT_EQ(states[side].size(), 4u);
    for (std::size_t a = 0; a < 4; ++a) {
      for (std::size_t b = a + 1; b < 4; ++b) EXPECT_NE(states[side][a], states[side][b]) << a << " and " << b;
    }
  }
}

// A program folder the window may not write to (Program Files for a user
// without rights; here a folder named like the log stands in the way): the
// window logs to the user's own Events.log instead of nowhere.
// Starts a window where it cannot write beside the program (a folder in
// the log's place) and ends it: what it logged goes to the user's own log.
void RunWindowThatCannotWriteBesideTheProgram() {
  ScratchFolder folder;
  const std::string exe = folder.AddClient(ClientV221());
  const std::string blocker = folder.File(kEventLogFile);
  ASSERT_TRUE(::CreateDirectoryA(blocker.c_str(), nullptr));
  {
    Process client(Quoted(exe));
    HWND window = WaitForWindow(kWindowClass, (kCaptionPrefix + std::string("v2.2.1")).c_str(),
                                client.id());
    ASSERT_NE(window, nullptr);
    DWORD_PTR answer = 1;
    ASSERT_TRUE(::SendMessageTimeoutA(window, kShutdownMessage, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer));
    EXPECT_EQ(client.WaitExit(10000), 0u);
  }
  ::RemoveDirectoryA(blocker.c_str());
}

void ExpectAWholeRun(const std::string& added) {
  EXPECT_NE(added.find(" started\r\n"), std::string::npos) << added;
  EXPECT_NE(added.find(" shutdown requested\r\n"), std::string::npos) << added;
  EXPECT_NE(added.find(" stopped\r\n"), std::string::npos) << added;
}

TEST(ClientWindow, AWindowThatCannotWriteBesideTheProgramLogsToTheUsersOwnLog) {
  char local[MAX_PATH] = {};
  ASSERT_TRUE(SUCCEEDED(::SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, local)));
  const std::string own_log = std::string(local) + "\\Orvex QVR\\" + kEventLogFile;
  const size_t before = ReadAll(own_log).size();
  RunWindowThatCannotWriteBesideTheProgram();
  ExpectAWholeRun(ReadAll(own_log).substr(before));
}

// The user's local application data as the shell finds it: the per-user
// "User Shell Folders" value, read at every call (Wine does, as Windows).
class LocalAppDataRedirect {
 public:
  explicit LocalAppDataRedirect(const std::wstring& path) {
    DWORD size = sizeof old_;
    had_ = ::RegGetValueW(HKEY_CURRENT_USER, kKey, kValue, RRF_RT_REG_EXPAND_SZ | RRF_RT_REG_SZ | RRF_NOEXPAND,
                          &old_type_, old_, &size) == ERROR_SUCCESS;
    set_ = ::RegSetKeyValueW(HKEY_CURRENT_USER, kKey, kValue, REG_EXPAND_SZ, path.c_str(),
                             static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
  }
  ~LocalAppDataRedirect() {
    if (had_) {
      ::RegSetKeyValueW(HKEY_CURRENT_USER, kKey, kValue, old_type_, old_,
                        static_cast<DWORD>((wcslen(old_) + 1) * sizeof(wchar_t)));
    } else {
      ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, kValue);
    }
  }
  bool set() const { return set_; }

 private:
  static constexpr const wchar_t* kKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
  static constexpr const wchar_t* kValue = L"Local AppData";
  wchar_t old_[1024] = {};
  DWORD old_type_ = REG_EXPAND_SZ;
  bool had_ = false;
  bool set_ = false;
};

// The same below a profile named beyond the ANSI code page: the path goes
// through wide calls only, or the log lands nowhere (or somewhere else).
TEST(ClientWindow, AWindowThatCannotWriteBesideTheProgramLogsBelowAProfileNamedBeyondTheCodePage) {
  UnicodeScratchFolder profile;
  {
    LocalAppDataRedirect redirect(profile.wide());
    ASSERT_TRUE(redirect.set());
    wchar_t found[MAX_PATH] = {};
    ASSERT_TRUE(SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, found)));
    if (profile.wide() != found) GTEST_SKIP() << "this Wine does not take the shell folder from the registry";
    RunWindowThatCannotWriteBesideTheProgram();
  }
  ExpectAWholeRun(ReadAll(profile.File("Orvex QVR\\" + std::string(kEventLogFile))));
}

// ---- Several accounts

TEST(ClientWindow, TheIconSaysTheWorstStateAndItsTipFitsWholeLines) {
  using qvr::TrayState;
  struct Row {
    std::vector<TrayState> states;
    TrayState worst;
  };
  const Row rows[] = {
      {{}, TrayState::kUpdated},
      {{TrayState::kUpdated, TrayState::kWorking}, TrayState::kWorking},
      {{TrayState::kWorking, TrayState::kTrouble, TrayState::kUpdated}, TrayState::kTrouble},
      {{TrayState::kTrouble, TrayState::kStopped, TrayState::kWorking}, TrayState::kStopped},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.states.size());
    EXPECT_EQ(qvr::WorstTrayState(row.states), row.worst);
  }

  const std::string heading = "Orvex QVR: trouble";
  const std::string line(30, 'a');  // 31 units with its line break
  struct Tip {
    const char* why;
    std::vector<std::string> lines;
    std::size_t units;
    std::string expected;
  };
  const Tip tips[] = {
      {"all fit", {"home: updated", "work: trouble"}, 127, heading + "\nhome: updated\nwork: trouble"},
      {"all fit exactly, no room left for a count", {line, line}, heading.size() + 62,
       heading + "\n" + line + "\n" + line},
      {"whole lines, then how many are missing", {line, line, line, line}, 127,
       heading + "\n" + line + "\n" + line + "\n" + line + "\n+1 more"},
      {"a first line too long on its own is cut after a whole character",
       {"\xC3\xA9" + std::string(200, 'b'), "x"}, 40,
       heading + "\n\xC3\xA9" + std::string(9, 'b') + "...\n+1 more"},
  };
  for (const Tip& tip : tips) {
    SCOPED_TRACE(tip.why);
    const std::string fitted = qvr::FitTrayTip(heading, tip.lines, tip.units);
    EXPECT_EQ(fitted, tip.expected);
    EXPECT_LE(Wide(fitted).size(), tip.units);
  }
  // Characters beyond the basic plane take two units each and are never split.
  const std::string wide_line = "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80";  // three of them
  EXPECT_EQ(qvr::FitTrayTip("h", {wide_line}, 8), "h\n" + wide_line);
  const std::string fitted = qvr::FitTrayTip("h", {wide_line}, 7);
  EXPECT_LE(Wide(fitted).size(), 7u) << fitted;
  EXPECT_EQ(fitted, "h\n\xF0\x9F\x98\x80...");
}

// Whether a list view's texts can be read from this process. The x86
// stage runs 32-bit Wine behind a user-mode emulator, where the Wine server
// cannot read or write another process's memory, so the block below never
// reaches the client and every text reads empty; the 64-bit stage reads
// them, and the list is the same code on both.
#if defined(__i386__)
constexpr bool kListTextsReadable = false;
#else
constexpr bool kListTextsReadable = true;
#endif

// The texts of a list view in another process, row by row: its memory is
// the other process's, so the item and its text travel through a block
// made there.
std::vector<std::vector<std::string>> ListRows(HWND list, DWORD pid) {
  std::vector<std::vector<std::string>> rows;
  UniqueHandle process(::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid));
  if (!process) return rows;
  constexpr SIZE_T kText = 512;
  auto* remote = static_cast<char*>(::VirtualAllocEx(process.Get(), nullptr, sizeof(LVITEMW) + kText * 2,
                                                     MEM_COMMIT, PAGE_READWRITE));
  if (!remote) return rows;
  HWND header = reinterpret_cast<HWND>(::SendMessageW(list, LVM_GETHEADER, 0, 0));
  const int columns = static_cast<int>(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
  const int count = static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < count; ++row) {
    std::vector<std::string> cells;
    for (int column = 0; column < columns; ++column) {
      LVITEMW item{};
      item.iSubItem = column;
      item.cchTextMax = kText;
      item.pszText = reinterpret_cast<wchar_t*>(remote + sizeof(LVITEMW));
      SIZE_T moved = 0;
      ::WriteProcessMemory(process.Get(), remote, &item, sizeof item, &moved);
      const LRESULT n = ::SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                                       reinterpret_cast<LPARAM>(remote));
      wchar_t text[kText] = {};
      ::ReadProcessMemory(process.Get(), remote + sizeof(LVITEMW), text, sizeof text - 2, &moved);
      std::wstring wide(text, static_cast<size_t>(n > 0 ? n : 0));
      std::string utf8(wide.size() * 3, '\0');
      utf8.resize(static_cast<size_t>(::WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), static_cast<int>(wide.size()),
                                                            utf8.data(), static_cast<int>(utf8.size()), nullptr,
                                                            nullptr)));
      cells.push_back(utf8);
    }
    rows.push_back(cells);
  }
  ::VirtualFreeEx(process.Get(), remote, 0, MEM_RELEASE);
  return rows;
}

bool Visible(HWND window, int id) {
  HWND control = ::GetDlgItem(window, id);
  return control != nullptr && ::IsWindowVisible(control);
}

// Selects the list's row as the keyboard does: to the top, then down.
void SelectRow(HWND list, int row) {
  ::SendMessageW(list, WM_KEYDOWN, VK_HOME, 0);
  for (int i = 0; i < row; ++i) ::SendMessageW(list, WM_KEYDOWN, VK_DOWN, 0);
}

// Accounts beside the first: one subkey each below the settings key, and
// their secrets below the machine's protected subkey; gone at the end.
class FurtherAccounts {
 public:
  FurtherAccounts() { Clean(); }
  ~FurtherAccounts() { Clean(); }
  FurtherAccounts(const FurtherAccounts&) = delete;
  FurtherAccounts& operator=(const FurtherAccounts&) = delete;

  void Add(const std::string& name, const std::vector<std::pair<const char*, std::string>>& values) const {
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExA(HKEY_LOCAL_MACHINE, Path(name).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                &key, nullptr),
              ERROR_SUCCESS);
    UniqueHkey owned(key);
    for (const auto& [value, text] : values) {
      ::RegSetValueExA(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
    }
  }
  static std::string Path(const std::string& name) { return std::string(qvr::kSettingsKey) + "\\" + name; }
  static bool Exists(const std::string& name) { return KeyExists(HKEY_LOCAL_MACHINE, Path(name).c_str()); }
  static std::string Text(const std::string& name, const char* value) {
    wchar_t text[512] = {};
    DWORD size = sizeof text;
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, Wide(Path(name)).c_str(), Wide(value).c_str(), RRF_RT_REG_SZ, nullptr,
                       text, &size) != ERROR_SUCCESS) {
      return "(none)";
    }
    std::string utf8(512 * 3, '\0');
    utf8.resize(static_cast<size_t>(
        ::WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr)));
    if (!utf8.empty()) utf8.pop_back();
    return utf8;
  }

 private:
  static void Clean() {
    for (const char* name : {"home", "work", "office", "spare"}) {
      ::RegDeleteTreeA(HKEY_LOCAL_MACHINE, Path(name).c_str());
      ::RegDeleteTreeA(HKEY_LOCAL_MACHINE,
                       (std::string(qvr::kSettingsKey) + "\\" + qvr::kSecretSubkey + "\\" + name).c_str());
    }
  }
};

// Three accounts: the first (the settings key's own values) and two more,
// one of them at a server that refuses its password.
class ThreeAccounts : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(server_.port(), 0);
    ASSERT_NE(refusing_.port(), 0);
    server_.SetAddress("84.17.2.7");
    refusing_.SetAnswer("badauth");
    settings_.Set("Server", server_.HostAndPort());
    settings_.Set("HostName", "home.example.org");
    settings_.Set("UserName", "tester");
    settings_.Set("Password", "s3cret pass:word");
    settings_.Set("CheckIPUrl", "http://" + server_.HostAndPort() + "/checkip");
    accounts_.Add("home", {{"Server", server_.HostAndPort()},
                           {"HostName", "cabin.example.net, boat.example.net"},
                           {"UserName", "cabin"},
                           {"Password", "another pass"}});
    accounts_.Add("work", {{"Server", refusing_.HostAndPort()},
                           {"HostName", "office.example.com"},
                           {"UserName", "worker"},
                           {"Password", "old pass"}});
    exe_ = folder_.AddClient(ClientV221());
  }

  // Starts the client and waits for its list with three rows whose cycles
  // have ended (a result in each).
  HWND StartWithList(Process& client) {
    HWND window = WaitForWindow(kWindowClass, (kCaptionPrefix + std::string("v2.2.1")).c_str(), client.id());
    if (!window) return nullptr;
    HWND list = ::GetDlgItem(window, IDC_ACCOUNT_LIST);
    for (int i = 0; i < 300; ++i) {
      const auto rows = ListRows(list, client.id());
      bool results = rows.size() == 3;
      if (kListTextsReadable) {
        for (const auto& row : rows) results = results && row.size() == 6 && row[3] != "(none)";
      } else {
        results = results && !settings_.GetString("LastResult").empty() &&
                  !FurtherAccounts::Text("home", "LastResult").empty() &&
                  !FurtherAccounts::Text("work", "LastResult").empty();
      }
      if (results && ::IsWindowVisible(list)) break;
      ::Sleep(50);
    }
    return window;
  }

  Dyndns2Server server_;
  Dyndns2Server refusing_;
  ClientSettings settings_;
  FurtherAccounts accounts_;
  ScratchFolder folder_;
  std::string exe_;
};

TEST(ClientWindow, OneAccountLooksAsBeforeWithAnAddAccountAction) {
  ClientSettings settings;
  settings.Set("HostName", "home.example.org");
  settings.Set("CheckIPUrl", "http://127.0.0.1:9/checkip");
  ScratchFolder folder;
  const std::string exe = folder.AddClient(ClientV221());
  Process client(Quoted(exe));
  HWND window = WaitForWindow(kWindowClass, (kCaptionPrefix + std::string("v2.2.1")).c_str(), client.id());
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(WaitUntil([](HWND w, DWORD) { return ::IsWindowVisible(w) != FALSE; }, window, 0));
  EXPECT_FALSE(Visible(window, IDC_ACCOUNT_LIST));
  EXPECT_FALSE(Visible(window, IDC_REMOVE_ACCOUNT));
  for (int id : {IDC_ADD_ACCOUNT, IDC_UPDATE_NOW, IDC_OPEN_LOG, IDC_SETTINGS_BUTTON}) EXPECT_TRUE(Visible(window, id)) << id;
  EXPECT_EQ(WindowText(::GetDlgItem(window, IDC_SETTINGS_BUTTON)), "&Settings...");
  EXPECT_EQ(WindowText(::GetDlgItem(window, IDC_ADD_ACCOUNT)), "&Add account...");
  // The lines of before, in their places.
  EXPECT_EQ(WindowText(::GetDlgItem(window, 1002)), "Host name: home.example.org");
  RECT client_area{};
  ::GetClientRect(window, &client_area);
  EXPECT_EQ(client_area.right, 480);
  ExpectLaidOut(window);
  ::UpdateWindow(window);
  ::Sleep(200);
  EXPECT_TRUE(test_support::SaveWindowShot(window, ShotPath("client-window")));
  ::PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDC_EXIT, 0), 0);
  EXPECT_EQ(client.WaitExit(10000), 0u);
}

TEST_F(ThreeAccounts, TheWindowListsThemAndAddEditRemoveChangeTheRegistry) {
  Process client(Quoted(exe_));
  HWND window = StartWithList(client);
  ASSERT_NE(window, nullptr);
  HWND list = ::GetDlgItem(window, IDC_ACCOUNT_LIST);
  ASSERT_TRUE(::IsWindowVisible(list));
  auto rows = ListRows(list, client.id());
  ASSERT_EQ(rows.size(), 3u);
  // The first account first, then by name; each with its own provider,
  // names, address and result.
  if (kListTextsReadable) {
    EXPECT_EQ(rows[0][0], "Default (Custom)");
    EXPECT_EQ(rows[1][0], "home (Custom)");
    EXPECT_EQ(rows[2][0], "work (Custom)");
    EXPECT_EQ(rows[0][1], "home.example.org");
    EXPECT_EQ(rows[1][1], "cabin.example.net, boat.example.net");
    EXPECT_EQ(rows[0][2], "84.17.2.7");
    EXPECT_NE(rows[1][3].find("good"), std::string::npos) << rows[1][3];
    EXPECT_NE(rows[2][3].find("badauth"), std::string::npos) << rows[2][3];
    EXPECT_EQ(rows[2][5].rfind("Updates stopped (badauth", 0), 0u) << rows[2][5];
    EXPECT_EQ(rows[0][5], "Updates every 10 minutes");
  }
  for (int id : {IDC_ADD_ACCOUNT, IDC_SETTINGS_BUTTON, IDC_REMOVE_ACCOUNT, IDC_UPDATE_NOW, IDC_OPEN_LOG}) {
    EXPECT_TRUE(Visible(window, id)) << id;
  }
  EXPECT_EQ(WindowText(::GetDlgItem(window, IDC_SETTINGS_BUTTON)), "&Edit...");
  // The single account's lines give way to the list.
  EXPECT_FALSE(Visible(window, 1002));
  // The first account cannot be removed while others exist.
  SelectRow(list, 0);
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(window, IDC_REMOVE_ACCOUNT)));

  // Add: a new account named in the dialog; a name in use is refused.
  ::PostMessageA(::GetDlgItem(window, IDC_ADD_ACCOUNT), BM_CLICK, 0, 0);
  HWND dialog = WaitForWindow("#32770", "Orvex QVR Settings", client.id());
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(WaitUntil([](HWND d, DWORD) { return ::IsWindowVisible(d) != FALSE; }, dialog, 0));
  EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(dialog, IDC_ACCOUNTNAME)));
  ExpectLaidOut(dialog);
  const auto type = [&](int id, const wchar_t* text) {
    ::SendDlgItemMessageW(dialog, id, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
  };
  type(IDC_ACCOUNTNAME, L"HOME");
  type(IDC_SERVER, Wide(server_.HostAndPort()).c_str());
  type(IDC_HOSTNAME, L"spare.example.org");
  type(IDC_USERNAME, L"spare");
  type(IDC_PASSWORD, L"spare pass");
  ::PostMessageA(::GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
  HWND box = nullptr;
  ASSERT_TRUE(WaitUntil([](HWND, DWORD pid) {
    for (HWND found = nullptr; (found = ::FindWindowExA(nullptr, found, "#32770", "Orvex QVR Settings")) != nullptr;) {
      DWORD owner = 0;
      ::GetWindowThreadProcessId(found, &owner);
      if (owner == pid && ::GetDlgItem(found, IDC_ACCOUNTNAME) == nullptr && ::IsWindowVisible(found)) return true;
    }
    return false;
  }, nullptr, client.id()));
  for (HWND found = nullptr; (found = ::FindWindowExA(nullptr, found, "#32770", "Orvex QVR Settings")) != nullptr;) {
    if (::GetDlgItem(found, IDC_ACCOUNTNAME) == nullptr) box = found;
  }
  ASSERT_NE(box, nullptr);
  char said[512] = {};
  ::GetDlgItemTextA(box, 0xFFFF, said, sizeof said);
  EXPECT_EQ(std::string(said), "There is an account named \"home\" already: choose another name.");
  ::PostMessageA(::GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
  ASSERT_TRUE(WaitUntil([](HWND b, DWORD) { return !::IsWindow(b); }, box, 0));
  type(IDC_ACCOUNTNAME, L"spare");
  ::PostMessageA(::GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
  ASSERT_TRUE(WaitUntil([](HWND d, DWORD) { return !::IsWindow(d); }, dialog, 0));
  EXPECT_TRUE(FurtherAccounts::Exists("spare"));
  EXPECT_EQ(FurtherAccounts::Text("spare", "HostName"), "spare.example.org");
  EXPECT_EQ(FurtherAccounts::Text("spare", "UserName"), "spare");
  EXPECT_EQ(FurtherAccounts::Text("spare", "Password"), "(none)");  // protected, never in the clear
  ASSERT_TRUE(WaitUntil([](HWND l, DWORD pid) { return ListRows(l, pid).size() == 4; }, list, client.id()));

  // Edit: the selected account's dialog shows its name, read-only, and
  // saves to its own subkey.
  SelectRow(list, 1);
  ::PostMessageA(::GetDlgItem(window, IDC_SETTINGS_BUTTON), BM_CLICK, 0, 0);
  dialog = WaitForWindow("#32770", "Orvex QVR Settings", client.id());
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(WaitUntil([](HWND d, DWORD) { return ::IsWindowVisible(d) != FALSE; }, dialog, 0));
  char name[128] = {};
  ::GetDlgItemTextA(dialog, IDC_ACCOUNTNAME, name, sizeof name);
  EXPECT_EQ(std::string(name), "home");
  EXPECT_TRUE(::GetWindowLongW(::GetDlgItem(dialog, IDC_ACCOUNTNAME), GWL_STYLE) & ES_READONLY);
  char hosts[256] = {};
  ::GetDlgItemTextA(dialog, IDC_HOSTNAME, hosts, sizeof hosts);
  EXPECT_EQ(std::string(hosts), "cabin.example.net, boat.example.net");
  type(IDC_HOSTNAME, L"cabin.example.net");
  ::PostMessageA(::GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
  ASSERT_TRUE(WaitUntil([](HWND d, DWORD) { return !::IsWindow(d); }, dialog, 0));
  EXPECT_EQ(FurtherAccounts::Text("home", "HostName"), "cabin.example.net");
  EXPECT_EQ(settings_.GetString("HostName"), "home.example.org");

  // Remove: asked first; the account's key goes, the others stay.
  rows = ListRows(list, client.id());
  ASSERT_EQ(rows.size(), 4u);
  if (kListTextsReadable) {
    EXPECT_EQ(rows[2][0].rfind("spare", 0), 0u);
  }
  SelectRow(list, 2);
  ASSERT_TRUE(::IsWindowEnabled(::GetDlgItem(window, IDC_REMOVE_ACCOUNT)));
  ::PostMessageA(::GetDlgItem(window, IDC_REMOVE_ACCOUNT), BM_CLICK, 0, 0);
  box = WaitForWindow("#32770", qvr::kProductName, client.id());
  ASSERT_NE(box, nullptr);
  ::PostMessageA(::GetDlgItem(box, IDYES), BM_CLICK, 0, 0);
  ASSERT_TRUE(WaitUntil([](HWND, DWORD) { return !FurtherAccounts::Exists("spare"); }, nullptr, 0));
  EXPECT_TRUE(FurtherAccounts::Exists("home"));
  EXPECT_TRUE(FurtherAccounts::Exists("work"));
  ASSERT_TRUE(WaitUntil([](HWND l, DWORD pid) { return ListRows(l, pid).size() == 3; }, list, client.id()));

  ::PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDC_EXIT, 0), 0);
  EXPECT_EQ(client.WaitExit(10000), 0u);
}

// The list at the usual scale and at twice it: every control inside the
// window and clear of the others, pictured for the documentation.
TEST_F(ThreeAccounts, TheListFitsTheWindowAtOnceAndTwiceTheScale) {
  for (const DWORD dpi : {96u, 192u}) {
    SCOPED_TRACE(dpi);
    ScaleForNewPrograms scale(dpi);
    ASSERT_TRUE(scale.set());
    Process client(Quoted(exe_));
    HWND window = StartWithList(client);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(::IsWindowVisible(::GetDlgItem(window, IDC_ACCOUNT_LIST)));
    RECT client_area{};
    ::GetClientRect(window, &client_area);
    EXPECT_EQ(client_area.right, static_cast<LONG>(700 * dpi / 96)) << "the window is not at " << dpi << " DPI";
    ExpectLaidOut(window);
    // The whole window on the screen, for its picture.
    ::SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ::Sleep(300);
    EXPECT_TRUE(test_support::SaveWindowShot(window, ShotPath("client-accounts-" + std::to_string(dpi) + "dpi")));
    ::PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDC_EXIT, 0), 0);
    EXPECT_EQ(client.WaitExit(10000), 0u);
  }
}

}  // namespace
