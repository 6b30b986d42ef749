// The interactive client's contract with the installer: its window is found
// by class and caption, and the shutdown message ends it cleanly. Its icons
// (in the program file, on the window and in the notification area), and
// where it logs when it cannot write beside the program.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "client/window/client_resources.h"
#include "client/windows/system_library.h"
#include "client_support.h"
#include "platform/win32/ui_handles.h"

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

}  // namespace
