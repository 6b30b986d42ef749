/*
 * Drives a running installer process through its windows for end-to-end tests. Installer starts
 * the program and waits for its visible main window by caption. It then finds child controls by a
 * name that each one carries as a window property holding a global atom. Every query and action
 * looks the control up again; only the main window is kept. Input is posted rather than sent, so
 * the Wait helpers poll in fixed steps until the window shows its effect or the time runs out. The
 * free functions locate install paths and remove everything an installation leaves behind.
 */
#include "tests/e2e/automation.h"

#include <shlobj.h>

#include "client/contract.h"
#include "tests/support/process_dialog.h"

#include <cstdio>
#include <vector>

namespace e2e {
namespace {

// The property holds a global atom, and the control's name is that atom's string; a window without
// the property, atom 0, gets an empty name.
std::string NameOf(HWND h) {
  const auto atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(GetPropA(h, "QvrName")));
  if (atom == 0) return {};
  char name[256] = {};
  const UINT n = GlobalGetAtomNameA(atom, name, sizeof name);
  return std::string(name, n);
}

struct Search {
  std::string name;
  HWND found = nullptr;
};

// Returning FALSE ends the enumeration at the first match.
BOOL CALLBACK FindByName(HWND h, LPARAM lp) {
  auto* s = reinterpret_cast<Search*>(lp);
  if (NameOf(h) == s->name) {
    s->found = h;
    return FALSE;
  }
  return TRUE;
}

std::string WindowText(HWND h) {
  char buffer[4096] = {};
  DWORD_PTR n = 0;
  // The timeout keeps a hung installer from blocking the test. n is the copied length, so when the
  // send fails the result is empty.
  SendMessageTimeoutA(h, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer),
                      SMTO_ABORTIFHUNG, 5000, &n);
  return std::string(buffer, static_cast<size_t>(n));
}

}  // namespace

std::string ProgramFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string p(path);
  return p.substr(0, p.find_last_of('\\'));
}

DWORD Installer::HandleCount() const {
  DWORD count = 0;
  // Returns 0 both when no process was started and when the count cannot be read.
  if (!process_ || !GetProcessHandleCount(process_.Get(), &count)) return 0;
  return count;
}

Installer::Installer(const std::string& exe, const std::string& caption,
                     const std::string& arguments) {
  STARTUPINFOA si{};
  si.cb = sizeof si;
  // The quoted executable also becomes the first token of the command line, with the arguments
  // after a space.
  std::string command = "\"" + exe + "\"";
  if (!arguments.empty()) command += " " + arguments;
  PROCESS_INFORMATION pi{};
  // On failure process_ and window_ stay unset, so Running is false and Control finds nothing.
  if (!CreateProcessA(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &si, &pi))
    return;
  process_.Reset(pi.hProcess);
  platform::win32::UniqueHandle thread(pi.hThread);
  process_id_ = pi.dwProcessId;
  WaitForInputIdle(process_.Get(), 10000);
  // Up to 300 tries 50 ms apart, about 15 seconds; a hidden window with that caption is not
  // accepted.
  for (int i = 0; i < 300 && window_ == nullptr; ++i) {
    HWND h = FindWindowA(nullptr, caption.c_str());
    if (h != nullptr && IsWindowVisible(h)) window_ = h;
    else Sleep(50);
  }
}

Installer::~Installer() {
  // Kills a process that is still running, with exit code 99, and waits up to five seconds for it
  // to end.
  if (process_ && WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_.Get(), 99);
    WaitForSingleObject(process_.Get(), 5000);
  }
}

HWND Installer::Control(const std::string& name) const {
  if (window_ == nullptr) return nullptr;
  Search s{name};
  EnumChildWindows(window_, FindByName, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

std::string Installer::Text(const std::string& name) const {
  // An empty name, or the one fixed name checked here, reads the main window itself. A missing
  // control yields a text naming it, so a failed comparison shows which control was not found.
  if (name.empty() || name == "OrvexInstaller") return window_ ? WindowText(window_) : "";
  HWND h = Control(name);
  return h ? WindowText(h) : std::string("<missing " + name + ">");
}

bool Installer::Visible(const std::string& name) const {
  HWND h = Control(name);
  return h != nullptr && IsWindowVisible(h);
}

bool Installer::Enabled(const std::string& name) const {
  HWND h = Control(name);
  return h != nullptr && IsWindowEnabled(h);
}

bool Installer::Checked(const std::string& name) const {
  HWND h = Control(name);
  DWORD_PTR state = 0;
  // state stays 0 when the control is missing or the send fails, and 0 reads as unchecked.
  if (h) SendMessageTimeoutA(h, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 5000, &state);
  return state == BST_CHECKED;
}

void Installer::Click(const std::string& name) const {
  // Posted, so the click happens later on the installer's thread; a Wait helper is needed to see
  // its effect.
  if (HWND h = Control(name)) PostMessageA(h, BM_CLICK, 0, 0);
}

void Installer::CloseBox() const {
  PostMessageA(window_, WM_CLOSE, 0, 0);
}

HWND Installer::Focus() const {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  // Focus belongs to a GUI thread, so it is read from the thread that owns the main window.
  const DWORD thread = GetWindowThreadProcessId(window_, nullptr);
  return GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
}

void Installer::Key(int virtual_key) const {
  HWND target = Focus();
  // Falls back to the main window when no control has focus.
  if (target == nullptr) target = window_;
  const UINT scan = MapVirtualKeyA(static_cast<UINT>(virtual_key), MAPVK_VK_TO_VSC);
  // lParam holds a repeat count of 1 and the scan code from bit 16 up; the key-up message also
  // sets the top two bits.
  PostMessageA(target, WM_KEYDOWN, static_cast<WPARAM>(virtual_key), 1 | (scan << 16));
  PostMessageA(target, WM_KEYUP, static_cast<WPARAM>(virtual_key), 1 | (scan << 16) | 0xC0000000u);
}

void Installer::AltKey(char letter) const {
  HWND target = Focus();
  if (target == nullptr) target = window_;
  // Only WM_SYSCHAR is posted, as the character an Alt+letter press produces; no key-down or
  // key-up goes with it.
  PostMessageA(target, WM_SYSCHAR, static_cast<WPARAM>(letter), 1 | (1u << 29));
}

void Installer::AltKeyDown(int virtual_key) const {
  HWND target = Focus();
  if (target == nullptr) target = window_;
  const UINT scan = MapVirtualKeyA(static_cast<UINT>(virtual_key), MAPVK_VK_TO_VSC);
  const LPARAM context = 1u << 29;  // Alt is down
  PostMessageA(target, WM_SYSKEYDOWN, static_cast<WPARAM>(virtual_key), 1 | (scan << 16) | context);
  PostMessageA(target, WM_SYSKEYUP, static_cast<WPARAM>(virtual_key),
               1 | (scan << 16) | context | 0xC0000000u);
}

void Installer::SetText(const std::string& name, const std::string& text) const {
  DWORD_PTR ignored = 0;
  if (HWND h = Control(name))
    SendMessageTimeoutA(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG,
                        5000, &ignored);
}

bool Installer::FocusByClick(const std::string& name) const {
  HWND h = Control(name);
  if (h == nullptr) return false;
  // Clicks at 5,5 inside the control and then waits for focus to move there, which needs the
  // installer to process both messages.
  PostMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  PostMessageA(h, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  return WaitFocus(h);
}

// Checks every 50 ms and once more after the time is up, so a condition met at the last moment
// still counts; a timeout of 0 still makes one check.
bool Installer::WaitUntil(const std::function<bool()>& done, DWORD timeout_ms) {
  for (DWORD waited = 0; waited < timeout_ms; waited += 50) {
    if (done()) return true;
    Sleep(50);
  }
  return done();
}

bool Installer::WaitText(const std::string& name, const std::string& text, DWORD timeout_ms) const {
  return WaitUntil([&] { return Text(name) == text; }, timeout_ms);
}

bool Installer::WaitChecked(const std::string& name, bool checked, DWORD timeout_ms) const {
  return WaitUntil([&] { return Checked(name) == checked; }, timeout_ms);
}

bool Installer::WaitVisible(const std::string& name, bool visible, DWORD timeout_ms) const {
  return WaitUntil([&] { return Visible(name) == visible; }, timeout_ms);
}

bool Installer::WaitFocus(HWND control, DWORD timeout_ms) const {
  return control != nullptr && WaitUntil([&] { return Focus() == control; }, timeout_ms);
}

bool Installer::WaitInstallEnded(DWORD timeout_ms) const {
  for (DWORD waited = 0; waited < timeout_ms; waited += 100) {
    // Returns false as soon as the process has ended, without waiting out the timeout.
    if (!Running()) return false;
    // Enabling Finish is the sequence's last step.
    if (Visible("TabSheet3") && Enabled("Button1") && Text("Button1") == "&Finish") return true;
    Sleep(100);
  }
  return false;
}

HWND Installer::WaitDialog(const std::string& caption, DWORD timeout_ms) const {
  HWND dialog = test_support::WaitForProcessDialog(process_id_, caption.c_str(), timeout_ms);
  if (dialog != nullptr) Sleep(100);  // let it finish painting before anyone looks at it
  return dialog;
}

std::string Installer::DialogText(HWND dialog) {
  // The message of a message box is its static control with id 0xFFFF.
  HWND text = GetDlgItem(dialog, 0xFFFF);
  return text ? WindowText(text) : std::string();
}

void Installer::Press(HWND dialog, int button_id) {
  if (HWND b = GetDlgItem(dialog, button_id)) PostMessageA(b, BM_CLICK, 0, 0);
  // Until the box has gone (bounded): a key sent while it is still closing
  // would reach the box, not the window behind it. Slow under the emulator.
  for (int i = 0; i < 100 && IsWindow(dialog); ++i) Sleep(50);
  Sleep(50);
}

std::optional<DWORD> Installer::WaitExit(DWORD timeout_ms) {
  // Gives nullopt both when no process exists and when it is still running after the timeout.
  if (!process_ || WaitForSingleObject(process_.Get(), timeout_ms) != WAIT_OBJECT_0)
    return std::nullopt;
  DWORD code = 0;
  GetExitCodeProcess(process_.Get(), &code);
  return code;
}

bool Installer::Running() const {
  return process_ && WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT;
}

bool Installer::ScreenshotOf(HWND window, const std::string& bmp_path) {
  RECT r{};
  if (!GetWindowRect(window, &r)) return false;
  const int w = r.right - r.left, h = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  // A positive height gives bottom-up rows, the layout that the file header written below
  // describes, so the bits are written out as they are.
  bi.bmiHeader.biHeight = h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  SelectObject(mem, old);
  // Makes sure the copy has finished before the DIB bits are read directly.
  GdiFlush();
  // Rows are padded to 4 bytes: a 10-pixel row is 30 bytes and becomes 32, so a 10 by 5 image has
  // 160 bytes of bits.
  const DWORD stride = ((w * 3 + 3) / 4) * 4;
  const DWORD size = stride * h;
  BITMAPFILEHEADER fh{};
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof fh + sizeof bi.bmiHeader;
  fh.bfSize = fh.bfOffBits + size;
  bool ok = false;
  if (FILE* f = std::fopen(bmp_path.c_str(), "wb")) {
    ok = std::fwrite(&fh, sizeof fh, 1, f) == 1 &&
         std::fwrite(&bi.bmiHeader, sizeof bi.bmiHeader, 1, f) == 1 &&
         std::fwrite(bits, 1, size, f) == size;
    std::fclose(f);
  }
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return ok;
}

std::string DefaultInstallFolder() { return "C:\\Program Files\\Orvex"; }

std::string ProgramGroupFolder() {
  char path[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathA(nullptr, CSIDL_PROGRAMS, nullptr, 0, path))) return {};
  return std::string(path) + "\\" + qvr::kProgramGroup;
}

void RemoveInstallation() {
  // Stops and deletes the installed service if there is one; failures are ignored, since it may
  // already be stopped or gone.
  if (SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS)) {
    if (SC_HANDLE service = OpenServiceA(manager, qvr::kServiceName, SERVICE_ALL_ACCESS)) {
      SERVICE_STATUS status{};
      ControlService(service, SERVICE_CONTROL_STOP, &status);
      DeleteService(service);
      CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
  }
  // A client window left running holds its file; ask it to go first.
  for (HWND client; (client = FindWindowA(qvr::kWindowClass, nullptr)) != nullptr;) {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(client, qvr::kShutdownMessage, 0, 0, SMTO_ABORTIFHUNG, 3000, &ignored);
    for (int i = 0; i < 30 && IsWindow(client); ++i) Sleep(100);
    if (IsWindow(client)) break;
  }
  const std::string folder = DefaultInstallFolder();
  // Reads the error left by the DeleteFileA that just failed; a missing file or folder counts as
  // done.
  const auto gone = [] {
    const DWORD e = GetLastError();
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND;
  };
  for (const char* f : {qvr::kClientExe, qvr::kReadmeFile, qvr::kEventLogFile})
    for (int i = 0; i < 50 && !DeleteFileA((folder + "\\" + f).c_str()) && !gone(); ++i)
      Sleep(100);  // a client may still be exiting
  RemoveDirectoryA(folder.c_str());
  const std::string group = ProgramGroupFolder();
  for (const char* link : qvr::kProgramGroupLinks) DeleteFileA((group + "\\" + link).c_str());
  RemoveDirectoryA(group.c_str());
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, qvr::kUninstallKey);
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, qvr::kUninstallKey);
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, qvr::kMachineSettingsKey);
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, qvr::kMachineSettingsKey);
  RegDeleteTreeA(HKEY_CURRENT_USER, qvr::kSettingsKey);
  RegDeleteKeyA(HKEY_CURRENT_USER, qvr::kSettingsKey);
}

}  // namespace e2e
