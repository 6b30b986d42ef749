// The client's update cycle against our dyndns2 test server on a loopback
// port: what "-once" sends, how it reads every class of answer, what it
// keeps in the settings key and the log; the service's and the window's
// cycles.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "client/core/provider_fields.h"
#include "client/core/providers.h"
#include "client/window/client_resources.h"
#include "client/windows/secret_store.h"
#include "client/windows/service_requests.h"
#include "client/windows/settings.h"
#include "dyndns2_support.h"
#include "window_layout_support.h"
#include "tests/support/window_shot.h"

#include <aclapi.h>
#include <sddl.h>
#include <wincrypt.h>

#include <cstdio>

namespace {

using namespace client_test;

constexpr char kPassword[] = "s3cret pass:word";
// base64("tester:s3cret pass:word")
constexpr char kAuthorization[] = "Basic dGVzdGVyOnMzY3JldCBwYXNzOndvcmQ=";
constexpr char kUserAgent[] = "Brastow - Orvex QVR - v2.2.1";
constexpr char kHosts[] = "home.example.org, office.example.org";
constexpr char kAddress[] = "84.17.2.7";

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class ClientUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(server_.port(), 0) << "the dyndns2 test server did not start";
    exe_ = folder_.AddClient(ClientV221());
    Configure();
  }

  // The working set-up; rows of a table start from it again.
  void Configure() const {
    settings_.Clear();
    settings_.Set("Server", server_.HostAndPort());
    settings_.Set("HostName", kHosts);
    settings_.Set("UserName", "tester");
    // Written in the clear, as a script might: the client protects it.
    settings_.Set("Password", kPassword);
    settings_.SetDword("Interval", 10);
    // Never the built-in check services: this machine reaches no internet.
    settings_.Set("CheckIPUrl", CheckIpUrl());
  }

  std::string CheckIpUrl() const { return "http://" + server_.HostAndPort() + "/checkip"; }

  // Runs "QVR20.exe -once" and returns its exit code.
  DWORD Once() const {
    Process client(Quoted(exe_) + " -once");
    return client.WaitExit(60000);
  }

  std::string Log() const { return ReadAll(folder_.File(kEventLogFile)); }

  // The log and the settings never hold the password in any form we send.
  void ExpectNoSecretStored() const {
    const std::string log = Log();
    EXPECT_FALSE(Contains(log, kPassword)) << log;
    EXPECT_FALSE(Contains(log, kAuthorization + 6)) << log;
    EXPECT_FALSE(Contains(log, "Basic")) << log;
    DWORD type = 0;
    std::string stored;
    // The machine's password is not where every user may read it.
    EXPECT_FALSE(settings_.Get("Password", type, stored));
    ASSERT_TRUE(settings_.GetSecret(type, stored));
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    EXPECT_FALSE(Contains(stored, kPassword));
    EXPECT_FALSE(Contains(stored, "s3cret"));
  }

  Dyndns2Server server_;
  ClientSettings settings_;
  ScratchFolder folder_;
  std::string exe_;
};

TEST_F(ClientUpdate, OnceSendsOneCorrectUpdateForAChangedAddressAndNoneForAnUnchangedOne) {
  server_.SetAddress(kAddress);
  EXPECT_EQ(Once(), 0u);
  std::vector<Received> updates = server_.Updates();
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].method, "GET");
  EXPECT_EQ(updates[0].target,
            "/nic/update?hostname=home.example.org,office.example.org&myip=84.17.2.7");
  EXPECT_EQ(updates[0].authorization, kAuthorization);
  EXPECT_EQ(updates[0].user_agent, kUserAgent);
  // The address check carries no credentials.
  const std::vector<Received> checks = server_.Requests("/checkip");
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_EQ(checks[0].authorization, "");
  EXPECT_EQ(settings_.GetString("LastAddress"), kAddress);
  EXPECT_EQ(settings_.GetString("CurrentAddress"), kAddress);
  EXPECT_EQ(LogEvents(folder_.File(kEventLogFile)),
            (std::vector<std::string>{
                "Default: update home.example.org, office.example.org to 84.17.2.7: good"}));

  // Same address: checked again, not sent again, nothing logged.
  EXPECT_EQ(Once(), 0u);
  EXPECT_EQ(server_.Updates().size(), 1u);
  EXPECT_EQ(server_.Requests("/checkip").size(), 2u);
  EXPECT_EQ(LogEvents(folder_.File(kEventLogFile)).size(), 1u);

  // A new address is sent once; "nochg" counts as accepted too.
  server_.SetAddress("84.17.3.5");
  server_.SetAnswer("nochg {ip}\nnochg {ip}");
  EXPECT_EQ(Once(), 0u);
  EXPECT_EQ(Once(), 0u);
  updates = server_.Updates();
  ASSERT_EQ(updates.size(), 2u);
  EXPECT_EQ(updates[1].target,
            "/nic/update?hostname=home.example.org,office.example.org&myip=84.17.3.5");
  EXPECT_EQ(settings_.GetString("LastAddress"), "84.17.3.5");
  ExpectNoSecretStored();
}

TEST_F(ClientUpdate, StoppingAnswersStopUpdatesUntilTheSettingsChange) {
  struct Row {
    const char* answer;
    const char* explained;  // part of what the log says
  };
  const Row rows[] = {
      {"badauth", "user name or password is wrong"},
      {"nohost", "does not exist"},
      {"!donator", "does not offer"},
  };
  int round = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.answer);
    const size_t before = server_.Requests().size();
    const size_t updates_before = server_.Updates().size();
    // A new address each round, so that an update is due.
    const std::string address = "84.17.4." + std::to_string(10 + round++);
    server_.SetAddress(address);
    server_.SetAnswer(row.answer);
    EXPECT_EQ(Once(), 3u);
    EXPECT_EQ(server_.Updates().size(), updates_before + 1);
    EXPECT_EQ(settings_.GetString("Blocked"), row.answer);
    const std::vector<std::string> log = LogEvents(folder_.File(kEventLogFile));
    ASSERT_FALSE(log.empty());
    EXPECT_TRUE(Contains(log.back(), std::string(": ") + row.answer)) << log.back();
    EXPECT_TRUE(Contains(log.back(), row.explained)) << log.back();

    // Stopped: the next cycles talk to nobody.
    const size_t after_stop = server_.Requests().size();
    EXPECT_EQ(after_stop, before + 2);
    EXPECT_EQ(Once(), 3u);
    EXPECT_EQ(Once(), 3u);
    EXPECT_EQ(server_.Requests().size(), after_stop);

    // Changed settings lift the stop.
    settings_.Set("UserName", std::string("tester-") + row.answer);
    server_.SetAnswer("good {ip}\ngood {ip}");
    EXPECT_EQ(Once(), 0u);
    const std::vector<Received> updates = server_.Updates();
    ASSERT_EQ(updates.size(), updates_before + 2);
    EXPECT_TRUE(Contains(updates.back().target, "myip=" + address));
    EXPECT_EQ(settings_.GetString("Blocked"), "");
    settings_.Set("UserName", "tester");
  }
}

TEST_F(ClientUpdate, ServerTroubleBacksOffAtLeastHalfAnHour) {
  int round = 0;
  for (const char* answer : {"911", "dnserr"}) {
    SCOPED_TRACE(answer);
    Configure();
    server_.SetAddress("84.17.4." + std::to_string(50 + round++));
    server_.SetAnswer(answer);
    const long long start = UnixNow();
    EXPECT_EQ(Once(), 4u);
    const long long retry_after = static_cast<long long>(settings_.GetNumber("RetryAfter"));
    EXPECT_GE(retry_after, start + 30 * 60);
    EXPECT_LE(retry_after, UnixNow() + 30 * 60);
    EXPECT_EQ(settings_.GetNumber("Failures"), 1u);
    EXPECT_EQ(settings_.GetString("LastAddress"), "");

    // Inside the back-off nothing is sent, and the exit code says so.
    const size_t requests = server_.Requests().size();
    EXPECT_EQ(Once(), 6u);
    EXPECT_EQ(server_.Requests().size(), requests);
  }
}

TEST_F(ClientUpdate, AStoredWaitHoldsNoLongerThanItsBound) {
  constexpr long long kHour = 60 * 60;
  constexpr long long kYear = 365 * 24 * kHour;
  struct Row {
    const char* label;
    DWORD interval;  // minutes
    long long bound_s;
  };
  const Row rows[] = {
      {"the longest back-off", 10, 8 * kHour},
      {"an interval longer than that", 24 * 60, 24 * kHour},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    Configure();
    settings_.SetDword("Interval", row.interval);
    server_.SetAddress(kAddress);
    // Left by a clock that was set a year ahead once.
    settings_.SetQword("RetryAfter", static_cast<unsigned long long>(UnixNow() + kYear));
    settings_.SetDword("Failures", 1);
    const size_t requests = server_.Requests().size();
    const long long start = UnixNow();
    EXPECT_EQ(Once(), 6u);
    EXPECT_EQ(server_.Requests().size(), requests);
    const long long bounded = static_cast<long long>(settings_.GetNumber("RetryAfter"));
    EXPECT_GE(bounded, start + row.bound_s);
    EXPECT_LE(bounded, UnixNow() + row.bound_s);
    // The bound is kept, not counted again from every later cycle.
    EXPECT_EQ(Once(), 6u);
    EXPECT_EQ(static_cast<long long>(settings_.GetNumber("RetryAfter")), bounded);
  }
  // A wait of the wrong size (a cycle writes a QWORD) is not the client's
  // own: ignored, and the update goes out.
  Configure();
  server_.SetAddress(kAddress);
  settings_.SetDword("RetryAfter", static_cast<DWORD>(UnixNow() + kHour));
  EXPECT_EQ(Once(), 0u);
  EXPECT_EQ(server_.Updates().size(), 1u);
}

// Sets the machine's settings key's access list (SDDL); false when it cannot.
bool SetMachineKeyAccess(const char* sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &descriptor,
                                                              nullptr)) {
    return false;
  }
  platform::win32::UniqueLocal<PSECURITY_DESCRIPTOR> owned(descriptor);
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, qvr::kSettingsKey, 0, WRITE_DAC, &key) != ERROR_SUCCESS) {
    return false;
  }
  UniqueHkey open(key);
  return ::RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor) == ERROR_SUCCESS;
}

// The machine's password where only the local system account (the service)
// and administrators may read it: a subkey with its own access list. A
// password kept the old way, in the settings key every user may read, moves
// there on first use, as it is, so that the move sends nothing.
TEST_F(ClientUpdate, TheMachinesPasswordMovesWhereOnlyTheSystemAndAdministratorsMayReadIt) {
  // An access list on the settings key that every subkey would inherit.
  ASSERT_TRUE(SetMachineKeyAccess("D:(A;CI;KA;;;WD)"));
  struct Restore {
    ~Restore() { EXPECT_TRUE(SetMachineKeyAccess("D:(A;;KA;;;WD)")); }
  } restore;
  server_.SetAddress(kAddress);
  // Written in the clear: protected, then stored in the subkey.
  ASSERT_EQ(Once(), 0u);
  ASSERT_EQ(server_.Updates().size(), 1u);
  ExpectNoSecretStored();
  DWORD type = 0;
  std::string blob;
  ASSERT_TRUE(settings_.GetSecret(type, blob));

  // The layout of an older client: the same blob in the settings key, the
  // subkey not there yet. A wait is running, so the cycle sends nothing.
  ASSERT_EQ(::RegDeleteKeyA(HKEY_LOCAL_MACHINE, (std::string(qvr::kMachineSettingsKey) + "\\" +
                                                 qvr::kSecretSubkey).c_str()),
            ERROR_SUCCESS);
  settings_.SetBinary("Password", blob);
  settings_.SetQword("RetryAfter", static_cast<unsigned long long>(UnixNow() + 3600));
  EXPECT_EQ(Once(), 6u);
  std::string moved;
  EXPECT_FALSE(settings_.Get("Password", type, moved));
  ASSERT_TRUE(settings_.GetSecret(type, moved));
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(moved, blob);
  // The move is no change of the settings: once the wait is over, nothing
  // is sent for an address the server has, and the password still reads.
  settings_.SetQword("RetryAfter", 0);
  EXPECT_EQ(Once(), 0u);
  EXPECT_EQ(server_.Updates().size(), 1u);
  server_.SetAddress("84.17.2.8");
  EXPECT_EQ(Once(), 0u);
  const std::vector<Received> updates = server_.Updates();
  ASSERT_EQ(updates.size(), 2u);
  EXPECT_EQ(updates[1].authorization, kAuthorization);

  // The subkey's access list, read back as far as Wine keeps it.
  HKEY raw = nullptr;
  ASSERT_EQ(::RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                            (std::string(qvr::kMachineSettingsKey) + "\\" + qvr::kSecretSubkey).c_str(),
                            0, READ_CONTROL, &raw),
            ERROR_SUCCESS);
  UniqueHkey secret(raw);
  PSECURITY_DESCRIPTOR raw_descriptor = nullptr;
  PACL dacl = nullptr;
  ASSERT_EQ(::GetSecurityInfo(secret.Get(), SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &dacl, nullptr, &raw_descriptor),
            static_cast<DWORD>(ERROR_SUCCESS));
  platform::win32::UniqueLocal<PSECURITY_DESCRIPTOR> descriptor(raw_descriptor);
  char* sddl = nullptr;
  ASSERT_TRUE(::ConvertSecurityDescriptorToStringSecurityDescriptorA(
      descriptor.Get(), SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &sddl, nullptr));
  platform::win32::UniqueLocal<char*> sddl_text(sddl);
  RecordProperty("secret_key_access_list", sddl);
  std::printf("access list of the password's key as read back: %s\n", sddl);
  ASSERT_NE(dacl, nullptr);
  // Wine keeps the entries set on the key but neither the "protected" flag
  // (it reads back without it) nor any inheritance (measured: it ignores the
  // list given at creation and hands nothing down), so on Wine this shows
  // that the list was set on the key; on Windows, also that the settings
  // key's inheritable entry above did not reach it.
  // Exactly two entries, both allowing full control, for local system and
  // administrators; nothing inherited, nothing for anyone else.
  ASSERT_EQ(dacl->AceCount, 2u) << sddl;
  std::vector<WELL_KNOWN_SID_TYPE> granted;
  for (WORD i = 0; i < dacl->AceCount; ++i) {
    ACE_HEADER* header = nullptr;
    ASSERT_TRUE(::GetAce(dacl, i, reinterpret_cast<void**>(&header)));
    ASSERT_EQ(header->AceType, ACCESS_ALLOWED_ACE_TYPE) << sddl;
    EXPECT_EQ(header->AceFlags & INHERITED_ACE, 0) << sddl;
    const auto* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
    EXPECT_EQ(ace->Mask & KEY_ALL_ACCESS, static_cast<DWORD>(KEY_ALL_ACCESS)) << sddl;
    PSID sid = const_cast<DWORD*>(&ace->SidStart);
    for (WELL_KNOWN_SID_TYPE kind : {WinLocalSystemSid, WinBuiltinAdministratorsSid}) {
      if (::IsWellKnownSid(sid, kind)) granted.push_back(kind);
    }
  }
  std::sort(granted.begin(), granted.end());
  EXPECT_EQ(granted, (std::vector<WELL_KNOWN_SID_TYPE>{WinLocalSystemSid, WinBuiltinAdministratorsSid}))
      << sddl;
}

TEST_F(ClientUpdate, EachFailureClassHasItsExitCodeAndSendsNoUpdate) {
  struct Row {
    const char* label;
    const char* setting;  // changed from the working set-up
    std::string value;
    const char* address;  // the check-IP answer
    DWORD exit_code;
    bool logged;
  };
  const Row rows[] = {
      {"no server", "Server", "", kAddress, 2, false},
      {"no host name", "HostName", " , ", kAddress, 2, false},
      {"no password", "Password", "", kAddress, 2, false},
      {"a check-IP URL of another scheme", "CheckIPUrl", "ftp://checkip.example.net/", kAddress, 2,
       false},
      {"an unknown provider", "Provider", "NoSuchProvider", kAddress, 2, false},
      {"a private address", nullptr, "", "192.168.1.20", 5, true},
      {"a documentation address", nullptr, "", "198.51.100.7", 5, true},
      {"IPv6 where v4 is asked", nullptr, "", "2001:db8::7", 5, true},
      {"garbage address", nullptr, "", "not an address", 5, true},
      {"nothing listening", "Server", "127.0.0.1:1", kAddress, 5, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    Configure();
    ::DeleteFileA(folder_.File(kEventLogFile).c_str());
    if (row.setting) settings_.Set(row.setting, row.value);
    server_.SetAddress(row.address);
    EXPECT_EQ(Once(), row.exit_code);
    EXPECT_EQ(server_.Updates().size(), 0u);
    EXPECT_EQ(LogEvents(folder_.File(kEventLogFile)).size(), row.logged ? 1u : 0u);
    if (row.exit_code == 5) {
      // Network trouble: a short, bounded retry.
      const long long retry_after = static_cast<long long>(settings_.GetNumber("RetryAfter"));
      EXPECT_GT(retry_after, UnixNow());
      EXPECT_LE(retry_after, UnixNow() + 60);
    }
  }
}

TEST_F(ClientUpdate, TheServiceRunsACycleAndStopsOnRequest) {
  RemoveServiceIfPresent();
  server_.SetAddress(kAddress);
  UniqueServiceHandle manager(::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  ASSERT_TRUE(manager) << ::GetLastError();
  const std::string binary = Quoted(exe_) + " " + kServiceSwitch;
  UniqueServiceHandle service(::CreateServiceA(
      manager.Get(), kServiceName, kServiceName, SERVICE_ALL_ACCESS,
      SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS, SERVICE_DEMAND_START,
      SERVICE_ERROR_IGNORE, binary.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr));
  ASSERT_TRUE(service) << ::GetLastError();
  ASSERT_TRUE(StartAndWaitRunning(service.Get()));

  EXPECT_TRUE(WaitFor([&] { return !server_.Updates().empty(); }));
  EXPECT_TRUE(WaitFor([&] { return settings_.GetString("LastAddress") == kAddress; }));
  SERVICE_STATUS status{};
  ASSERT_TRUE(::ControlService(service.Get(), SERVICE_CONTROL_STOP, &status)) << ::GetLastError();
  EXPECT_TRUE(WaitFor([&] {
    return ::QueryServiceStatus(service.Get(), &status) && status.dwCurrentState == SERVICE_STOPPED;
  }, 10000));
  EXPECT_EQ(status.dwWin32ExitCode, static_cast<DWORD>(NO_ERROR));
  ::DeleteService(service.Get());
  service.Reset();
  RemoveServiceIfPresent();

  ASSERT_EQ(server_.Updates().size(), 1u);
  EXPECT_EQ(server_.Updates()[0].authorization, kAuthorization);
  EXPECT_EQ(LogEvents(folder_.File(kEventLogFile)),
            (std::vector<std::string>{
                "service started",
                "Default: update home.example.org, office.example.org to 84.17.2.7: good",
                "service stopped"}));
  ExpectNoSecretStored();
}

struct ChildTextSearch {
  const char* class_name;
  std::vector<std::string> texts;
};

// A named stdcall function: on x86 a capture-less lambda converts only to a
// cdecl pointer, and EnumChildWindows calls stdcall.
BOOL CALLBACK CollectChildText(HWND child, LPARAM param) {
  auto* search = reinterpret_cast<ChildTextSearch*>(param);
  char name[64] = {};
  ::GetClassNameA(child, name, sizeof name);
  if (lstrcmpiA(name, search->class_name) == 0) search->texts.push_back(WindowText(child));
  return TRUE;
}

// The texts of a window's child controls of one class.
std::vector<std::string> ChildTexts(HWND window, const char* class_name) {
  ChildTextSearch search{class_name, {}};
  ::EnumChildWindows(window, CollectChildText, reinterpret_cast<LPARAM>(&search));
  return search.texts;
}

bool HasLine(HWND window, const std::string& line) {
  for (const std::string& text : ChildTexts(window, "Static")) {
    if (text == line) return true;
  }
  return false;
}

TEST_F(ClientUpdate, TheWindowShowsTheUpdateAndStoresEditedSettingsProtected) {
  server_.SetAddress(kAddress);
  Process client(Quoted(exe_));
  ASSERT_TRUE(client.started());
  const std::string caption = std::string(kCaptionPrefix) + "v2.2.1";
  HWND window = WaitForWindow(kWindowClass, caption.c_str(), client.id());
  ASSERT_NE(window, nullptr);

  EXPECT_TRUE(WaitFor([&] { return HasLine(window, std::string("Address: ") + kAddress); }));
  EXPECT_TRUE(HasLine(window, std::string("Host name: ") + kHosts));
  bool result_shown = false;
  for (const std::string& text : ChildTexts(window, "Static")) {
    result_shown = result_shown ||
                   (text.rfind("Last result: ", 0) == 0 && Contains(text, "to 84.17.2.7: good"));
  }
  EXPECT_TRUE(result_shown);
  EXPECT_EQ(server_.Updates().size(), 1u);

  // A new password through the settings dialog.
  HWND button = ::FindWindowExA(window, nullptr, "Button", "&Settings...");
  ASSERT_NE(button, nullptr);
  ::PostMessageA(button, BM_CLICK, 0, 0);
  HWND dialog = WaitForWindow("#32770", "Orvex QVR Settings", client.id());
  ASSERT_NE(dialog, nullptr);
  // The dialog exists before it has filled its fields; it shows once it has.
  EXPECT_TRUE(WaitFor([&] { return ::IsWindowVisible(dialog) != FALSE; }, 10000));
  char server_text[256] = {};
  ::GetDlgItemTextA(dialog, IDC_SERVER, server_text, sizeof server_text);
  EXPECT_EQ(std::string(server_text), server_.HostAndPort());
  // Settings from before IPv6 was offered: IPv4 on, IPv6 off.
  EXPECT_EQ(::IsDlgButtonChecked(dialog, IDC_IPV4), static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(::IsDlgButtonChecked(dialog, IDC_IPV6), static_cast<UINT>(BST_UNCHECKED));
  // Typed, as keys arrive (WM_CHAR), beyond ASCII and beyond the ANSI code
  // page (the euro sign is in 1252, the c with caron is not): fields read as
  // ANSI text would lose or replace what the code page lacks. (Wine keeps an
  // ANSI dialog's fields in Unicode too, so this shows how the fields are
  // read, not which kind of dialog holds them.)
  const auto type_into = [&](int id, const wchar_t* text) {
    HWND edit = ::GetDlgItem(dialog, id);
    ::SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    for (const wchar_t* c = text; *c; ++c) ::PostMessageW(edit, WM_CHAR, *c, 1);
  };
  type_into(IDC_PASSWORD, L"n3w s\u010decret\u20ac");
  type_into(IDC_USERNAME, L"t\u00ebster");
  ::PostMessageA(::GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
  EXPECT_TRUE(WaitFor([&] { return !::IsWindow(dialog); }, 10000));

  DWORD type = 0;
  std::string stored;
  EXPECT_FALSE(settings_.Get("Password", type, stored));
  ASSERT_TRUE(settings_.GetSecret(type, stored));
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  EXPECT_FALSE(Contains(stored, "n3w s"));
  EXPECT_FALSE(Contains(stored, "\xE2\x82\xAC"));
  EXPECT_EQ(settings_.GetText("UserName"), "t\xC3\xABster");
  EXPECT_EQ(settings_.GetString("Server"), server_.HostAndPort());
  EXPECT_EQ(settings_.GetString("HostName"), kHosts);
  EXPECT_EQ(settings_.GetNumber("Interval"), 10u);
  EXPECT_EQ(settings_.GetNumber("IPv4"), 1u);
  EXPECT_EQ(settings_.GetNumber("IPv6"), 0u);

  // A new password is a new account: the same address goes once more, so
  // that the server judges the new credentials now rather than at the next
  // change of address.
  // The server sees the request before the client logs its answer: wait for
  // the log line, so that the shutdown below comes after it.
  EXPECT_TRUE(WaitFor([&] { return server_.Updates().size() == 2; }));
  EXPECT_TRUE(WaitFor([&] { return LogEvents(folder_.File(kEventLogFile)).size() >= 4; }));
  DWORD_PTR answer = 1;
  ASSERT_TRUE(::SendMessageTimeoutA(window, kShutdownMessage, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer));
  EXPECT_EQ(client.WaitExit(10000), 0u);
  ASSERT_EQ(server_.Updates().size(), 2u);
  // The provider gets the UTF-8 bytes of what was typed.
  EXPECT_EQ(server_.Updates()[1].credentials, "t\xC3\xABster:n3w s\xC4\x8D" "ecret\xE2\x82\xAC");
  const std::vector<std::string> log = LogEvents(folder_.File(kEventLogFile));
  EXPECT_EQ(log, (std::vector<std::string>{
                     "started", "Default: update home.example.org, office.example.org to 84.17.2.7: good",
                     "settings changed",
                     "Default: update home.example.org, office.example.org to 84.17.2.7 (settings changed): good",
                     "shutdown requested", "stopped"}));
  EXPECT_FALSE(Contains(Log(), "n3w s"));
  EXPECT_FALSE(Contains(Log(), server_.Updates()[1].authorization.substr(6)));
}

// ---- The settings dialog's fields per preset

std::string ItemText(HWND dialog, int id) {
  char text[1024] = {};
  const UINT n = ::GetDlgItemTextA(dialog, id, text, sizeof text);
  return std::string(text, n);
}

bool Shown(HWND dialog, int id) { return ::IsWindowVisible(::GetDlgItem(dialog, id)) != FALSE; }

// Picks a preset as the user does: the list's entry, then the notification
// the list sends its dialog.
void ChooseProvider(HWND dialog, std::string_view name) {
  const auto presets = qvr::dyndns::Providers();
  WPARAM index = 0;
  while (index < presets.size() && presets[index].name != name) ++index;
  HWND list = ::GetDlgItem(dialog, IDC_PROVIDER);
  ::SendMessageA(list, CB_SETCURSEL, index, 0);
  ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_PROVIDER, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
}

HWND WaitForBox(const Process& client, HWND dialog) {
  HWND box = nullptr;
  WaitFor([&] {
    for (HWND found = nullptr;
         (found = ::FindWindowExA(nullptr, found, "#32770", "Orvex QVR Settings")) != nullptr;) {
      DWORD owner = 0;
      ::GetWindowThreadProcessId(found, &owner);
      if (owner == client.id() && found != dialog && ::IsWindowVisible(found)) box = found;
    }
    return box != nullptr;
  }, 10000);
  return box;
}

void TypeInto(HWND dialog, int id, const wchar_t* text) {
  HWND edit = ::GetDlgItem(dialog, id);
  ::SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
  for (const wchar_t* c = text; *c; ++c) ::PostMessageW(edit, WM_CHAR, *c, 1);
}

// Walks the list of presets in a dialog opened on the stored Custom
// settings: each shows the fields its row names, with their labels and the
// hint of what to create, laid out clear of each other; the dyndns2 ones
// exactly as the dialog has always looked. `shots` are pictured.
void ExpectEachPresetsFields(HWND dialog, const std::vector<std::string>& shots,
                             const std::string& shot_suffix) {
  // As the stored Custom settings open it: the dyndns2 layout of always.
  RECT as_opened{};
  ::GetWindowRect(dialog, &as_opened);
  const RECT check_url_as_opened = ClientRectOf(dialog, ::GetDlgItem(dialog, IDC_CHECKIPURL));
  EXPECT_FALSE(Shown(dialog, IDC_CREATEHINT));
  EXPECT_FALSE(Shown(dialog, IDC_ZONE));
  EXPECT_FALSE(Shown(dialog, IDC_SECRET2));

  for (const qvr::dyndns::Provider& preset : qvr::dyndns::Providers()) {
    SCOPED_TRACE(std::string(preset.name));
    ChooseProvider(dialog, preset.name);
    const qvr::ProviderFields* fields = qvr::FieldsFor(preset);
    ASSERT_NE(fields, nullptr);
    struct Field {
      const qvr::FieldLabel& label;
      int label_id, edit_id;
    };
    const Field rows[] = {{fields->server, IDC_SERVERLABEL, IDC_SERVER},
                          {fields->zone, IDC_ZONELABEL, IDC_ZONE},
                          {fields->host_names, IDC_HOSTLABEL, IDC_HOSTNAME},
                          {fields->user_name, IDC_USERLABEL, IDC_USERNAME},
                          {fields->password, IDC_PASSWORDLABEL, IDC_PASSWORD},
                          {fields->second_secret, IDC_SECRET2LABEL, IDC_SECRET2}};
    for (const Field& row : rows) {
      SCOPED_TRACE(row.edit_id);
      EXPECT_EQ(Shown(dialog, row.edit_id), row.label.shown());
      EXPECT_EQ(Shown(dialog, row.label_id), row.label.shown());
      if (row.label.shown()) {
        EXPECT_EQ(ItemText(dialog, row.label_id), row.label.label);
      }
    }
    EXPECT_EQ(Shown(dialog, IDC_CREATEHINT), !fields->create_hint.empty());
    if (!fields->create_hint.empty()) {
      EXPECT_EQ(ItemText(dialog, IDC_CREATEHINT), fields->create_hint);
    }
    ExpectLaidOut(dialog);
    if (fields->provider.empty()) {
      // A dyndns2 preset looks exactly as it always did.
      RECT now{};
      ::GetWindowRect(dialog, &now);
      EXPECT_EQ(now.bottom - now.top, as_opened.bottom - as_opened.top);
      const RECT check_url = ClientRectOf(dialog, ::GetDlgItem(dialog, IDC_CHECKIPURL));
      EXPECT_TRUE(::EqualRect(&check_url_as_opened, &check_url));
      EXPECT_EQ(ItemText(dialog, IDC_USERHINT), preset.user_hint);
    }
    if (std::find(shots.begin(), shots.end(), preset.name) != shots.end()) {
      ::UpdateWindow(dialog);
      ::Sleep(200);
      EXPECT_TRUE(test_support::SaveWindowShot(
          dialog, ShotPath("client-settings-" + std::string(preset.name) + shot_suffix)));
    }
  }

}

TEST_F(ClientUpdate, TheSettingsDialogShowsEachPresetsFieldsAndChecksThemBeforeSaving) {
  settings_.Set("Zone", "old.example.com");
  Process client(Quoted(exe_) + " " + qvr::kSettingsSwitch);
  ASSERT_TRUE(client.started());
  HWND dialog = WaitForWindow("#32770", "Orvex QVR Settings", client.id());
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(WaitFor([&] { return ::IsWindowVisible(dialog) != FALSE; }, 10000));
  ExpectEachPresetsFields(dialog, {"DuckDNS", "FreeDNS", "Cloudflare", "Porkbun"}, "");

  // A token with a blank (a slip of the copy) is refused, the field named;
  // the dialog stays with what was typed and nothing is saved.
  DWORD type = 0;
  // The stored password, wherever it is kept now.
  const auto stored_password = [&] {
    std::string in_key, in_subkey;
    settings_.Get("Password", type, in_key);
    settings_.GetSecret(type, in_subkey);
    return in_key + "|" + in_subkey;
  };
  const std::string secret_before = stored_password();
  ASSERT_NE(secret_before, "|");
  ChooseProvider(dialog, "DuckDNS");
  TypeInto(dialog, IDC_HOSTNAME, L"home, office");
  TypeInto(dialog, IDC_PASSWORD, L"0b7c1a2e-9f3d 4c5b");
  ::PostMessageA(::GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
  HWND box = WaitForBox(client, dialog);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(ItemText(box, 0xFFFF),
            "The token is the text the provider generated, pasted whole: at least 16 characters, "
            "without blanks or line breaks.");
  ::PostMessageA(::GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
  EXPECT_TRUE(WaitFor([&] { return !::IsWindow(box); }, 10000));
  EXPECT_TRUE(::IsWindow(dialog));
  EXPECT_EQ(ItemText(dialog, IDC_HOSTNAME), "home, office");
  EXPECT_EQ(ItemText(dialog, IDC_PASSWORD), "0b7c1a2e-9f3d 4c5b");
  EXPECT_EQ(settings_.GetString("Provider"), "");
  EXPECT_EQ(settings_.GetString("HostName"), kHosts);
  EXPECT_EQ(stored_password(), secret_before);

  // Left empty, the password stored for Custom is not taken as the token.
  TypeInto(dialog, IDC_PASSWORD, L"");
  ::PostMessageA(::GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
  box = WaitForBox(client, dialog);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(ItemText(box, 0xFFFF),
            "The stored secret belongs to the provider chosen before: enter the token for this "
            "one.");
  ::PostMessageA(::GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
  EXPECT_TRUE(WaitFor([&] { return !::IsWindow(box); }, 10000));

  // FreeDNS with IPv6: both records' tokens, protected where the password is.
  ChooseProvider(dialog, "FreeDNS");
  TypeInto(dialog, IDC_HOSTNAME, L"home.mooo.com");
  TypeInto(dialog, IDC_PASSWORD, L"Ab1Cd2Ef3Gh4Ij5Kl6Mn7Op");
  TypeInto(dialog, IDC_SECRET2, L"Zy9Xw8Vu7Ts6Rq5Po4Nm3Lk");
  ::SendMessageA(::GetDlgItem(dialog, IDC_IPV6), BM_SETCHECK, BST_CHECKED, 0);
  ::PostMessageA(::GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
  EXPECT_TRUE(WaitFor([&] { return !::IsWindow(dialog); }, 10000));
  EXPECT_EQ(client.WaitExit(10000), 0u);
  EXPECT_EQ(settings_.GetText("Provider"), "FreeDNS");
  EXPECT_EQ(settings_.GetText("HostName"), "home.mooo.com");
  EXPECT_EQ(settings_.GetNumber("IPv6"), 1u);
  std::string data;
  // Fields the preset does not show are not kept behind the user's back.
  EXPECT_FALSE(settings_.Get("Zone", type, data));
  EXPECT_EQ(settings_.GetText("UserName"), "");
  EXPECT_EQ(settings_.GetText("Server"), "");
  EXPECT_FALSE(settings_.Get("Password", type, data));
  EXPECT_FALSE(settings_.Get("Password2", type, data));
  ASSERT_TRUE(settings_.GetSecret(type, data));
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  EXPECT_FALSE(Contains(data, "Ab1Cd2Ef3Gh4"));
  qvr::Settings stored = qvr::ReadSettings();
  std::string token;
  ASSERT_TRUE(qvr::ReadPassword(stored, token));
  EXPECT_EQ(token, "Ab1Cd2Ef3Gh4Ij5Kl6Mn7Op");
  ASSERT_TRUE(qvr::ReadSecondSecret(stored, token));
  EXPECT_EQ(token, "Zy9Xw8Vu7Ts6Rq5Po4Nm3Lk");
  HKEY secret = nullptr;
  ASSERT_EQ(::RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                            (std::string(qvr::kSettingsKey) + "\\" + qvr::kSecretSubkey).c_str(), 0,
                            KEY_QUERY_VALUE, &secret),
            ERROR_SUCCESS);
  UniqueHkey owned(secret);
  char blob[4096];
  DWORD size = sizeof blob;
  ASSERT_EQ(::RegQueryValueExA(secret, "Password2", nullptr, &type, reinterpret_cast<BYTE*>(blob),
                               &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  EXPECT_FALSE(Contains(std::string(blob, size), "Zy9Xw8Vu7Ts6"));

  // A preset with a zone, once this client has one: the zone written, the
  // key and its secret key protected.
  if (qvr::dyndns::FindProvider("Porkbun") == nullptr) return;
  Process again(Quoted(exe_) + " " + qvr::kSettingsSwitch);
  dialog = WaitForWindow("#32770", "Orvex QVR Settings", again.id());
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(WaitFor([&] { return ::IsWindowVisible(dialog) != FALSE; }, 10000));
  ChooseProvider(dialog, "Porkbun");
  TypeInto(dialog, IDC_ZONE, L"example.com");
  TypeInto(dialog, IDC_HOSTNAME, L"home.example.com, example.com");
  TypeInto(dialog, IDC_PASSWORD, L"pk1_0123456789abcdef0123");
  TypeInto(dialog, IDC_SECRET2, L"sk1_fedcba9876543210fedc");
  ::PostMessageA(::GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
  EXPECT_TRUE(WaitFor([&] { return !::IsWindow(dialog); }, 10000));
  EXPECT_EQ(again.WaitExit(10000), 0u);
  EXPECT_EQ(settings_.GetText("Provider"), "Porkbun");
  EXPECT_EQ(settings_.GetText("Zone"), "example.com");
  stored = qvr::ReadSettings();
  ASSERT_TRUE(qvr::ReadPassword(stored, token));
  EXPECT_EQ(token, "pk1_0123456789abcdef0123");
  ASSERT_TRUE(qvr::ReadSecondSecret(stored, token));
  EXPECT_EQ(token, "sk1_fedcba9876543210fedc");
  size = sizeof blob;
  ASSERT_EQ(::RegQueryValueExA(secret, "Password2", nullptr, &type, reinterpret_cast<BYTE*>(blob),
                               &size),
            ERROR_SUCCESS);
  EXPECT_FALSE(Contains(std::string(blob, size), "sk1_fedcba"));
}

TEST_F(ClientUpdate, EachPresetsFieldsFitTheSettingsDialogAtTwiceTheScale) {
  ScaleForNewPrograms scale(192);
  ASSERT_TRUE(scale.set());
  Process client(Quoted(exe_) + " " + qvr::kSettingsSwitch);
  ASSERT_TRUE(client.started());
  HWND dialog = WaitForWindow("#32770", "Orvex QVR Settings", client.id());
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(WaitFor([&] { return ::IsWindowVisible(dialog) != FALSE; }, 10000));
  // The template's 260 units wide: about 390 pixels at 96 DPI, twice that
  // here.
  RECT client_area{};
  ::GetClientRect(dialog, &client_area);
  EXPECT_GT(client_area.right, 2 * 260) << "the dialog is not at 192 DPI";
  ExpectEachPresetsFields(dialog, {"FreeDNS", "Porkbun"}, "-192dpi");
  ::PostMessageA(::GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
  EXPECT_EQ(client.WaitExit(10000), 1u);
}

TEST_F(ClientUpdate, CheckPagesAreAskedInTurnUntilOneGivesAPublicAddress) {
  server_.SetCheck("down", "status 500");
  server_.SetCheck("private", "10.1.2.3\n");
  server_.SetCheck("good", "84.17.2.9\n");
  settings_.Set("CheckIPUrl", server_.CheckUrl("down") + " " + server_.CheckUrl("private") + ", " +
                                  server_.CheckUrl("good"));
  // Three runs: each starts with another page, and only the good one's
  // address is ever sent, once.
  std::vector<std::string> first_asked;
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    const size_t before = server_.Requests("/check/").size();
    EXPECT_EQ(Once(), 0u);
    const std::vector<Received> checks = server_.Requests("/check/");
    ASSERT_GT(checks.size(), before);
    first_asked.push_back(checks[before].target);
    EXPECT_EQ(checks.back().target, "/check/good");
  }
  std::sort(first_asked.begin(), first_asked.end());
  EXPECT_EQ(first_asked,
            (std::vector<std::string>{"/check/down", "/check/good", "/check/private"}));
  const std::vector<Received> updates = server_.Updates();
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].target,
            "/nic/update?hostname=home.example.org,office.example.org&myip=84.17.2.9");

  // No page answers with a public address: nothing is sent, and the log
  // says so.
  server_.SetCheck("good", "100.64.0.1");
  ::DeleteFileA(folder_.File(kEventLogFile).c_str());
  EXPECT_EQ(Once(), 5u);
  EXPECT_EQ(server_.Updates().size(), 1u);
  const std::vector<std::string> log = LogEvents(folder_.File(kEventLogFile));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(Contains(log[0], "no address check answered")) << log[0];
}

TEST_F(ClientUpdate, ChangedSettingsAndAnOldUpdateSendTheSameAddressOnce) {
  server_.SetAddress(kAddress);
  ASSERT_EQ(Once(), 0u);
  ASSERT_EQ(server_.Updates().size(), 1u);
  const long long first_update = static_cast<long long>(settings_.GetNumber("LastUpdate"));
  EXPECT_GE(first_update, UnixNow() - 120);

  // A host added with the address unchanged: one update of the new name
  // alone (the others hold the address already), then none.
  settings_.Set("HostName", std::string(kHosts) + ", new.example.org");
  EXPECT_EQ(Once(), 0u);
  EXPECT_EQ(Once(), 0u);
  std::vector<Received> updates = server_.Updates();
  ASSERT_EQ(updates.size(), 2u);
  EXPECT_EQ(updates[1].target, "/nic/update?hostname=new.example.org&myip=84.17.2.7");
  // Blanks in the list are no change.
  settings_.Set("HostName", " home.example.org,office.example.org ,new.example.org");
  EXPECT_EQ(Once(), 0u);
  EXPECT_EQ(server_.Updates().size(), 2u);

  // The last accepted update moved back past the refresh age, in a state
  // from before records were kept per name: every name is read as holding
  // the address since then, and gets one refresh, and not again.
  settings_.Delete("HeldRecords");
  settings_.Delete("HeldFor");
  settings_.SetQword("LastUpdate", static_cast<unsigned long long>(UnixNow() - 26LL * 24 * 3600));
  server_.SetAnswer("nochg {ip}\nnochg {ip}\nnochg {ip}");
  EXPECT_EQ(Once(), 0u);
  EXPECT_EQ(Once(), 0u);
  updates = server_.Updates();
  ASSERT_EQ(updates.size(), 3u);
  EXPECT_EQ(updates[2].target,
            "/nic/update?hostname=home.example.org,office.example.org,new.example.org&myip=84.17.2.7");
  EXPECT_GE(static_cast<long long>(settings_.GetNumber("LastUpdate")), UnixNow() - 120);
  const std::vector<std::string> log = LogEvents(folder_.File(kEventLogFile));
  ASSERT_EQ(log.size(), 3u);
  EXPECT_TRUE(Contains(log[1], "(settings changed): good")) << log[1];
  EXPECT_TRUE(Contains(log[2], "(refresh): nochg")) << log[2];

  // Refresh off: however old the last update, nothing is sent.
  settings_.SetDword("RefreshDays", 0);
  settings_.SetQword("LastUpdate", static_cast<unsigned long long>(UnixNow() - 400LL * 24 * 3600));
  EXPECT_EQ(Once(), 0u);
  EXPECT_EQ(server_.Updates().size(), 3u);
}

TEST_F(ClientUpdate, NamesTheServerAcceptedAreNotSentAgainAfterAFailureOfAnother) {
  settings_.Set("HostName", std::string(kHosts) + ", third.example.org");
  server_.SetAddress(kAddress);
  server_.SetAnswer("good {ip}\nnochg {ip}\ndnserr");
  EXPECT_EQ(Once(), 4u);
  // The window's line names the name that failed.
  EXPECT_TRUE(Contains(settings_.GetString("LastResult"), "[failed: third.example.org: dnserr]"))
      << settings_.GetString("LastResult");
  // Kept per name, one text per record; an older client's values say
  // nothing was accepted for the whole list.
  DWORD type = 0;
  std::string held;
  ASSERT_TRUE(settings_.Get("HeldRecords", type, held));
  EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));
  std::string ascii;
  for (char c : held) ascii += c == '\0' ? '|' : c;  // read through the ANSI form
  EXPECT_TRUE(Contains(ascii, "\t84.17.2.7\thome.example.org|")) << ascii;
  EXPECT_TRUE(Contains(ascii, "\t84.17.2.7\toffice.example.org|")) << ascii;
  EXPECT_FALSE(Contains(ascii, "third")) << ascii;
  EXPECT_EQ(settings_.GetString("LastAddress"), "");

  // After the back-off, the third name alone.
  settings_.Delete("RetryAfter");
  server_.SetAnswer("good {ip}");
  EXPECT_EQ(Once(), 0u);
  const std::vector<Received> updates = server_.Updates();
  ASSERT_EQ(updates.size(), 2u);
  EXPECT_EQ(updates[1].target, "/nic/update?hostname=third.example.org&myip=84.17.2.7");
  EXPECT_EQ(settings_.GetString("LastAddress"), kAddress);
  EXPECT_EQ(Once(), 0u);
  EXPECT_EQ(server_.Updates().size(), 2u);

  // The state as a client before per-name records left it: every name
  // reads as accepted, and nothing is sent.
  settings_.Delete("HeldRecords");
  settings_.Delete("HeldFor");
  EXPECT_EQ(Once(), 0u);
  EXPECT_EQ(server_.Updates().size(), 2u);
  EXPECT_TRUE(settings_.Get("HeldRecords", type, held));
}

TEST_F(ClientUpdate, TheSecondTokenIsProtectedBesideThePassword) {
  const auto save = [](const char* token6, bool forget) {
    qvr::EditedSettings edited;
    edited.provider = "FreeDNS";
    edited.host_name = "home.mooo.com";
    edited.check_ip_url = "http://127.0.0.1/checkip";
    edited.password = qvr::Secret("a-record-token");
    edited.second_secret = qvr::Secret(token6);
    edited.forget_second_secret = forget;
    return qvr::SaveEditedSettings(edited);
  };
  ASSERT_EQ(save("aaaa-record-token", false), static_cast<DWORD>(ERROR_SUCCESS));
  // In the subkey only the system and administrators may read, protected.
  HKEY secret = nullptr;
  ASSERT_EQ(::RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                            (std::string(qvr::kSettingsKey) + "\\" + qvr::kSecretSubkey).c_str(), 0,
                            KEY_QUERY_VALUE, &secret),
            ERROR_SUCCESS);
  UniqueHkey owned(secret);
  DWORD type = 0;
  char blob[4096];
  DWORD size = sizeof blob;
  ASSERT_EQ(::RegQueryValueExA(secret, "Password2", nullptr, &type, reinterpret_cast<BYTE*>(blob), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  EXPECT_FALSE(Contains(std::string(blob, size), "aaaa-record"));
  DWORD data_type = 0;
  std::string data;
  EXPECT_FALSE(settings_.Get("Password2", data_type, data));

  qvr::Settings s = qvr::ReadSettings();
  EXPECT_TRUE(s.second_secret_set);
  std::string token;
  ASSERT_TRUE(qvr::ReadSecondSecret(s, token));
  EXPECT_EQ(token, "aaaa-record-token");
  // Another token is another account: every name is sent again.
  const std::uint64_t account = s.account;
  ASSERT_EQ(save("other-aaaa-token", false), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_NE(qvr::ReadSettings().account, account);
  // An empty one keeps it; asked to, it goes.
  ASSERT_EQ(save("", false), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_TRUE(qvr::ReadSettings().second_secret_set);
  ASSERT_EQ(save("", true), static_cast<DWORD>(ERROR_SUCCESS));
  s = qvr::ReadSettings();
  EXPECT_FALSE(s.second_secret_set);
  EXPECT_FALSE(qvr::ReadSecondSecret(s, token));
  // The password itself stays.
  EXPECT_TRUE(s.password_set);
}

TEST_F(ClientUpdate, HttpStatusesOfTheUpdateHaveTheirExitCodesAndStates) {
  struct Row {
    unsigned status;
    const char* retry_after;
    DWORD exit_code;
    const char* blocked;     // the stop kept, or "" for none
    long long min_wait_s;    // RetryAfter at least this far ahead (0: none kept)
    long long max_wait_s;
    const char* logged;      // part of the log line
  };
  const Row rows[] = {
      {401, "", 3, "badauth", 0, 0, "HTTP 401 (badauth) (the user name or password is wrong)"},
      {403, "", 3, "badauth", 0, 0, "HTTP 403 (badauth)"},
      {404, "", 3, "HTTP 404", 0, 0, "HTTP 404 (the server or path is wrong)"},
      {302, "", 3, "HTTP 302", 0, 0, "HTTP 302 (the server or path is wrong)"},
      {500, "", 4, "", 30 * 60 - 5, 30 * 60 + 60, "HTTP 500 (the server has a problem)"},
      {429, "120", 4, "", 120 - 5, 120 + 60, "HTTP 429"},
  };
  int round = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.status);
    Configure();
    ::DeleteFileA(folder_.File(kEventLogFile).c_str());
    const std::string address = "84.17.5." + std::to_string(10 + round++);
    server_.SetAddress(address);
    server_.SetStatus(row.status, row.retry_after, row.status == 302 ? "/nic/elsewhere" : "");
    const size_t updates_before = server_.Requests("/nic/").size();
    const long long start = UnixNow();
    EXPECT_EQ(Once(), row.exit_code);
    // Exactly the one update: a redirect is not followed.
    EXPECT_EQ(server_.Requests("/nic/").size(), updates_before + 1);
    EXPECT_EQ(settings_.GetString("Blocked"), row.blocked);
    EXPECT_EQ(settings_.GetString("LastAddress"), "");
    const long long retry_after = static_cast<long long>(settings_.GetNumber("RetryAfter"));
    if (row.min_wait_s == 0) {
      EXPECT_EQ(retry_after, 0);
    } else {
      EXPECT_GE(retry_after, start + row.min_wait_s);
      EXPECT_LE(retry_after, UnixNow() + row.max_wait_s);
    }
    const std::vector<std::string> log = LogEvents(folder_.File(kEventLogFile));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(Contains(log[0], row.logged)) << log[0];
    // A stop holds, a wait holds: the next run sends nothing.
    EXPECT_EQ(Once(), row.blocked[0] ? 3u : 6u);
    EXPECT_EQ(server_.Requests("/nic/").size(), updates_before + 1);
  }
  server_.SetStatus(200);
}

// The client as the service for one test: created and started here, stopped
// and removed at the end however the test ends.
class ServiceRun {
 public:
  explicit ServiceRun(const std::string& exe) {
    RemoveServiceIfPresent();
    UniqueServiceHandle manager(::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    EXPECT_TRUE(manager) << ::GetLastError();
    if (!manager) return;
    const std::string binary = Quoted(exe) + " " + kServiceSwitch;
    service_.Reset(::CreateServiceA(
        manager.Get(), kServiceName, kServiceName, SERVICE_ALL_ACCESS,
        SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS, SERVICE_DEMAND_START,
        SERVICE_ERROR_IGNORE, binary.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_TRUE(service_) << ::GetLastError();
    running_ = service_ && StartAndWaitRunning(service_.Get());
  }
  ServiceRun(const ServiceRun&) = delete;
  ServiceRun& operator=(const ServiceRun&) = delete;
  ~ServiceRun() {
    // Our handle would keep a deleted service in the manager's list.
    service_.Reset();
    RemoveServiceIfPresent();
  }
  bool running() const { return running_; }

 private:
  UniqueServiceHandle service_;
  bool running_ = false;
};

TEST_F(ClientUpdate, TheServiceActsOnASettingsEditWithinSecondsButNotOnItsOwnState) {
  settings_.Set("CheckIPUrl", "http://" + server_.HostAndPort() + "/checkip");
  // A first run protects the password written in the clear; the service's
  // own rewrite of it would otherwise be one more change of an edited value.
  server_.SetAddress("84.17.2.1");
  ASSERT_EQ(Once(), 0u);
  server_.SetAddress("84.17.2.2");
  {
    ServiceRun service(exe_);
    ASSERT_TRUE(service.running());
    ASSERT_TRUE(WaitFor([&] { return settings_.GetString("LastAddress") == "84.17.2.2"; }));
    ASSERT_EQ(server_.Updates().size(), 2u);

    // The cycles write values like this one into the same key: a change of
    // one is no reason for a cycle, however long we give it.
    const size_t checks = server_.Requests("/checkip").size();
    settings_.Set("LastResult", "written by hand");
    ::Sleep(5000);
    EXPECT_EQ(server_.Requests("/checkip").size(), checks);

    // An edit is acted on within seconds, not at the next interval, and with
    // the address of that moment.
    server_.SetAddress("84.17.2.3");
    settings_.Set("HostName", "home.example.org");
    EXPECT_TRUE(WaitFor([&] { return server_.Updates().size() >= 3; }, 10000));
  }
  const std::vector<Received> updates = server_.Updates();
  ASSERT_EQ(updates.size(), 3u);
  EXPECT_EQ(updates[2].target, "/nic/update?hostname=home.example.org&myip=84.17.2.3");
  EXPECT_EQ(updates[2].authorization, kAuthorization);
  EXPECT_EQ(LogEvents(folder_.File(kEventLogFile)),
            (std::vector<std::string>{
                "Default: update home.example.org, office.example.org to 84.17.2.1: good",
                "service started",
                "Default: update home.example.org, office.example.org to 84.17.2.2: good",
                "Default: update home.example.org to 84.17.2.3: good", "service stopped"}));
}


// A password in the machine's secret subkey under an access list that lets
// only the local system read or change it, and administrators (this test)
// change the list and remove the key: what an unelevated user meets.
void PutMachineSecretBeyondReach() {
  const std::string path = std::string(qvr::kMachineSettingsKey) + "\\" + qvr::kSecretSubkey;
  ASSERT_EQ(::RegSetKeyValueA(HKEY_LOCAL_MACHINE, path.c_str(), qvr::kSecretValue, REG_BINARY, "blob", 4),
            ERROR_SUCCESS);
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorA(
      "D:P(A;;KA;;;SY)(A;;SDWD;;;BA)", SDDL_REVISION_1, &descriptor, nullptr));
  platform::win32::UniqueLocal<PSECURITY_DESCRIPTOR> owned(descriptor);
  HKEY secret = nullptr;
  ASSERT_EQ(::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, WRITE_DAC, &secret), ERROR_SUCCESS);
  UniqueHkey open(secret);
  ASSERT_EQ(::RegSetKeySecurity(secret, DACL_SECURITY_INFORMATION, descriptor), ERROR_SUCCESS);
}

// A user without administrator rights (or an administrator's unelevated
// window) may read the machine's settings but not change them. Wine runs
// everything as an administrator; a read-only access list on the key stands
// in for the missing rights, as far as Wine enforces one.
TEST_F(ClientUpdate, WithoutTheRightToChangeTheMachinesSettingsTheyAreShownAndNeverDoubled) {
  settings_.Set("LastResult", "update home.example.org to 84.17.9.9: good");
  settings_.Set("LastResultTime", "2026-01-02 03:04:05");
  settings_.Set("CurrentAddress", "84.17.9.9");
  ::RegDeleteKeyA(HKEY_CURRENT_USER, qvr::kSettingsKey);
  ASSERT_FALSE(KeyExists(HKEY_CURRENT_USER, qvr::kSettingsKey));
  // The password where this user may not read it: the window shows the
  // settings as complete all the same. The list lets administrators (this
  // test) remove the key, not read it.
  ASSERT_EQ(::RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, qvr::kMachineSettingsKey, "Password"),
            ERROR_SUCCESS);
  {
    const std::string path = std::string(qvr::kMachineSettingsKey) + "\\" + qvr::kSecretSubkey;
    ASSERT_NO_FATAL_FAILURE(PutMachineSecretBeyondReach());
    HKEY read = nullptr;
    EXPECT_EQ(::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, &read),
              ERROR_ACCESS_DENIED);
    if (read) ::RegCloseKey(read);
  }
  ASSERT_TRUE(SetMachineKeyAccess("D:(A;;KR;;;WD)"));
  struct Restore {
    ~Restore() { EXPECT_TRUE(SetMachineKeyAccess("D:(A;;KA;;;WD)")); }
  } restore;
  HKEY probe = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, qvr::kSettingsKey, 0, KEY_READ | KEY_WRITE, &probe) ==
      ERROR_SUCCESS) {
    UniqueHkey opened(probe);
    GTEST_SKIP() << "this Wine does not enforce a read-only access list on a key";
  }

  // "-once" leaves them to the service: a cycle here could not keep its
  // state and would send the same address again and again.
  EXPECT_EQ(Once(), 7u);

  Process client(Quoted(exe_));
  const std::string caption = std::string(kCaptionPrefix) + "v2.2.1";
  HWND window = WaitForWindow(kWindowClass, caption.c_str(), client.id());
  ASSERT_NE(window, nullptr);
  // No service runs here: the window says so rather than that it updates.
  EXPECT_TRUE(WaitFor(
      [&] { return HasLine(window, "The service that makes the updates is not running"); }, 10000));
  EXPECT_TRUE(HasLine(window, "Orvex QVR v2.2.1  (the computer's settings, read-only)"));
  EXPECT_TRUE(HasLine(window, std::string("Host name: ") + kHosts));
  EXPECT_TRUE(HasLine(window, "Address: 84.17.9.9"));
  EXPECT_TRUE(HasLine(window,
                      "Last result: 2026-01-02 03:04:05  update home.example.org to 84.17.9.9: good"));
  // The service's next result shows at once, not at the window's next cycle.
  settings_.Set("LastResult", "update home.example.org to 84.17.9.10: good");
  EXPECT_TRUE(WaitFor([&] {
    return HasLine(window,
                   "Last result: 2026-01-02 03:04:05  update home.example.org to 84.17.9.10: good");
  }, 10000));

  // Settings... starts the client once more, elevated, for the dialog alone:
  // the dialog is another process's, and the window waits for it to end.
  HWND button = ::FindWindowExA(window, nullptr, "Button", "&Settings...");
  ASSERT_NE(button, nullptr);
  ::PostMessageA(button, BM_CLICK, 0, 0);
  HWND dialog = nullptr;
  EXPECT_TRUE(WaitFor([&] {
    for (HWND found = nullptr;
         (found = ::FindWindowExA(nullptr, found, "#32770", "Orvex QVR Settings")) != nullptr;) {
      DWORD owner = 0;
      ::GetWindowThreadProcessId(found, &owner);
      if (owner != client.id()) dialog = found;
    }
    return dialog != nullptr;
  }));
  EXPECT_EQ(WaitForWindow("#32770", "Orvex QVR Settings", client.id(), 0), nullptr);
  if (dialog) {
    DWORD dialog_process = 0;
    ::GetWindowThreadProcessId(dialog, &dialog_process);
    UniqueHandle elevated(::OpenProcess(SYNCHRONIZE, FALSE, dialog_process));
    ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
    EXPECT_TRUE(elevated && ::WaitForSingleObject(elevated.Get(), 10000) == WAIT_OBJECT_0);
  }
  DWORD_PTR answer = 1;
  ASSERT_TRUE(::SendMessageTimeoutA(window, kShutdownMessage, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer));
  EXPECT_EQ(client.WaitExit(10000), 0u);

  EXPECT_TRUE(server_.Requests().empty());
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, qvr::kSettingsKey));
  // Nothing of the machine's settings was written by the window.
  EXPECT_EQ(settings_.GetString("LastResult"), "update home.example.org to 84.17.9.10: good");
}

// Installed in a folder named beyond the ANSI code page: the cycle logs
// beside the program, and the uninstaller started from there (through its
// copy, which is told the folder) removes the folder.
TEST_F(ClientUpdate, AFolderNamedBeyondTheCodePageIsLoggedInAndUninstalledFrom) {
  UnicodeScratchFolder install;
  const std::string exe = install.AddClient(ClientV221());
  server_.SetAddress(kAddress);
  {
    Process client(Quoted(exe) + " -once");
    EXPECT_EQ(client.WaitExit(60000), 0u);
  }
  EXPECT_EQ(LogEvents(install.File(kEventLogFile)),
            (std::vector<std::string>{"Default: update home.example.org, office.example.org to 84.17.2.7: good"}));
  ASSERT_EQ(server_.Updates().size(), 1u);

  Process uninstall(Quoted(exe) + " " + qvr::kUninstallSwitch + " " + qvr::kQuietUninstallSwitch);
  EXPECT_EQ(uninstall.WaitExit(60000), 0u);
  EXPECT_EQ(::GetFileAttributesW(install.wide().c_str()), INVALID_FILE_ATTRIBUTES);
}

// A write the registry refuses after the key opened for writing: the
// password's subkey lets administrators change its access list but not its
// values (the service's own key, made by someone else). The dialog says so
// in the system's words, keeps what was typed, and stores nothing else.
TEST_F(ClientUpdate, ASettingsWriteTheRegistryRefusesIsReportedAndTheDialogStaysOpen) {
  const std::string path = std::string(qvr::kMachineSettingsKey) + "\\" + qvr::kSecretSubkey;
  ASSERT_NO_FATAL_FAILURE(PutMachineSecretBeyondReach());
  HKEY probe = nullptr;
  if (::RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE | WRITE_DAC,
                        nullptr, &probe, nullptr) == ERROR_SUCCESS) {
    UniqueHkey opened(probe);
    GTEST_SKIP() << "this Wine does not enforce the access list on a key";
  }
  // The settings key itself stays writable: the dialog is the one to edit.
  settings_.Set("UserName", "tester");

  Process client(Quoted(exe_) + " -settings");
  HWND dialog = WaitForWindow("#32770", "Orvex QVR Settings", client.id());
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(WaitFor([&] { return ::IsWindowVisible(dialog) != FALSE; }, 10000));
  ::SetDlgItemTextW(dialog, IDC_PASSWORD, L"n3w s\u010decret");
  ::SetDlgItemTextW(dialog, IDC_USERNAME, L"someone else");
  ::PostMessageA(::GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);

  // The message box has the dialog's caption; it is the other such window.
  HWND message = nullptr;
  EXPECT_TRUE(WaitFor([&] {
    for (HWND found = nullptr;
         (found = ::FindWindowExA(nullptr, found, "#32770", "Orvex QVR Settings")) != nullptr;) {
      DWORD owner = 0;
      ::GetWindowThreadProcessId(found, &owner);
      if (owner == client.id() && found != dialog) message = found;
    }
    return message != nullptr;
  }, 10000));
  ASSERT_NE(message, nullptr);
  char reason[256] = {};
  const DWORD length = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        ERROR_ACCESS_DENIED, 0, reason, sizeof reason, nullptr);
  std::string expected_reason(reason, length);
  while (!expected_reason.empty() && (expected_reason.back() == '\n' || expected_reason.back() == '\r')) {
    expected_reason.pop_back();
  }
  ASSERT_FALSE(expected_reason.empty());
  bool said = false;
  for (const std::string& text : ChildTexts(message, "Static")) {
    said = said || (Contains(text, "The settings could not be saved") && Contains(text, expected_reason));
  }
  EXPECT_TRUE(said) << "expected the system's reason: " << expected_reason;
  ::PostMessageA(message, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
  EXPECT_TRUE(WaitFor([&] { return !::IsWindow(message); }, 10000));

  // Still open, with what was typed, the password too.
  EXPECT_TRUE(::IsWindow(dialog));
  wchar_t typed[64] = {};
  ::GetDlgItemTextW(dialog, IDC_PASSWORD, typed, 64);
  EXPECT_EQ(std::wstring(typed), L"n3w s\u010decret");
  ::GetDlgItemTextW(dialog, IDC_USERNAME, typed, 64);
  EXPECT_EQ(std::wstring(typed), L"someone else");
  ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
  client.WaitExit(10000);

  // Nothing of the edit went in: not half of it either.
  EXPECT_EQ(settings_.GetString("UserName"), "tester");
  EXPECT_EQ(settings_.GetString("Password"), kPassword);
}

// "Update now" in the window (and its icon's menu, which sends the same
// command) where the window makes the updates: a cycle at once. It lifts a
// stop the server caused, since the providers expect the user to re-enable
// updates by hand after fixing the account, yet never sends an address the
// server already has.
TEST_F(ClientUpdate, UpdateNowLiftsAServerStopAndSendsOnlyWhatIsDue) {
  Configure();
  const size_t first = server_.Updates().size();
  server_.SetAddress("84.17.5.1");
  server_.SetAnswer("good {ip}\ngood {ip}");
  Process client(Quoted(exe_));
  const std::string caption = std::string(kCaptionPrefix) + "v2.2.1";
  HWND window = WaitForWindow(kWindowClass, caption.c_str(), client.id());
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(WaitFor([&] { return server_.Updates().size() == first + 1; }));
  const auto update_now = [&] {
    DWORD_PTR answer = 0;
    ASSERT_TRUE(::SendMessageTimeoutA(window, WM_COMMAND, MAKEWPARAM(IDC_UPDATE_NOW, 0), 0,
                                      SMTO_ABORTIFHUNG, 5000, &answer));
  };

  // A new address meets a stopping answer: updates stop.
  const std::string changed = "84.17.5.2";
  server_.SetAddress(changed);
  server_.SetAnswer("badauth");
  update_now();
  ASSERT_TRUE(WaitFor([&] { return settings_.GetString("Blocked") == "badauth"; }));
  EXPECT_EQ(server_.Updates().size(), first + 2);

  // The user fixed the account: one update, of the address the server lacks.
  server_.SetAnswer("good {ip}\ngood {ip}");
  update_now();
  EXPECT_TRUE(WaitFor([&] { return server_.Updates().size() == first + 3; }));
  EXPECT_TRUE(WaitFor([&] { return settings_.GetString("LastAddress") == changed; }));
  EXPECT_EQ(settings_.GetString("Blocked"), "");
  ASSERT_EQ(server_.Updates().size(), first + 3);
  EXPECT_TRUE(Contains(server_.Updates().back().target, "myip=" + changed));

  // Again: a cycle runs (the address is checked), and nothing is sent.
  const size_t checks = server_.Requests("/checkip").size();
  update_now();
  EXPECT_TRUE(WaitFor([&] { return server_.Requests("/checkip").size() > checks; }));
  ::Sleep(1000);
  EXPECT_EQ(server_.Updates().size(), first + 3);

  // A stop is lifted at most once a minute, however often the user asks: a
  // quick series of refused requests is what providers block for.
  server_.SetAddress("84.17.5.3");
  server_.SetAnswer("badauth");
  update_now();
  ASSERT_TRUE(WaitFor([&] { return server_.Updates().size() == first + 4; }));
  EXPECT_TRUE(WaitFor([&] { return settings_.GetString("Blocked") == "badauth"; }));
  const size_t checks_stopped = server_.Requests("/checkip").size();
  update_now();
  ::Sleep(2000);
  EXPECT_EQ(server_.Requests("/checkip").size(), checks_stopped);
  EXPECT_EQ(server_.Updates().size(), first + 4);
  EXPECT_EQ(settings_.GetString("Blocked"), "badauth");

  DWORD_PTR answer = 1;
  ASSERT_TRUE(::SendMessageTimeoutA(window, kShutdownMessage, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer));
  EXPECT_EQ(client.WaitExit(10000), 0u);
  const std::string log = Log();
  EXPECT_TRUE(Contains(log, "update now")) << log;
  EXPECT_TRUE(Contains(log, "to " + changed + ": badauth")) << log;
  EXPECT_TRUE(Contains(log, "to " + changed + ": good")) << log;
}

// Any local user may send the service its Update now control, as fast as
// they can. It runs one cycle a minute at most and drops the rest without
// a log line (each cycle asks the check pages, and the log is on the system
// drive), and it never lifts a stop of the machine's settings: the window
// does that where it has the right to change them, before it asks.
TEST_F(ClientUpdate, TheServiceTakesUpdateNowOnceAMinuteAndLiftsNoStopItself) {
  Configure();
  const size_t first = server_.Updates().size();
  server_.SetAddress("84.17.6.1");
  server_.SetAnswer("good {ip}\ngood {ip}");
  ServiceRun service(exe_);
  ASSERT_TRUE(service.running());
  ASSERT_TRUE(WaitFor([&] { return server_.Updates().size() == first + 1; }));
  const auto ask_service = [] {
    UniqueServiceHandle manager(::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
    UniqueServiceHandle client_service(
        manager ? ::OpenServiceA(manager.Get(), kServiceName, SERVICE_USER_DEFINED_CONTROL)
                : nullptr);
    SERVICE_STATUS status{};
    EXPECT_TRUE(client_service &&
                ::ControlService(client_service.Get(), qvr::kUpdateNowControl, &status))
        << ::GetLastError();
  };
  const auto update_now_lines = [&] {
    size_t lines = 0;
    for (const std::string& event : LogEvents(folder_.File(kEventLogFile))) {
      lines += event == "update now" ? 1 : 0;
    }
    return lines;
  };

  // The first request of a minute runs a cycle: the new address meets a
  // stopping answer.
  server_.SetAddress("84.17.6.2");
  server_.SetAnswer("badauth");
  ask_service();
  ASSERT_TRUE(WaitFor([&] { return settings_.GetString("Blocked") == "badauth"; }));
  EXPECT_EQ(server_.Updates().size(), first + 2);
  EXPECT_EQ(update_now_lines(), 1u);

  // A stream of requests within the minute: no cycle, no log line, and the
  // stop stays.
  server_.SetAnswer("good {ip}\ngood {ip}");
  const size_t checks = server_.Requests("/checkip").size();
  for (int i = 0; i < 20; ++i) ask_service();
  ::Sleep(2000);
  EXPECT_EQ(server_.Requests("/checkip").size(), checks);
  EXPECT_EQ(server_.Updates().size(), first + 2);
  EXPECT_EQ(settings_.GetString("Blocked"), "badauth");
  EXPECT_EQ(update_now_lines(), 1u);

  // The window of a user who may change the machine's settings (everybody
  // under Wine) lifts the stop itself, at once; the service's cycle waits
  // for the minute all the same.
  Process client(Quoted(exe_));
  const std::string caption = std::string(kCaptionPrefix) + "v2.2.1";
  HWND window = WaitForWindow(kWindowClass, caption.c_str(), client.id());
  ASSERT_NE(window, nullptr);
  DWORD_PTR answer = 0;
  ASSERT_TRUE(::SendMessageTimeoutA(window, WM_COMMAND, MAKEWPARAM(IDC_UPDATE_NOW, 0), 0,
                                    SMTO_ABORTIFHUNG, 5000, &answer));
  EXPECT_TRUE(WaitFor([&] { return settings_.GetString("Blocked").empty(); }));
  ::Sleep(1000);
  EXPECT_EQ(server_.Requests("/checkip").size(), checks);
  EXPECT_EQ(update_now_lines(), 1u);
  ASSERT_TRUE(::SendMessageTimeoutA(window, kShutdownMessage, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer));
  EXPECT_EQ(client.WaitExit(10000), 0u);
  EXPECT_TRUE(Contains(Log(), "update now (asked of the service)")) << Log();
}

TEST_F(ClientUpdate, TheProxySettingCarriesEveryRequestThroughTheNamedProxy) {
  // Nothing listens on port 1: an answer can only come through the proxy,
  // which our server plays, answering the absolute targets as its own. The
  // target's host differs from the proxy's: Wine's WinHTTP sends the short
  // form ("/checkip") to a proxy on the same host name, which would hide
  // whether the request was addressed to a proxy at all.
  settings_.Set("Server", "127.0.0.2:1");
  settings_.Set("CheckIPUrl", "http://127.0.0.2:1/checkip");
  settings_.Set("Proxy", server_.HostAndPort());
  server_.SetAddress("84.17.2.1");
  EXPECT_EQ(Once(), 0u);
  const std::vector<Received> requests = server_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].target, "http://127.0.0.2:1/checkip");
  EXPECT_EQ(requests[0].authorization, "");
  EXPECT_EQ(requests[1].target,
            "http://127.0.0.2:1/nic/update?hostname=home.example.org,office.example.org"
            "&myip=84.17.2.1");
  EXPECT_EQ(requests[1].authorization, kAuthorization);
  EXPECT_EQ(settings_.GetString("LastAddress"), "84.17.2.1");
}

// What an earlier client stored: the password's bytes protected for the
// machine, with the client's entropy and no marker.
std::string ProtectedAsBefore(const std::string& bytes) {
  static const char kEntropy[] = "Orvex QVR dyndns password";
  DATA_BLOB in{static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
  DATA_BLOB entropy{sizeof kEntropy - 1, reinterpret_cast<BYTE*>(const_cast<char*>(kEntropy))};
  DATA_BLOB out{};
  if (!::CryptProtectData(&in, L"", &entropy, nullptr, nullptr,
                          CRYPTPROTECT_UI_FORBIDDEN | CRYPTPROTECT_LOCAL_MACHINE, &out)) {
    ADD_FAILURE() << "CryptProtectData " << ::GetLastError();
    return {};
  }
  std::string blob(reinterpret_cast<const char*>(out.pbData), out.cbData);
  ::LocalFree(out.pbData);
  return blob;
}

std::string Unprotected(const std::string& blob) {
  static const char kEntropy[] = "Orvex QVR dyndns password";
  DATA_BLOB in{static_cast<DWORD>(blob.size()), reinterpret_cast<BYTE*>(const_cast<char*>(blob.data()))};
  DATA_BLOB entropy{sizeof kEntropy - 1, reinterpret_cast<BYTE*>(const_cast<char*>(kEntropy))};
  DATA_BLOB out{};
  if (!::CryptUnprotectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
    return "(unreadable)";
  }
  std::string text(reinterpret_cast<const char*>(out.pbData), out.cbData);
  ::LocalFree(out.pbData);
  return text;
}

// "p\u00e4ss" in the ANSI code page, as an earlier client's dialog read it;
// empty where that code page has no "\u00e4".
std::string AnsiPass() {
  const wchar_t wide[] = L"p\u00e4ss";
  char ansi[16] = {};
  BOOL lossy = FALSE;
  const int n = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, 4, ansi, sizeof ansi,
                                      nullptr, &lossy);
  return n > 0 && !lossy ? std::string(ansi, static_cast<size_t>(n)) : std::string();
}

TEST_F(ClientUpdate, TextBeyondAsciiIsSentAsUtf8AndHostNamesInTheirIdnaForm) {
  const std::string marker("\0UTF-8\0", 7);
  struct Row {
    const char* label;
    const char* user;       // UTF-8, written as UTF-16
    std::string password;   // written as described by `stored`
    enum { kClearText, kOldBlob } stored;
    const char* hosts;      // UTF-8, written as UTF-16
    const char* credentials;  // what the server decodes
    const char* names;        // the hostname parameter sent
    bool blob_rewritten;      // an old blob is stored again, marked
  };
  const std::string ansi = AnsiPass();
  ASSERT_FALSE(ansi.empty()) << "the ANSI code page " << ::GetACP() << " has no a-umlaut";
  const Row rows[] = {
      {"clear text beyond ASCII", "t\xC3\xABster", "p\xC3\xA4ssw\xC3\xB6rd\xE2\x82\xAC",
       Row::kClearText, "home.example.org", "t\xC3\xABster:p\xC3\xA4ssw\xC3\xB6rd\xE2\x82\xAC",
       "home.example.org", true},
      {"an earlier client's ANSI blob is converted once", "tester", ansi, Row::kOldBlob,
       "home.example.org", "tester:p\xC3\xA4ss", "home.example.org", true},
      {"an earlier client's ASCII blob stays as it is", "tester", "s3cret", Row::kOldBlob,
       "home.example.org", "tester:s3cret", "home.example.org", false},
      {"names in their IDNA form", "tester", "s3cret", Row::kClearText,
       "B\xC3\x9C" "CHER.example, home.example.org, \xE4\xBE\x8B\xE3\x81\x88.example", "tester:s3cret",
       "xn--bcher-kva.example,home.example.org,xn--r8jz45g.example", true},
  };
  int round = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    Configure();
    settings_.SetText("UserName", row.user);
    settings_.SetText("HostName", row.hosts);
    std::string old_blob;
    if (row.stored == Row::kOldBlob) {
      old_blob = ProtectedAsBefore(row.password);
      settings_.SetBinary("Password", old_blob);
    } else {
      settings_.SetText("Password", row.password);
    }
    // Twice, with a new address each time: the second sends the same
    // credentials from what the first stored, and stores nothing again.
    std::string first_blob;
    for (int run = 0; run < 2; ++run) {
      SCOPED_TRACE(run);
      const std::string address = "84.17.9." + std::to_string(10 + round++);
      server_.SetAddress(address);
      const size_t before = server_.Updates().size();
      EXPECT_EQ(Once(), 0u);
      const std::vector<Received> updates = server_.Updates();
      ASSERT_EQ(updates.size(), before + 1);
      EXPECT_EQ(updates.back().credentials, row.credentials);
      EXPECT_EQ(updates.back().target,
                std::string("/nic/update?hostname=") + row.names + "&myip=" + address);
      // The machine's password, moved where only the system and
      // administrators may read it.
      DWORD type = 0;
      std::string blob;
      EXPECT_FALSE(settings_.Get("Password", type, blob));
      ASSERT_TRUE(settings_.GetSecret(type, blob));
      EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
      if (run == 0) {
        first_blob = blob;
        EXPECT_EQ(blob != old_blob, row.blob_rewritten);
        const std::string password = std::string(row.credentials).substr(std::string(row.credentials).find(':') + 1);
        EXPECT_EQ(Unprotected(blob), row.blob_rewritten ? marker + password : row.password);
      } else {
        EXPECT_EQ(blob, first_blob);
      }
    }
  }

  // A name without an IDNA form (a label too long once converted, or one
  // whose conversion is no host name) refuses the cycle before anything is
  // sent, and says so once, not at every interval.
  for (const char* hosts : {"home.example.org, \xC3\xBC" "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.example",
                            "a b\xC3\xBC.example"}) {
    SCOPED_TRACE(hosts);
    Configure();
    settings_.SetText("HostName", hosts);
    ::DeleteFileA(folder_.File(kEventLogFile).c_str());
    const size_t before = server_.Requests().size();
    EXPECT_EQ(Once(), 2u);
    EXPECT_EQ(Once(), 2u);
    EXPECT_EQ(server_.Requests().size(), before);
    const std::vector<std::string> log = LogEvents(folder_.File(kEventLogFile));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(Contains(log[0], "has no international (IDNA) form; nothing was sent")) << log[0];
    EXPECT_TRUE(Contains(settings_.GetText("LastResult"), "IDNA"));
  }
}

// A further account saved as the dialog saves it, at the second server.
DWORD SaveAccount(const char* name, bool new_account, const Dyndns2Server& server,
                  const std::string& hosts, const std::string& check_url) {
  qvr::EditedSettings edited;
  edited.account_name = name;
  edited.new_account = new_account;
  edited.server = server.HostAndPort();
  edited.host_name = hosts;
  edited.user_name = "worker";
  // An edit keeps the stored password: a new one is another account to the
  // server, which gets every name again.
  if (new_account) edited.password = qvr::Secret("w0rk pass");
  edited.check_ip_url = check_url;
  return qvr::SaveEditedSettings(edited);
}

TEST_F(ClientUpdate, TodaysSettingsKeyIsTheFirstAccountAsItStands) {
  server_.SetAddress(kAddress);
  ASSERT_EQ(Once(), 0u);
  const std::vector<qvr::Settings> accounts = qvr::ReadAccounts();
  ASSERT_EQ(accounts.size(), 1u);
  EXPECT_TRUE(accounts[0].first_account);
  EXPECT_EQ(accounts[0].account_name, qvr::kFirstAccountDefaultName);
  EXPECT_EQ(accounts[0].server, server_.HostAndPort());
  EXPECT_EQ(accounts[0].host_name, kHosts);
  EXPECT_EQ(accounts[0].state.last_address, kAddress);
  // Read and used, the key gains no value and no subkey of the accounts.
  DWORD type = 0;
  std::string data;
  EXPECT_FALSE(settings_.Get("AccountName", type, data));
  HKEY key = nullptr;
  ASSERT_EQ(::RegOpenKeyExA(HKEY_LOCAL_MACHINE, qvr::kSettingsKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  UniqueHkey owned(key);
  DWORD subkeys = 0;
  ASSERT_EQ(::RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subkeys, 1u);  // the machine's secrets alone
  // The one account is not removed while it is the first of several, and
  // no second account takes its name.
  ASSERT_EQ(SaveAccount("default", true, server_, "x.example.org", CheckIpUrl()),
            static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(SaveAccount("Secret", true, server_, "x.example.org", CheckIpUrl()),
            static_cast<DWORD>(ERROR_INVALID_NAME));
  EXPECT_EQ(qvr::ReadAccounts().size(), 1u);
}

TEST_F(ClientUpdate, TwoAccountsShareOneCheckAndAnAccountComesAndGoesWhileTheServiceRuns) {
  Dyndns2Server work;
  ASSERT_NE(work.port(), 0);
  server_.SetAddress(kAddress);
  ASSERT_EQ(SaveAccount("Work", true, work, "work.example.net", CheckIpUrl()),
            static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_EQ(SaveAccount("work", true, work, "work.example.net", CheckIpUrl()),
            static_cast<DWORD>(ERROR_ALREADY_EXISTS));

  // Both accounts from one address check, each to its own server with its
  // own credentials; each log line names its account.
  EXPECT_EQ(Once(), 0u);
  EXPECT_EQ(server_.Requests("/checkip").size(), 1u);
  ASSERT_EQ(server_.Updates().size(), 1u);
  const std::vector<Received> work_updates = work.Updates();
  ASSERT_EQ(work_updates.size(), 1u);
  EXPECT_EQ(work_updates[0].target, "/nic/update?hostname=work.example.net&myip=84.17.2.7");
  // base64("worker:w0rk pass")
  EXPECT_EQ(work_updates[0].authorization, "Basic d29ya2VyOncwcmsgcGFzcw==");
  EXPECT_EQ(LogEvents(folder_.File(kEventLogFile)),
            (std::vector<std::string>{
                "Default: update home.example.org, office.example.org to 84.17.2.7: good",
                "Work: update work.example.net to 84.17.2.7: good"}));
  // The account's secret is the machine's, beside the first one's, and its
  // state is its own.
  std::string blob;
  EXPECT_EQ(qvr::ReadMachineSecret(blob, qvr::kSecretValue, "Work"), qvr::SecretRead::kFound);
  EXPECT_FALSE(Contains(blob, "w0rk"));
  const std::vector<qvr::Settings> accounts = qvr::ReadAccounts();
  ASSERT_EQ(accounts.size(), 2u);
  EXPECT_EQ(accounts[1].account_name, "Work");
  EXPECT_FALSE(accounts[1].first_account);
  EXPECT_EQ(accounts[1].state.last_address, kAddress);
  EXPECT_EQ(accounts[1].check_ip_url, CheckIpUrl());

  // One account alone, by name; a name no account has is said so.
  work.SetAnswer("badauth");
  server_.SetAddress("84.17.2.8");
  EXPECT_EQ(Process(Quoted(exe_) + " -once WORK").WaitExit(60000), 3u);
  EXPECT_EQ(server_.Updates().size(), 1u);
  EXPECT_EQ(work.Updates().size(), 2u);
  EXPECT_EQ(Process(Quoted(exe_) + " -once Nobody").WaitExit(60000),
            static_cast<DWORD>(qvr::kUnknownAccountExitCode));
  // Every account: the stop of one holds the other back from nothing, and
  // the exit code is the stop's.
  EXPECT_EQ(Once(), 3u);
  EXPECT_EQ(server_.Updates().size(), 2u);
  EXPECT_EQ(work.Updates().size(), 2u);
  EXPECT_TRUE(qvr::ClearStop("work"));
  work.SetAnswer("good {ip}");

  {
    ServiceRun service(exe_);
    ASSERT_TRUE(service.running());
    // Work's stop was lifted: it sends the new address; Default is current.
    ASSERT_TRUE(WaitFor([&] { return work.Updates().size() == 3u; }));
    const size_t checks = server_.Requests("/checkip").size();

    // An account added while the others are current: it alone sends.
    ASSERT_EQ(SaveAccount("Added", true, work, "added.example.net", CheckIpUrl()),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_TRUE(WaitFor([&] { return work.Updates().size() == 4u; }, 15000));
    ::Sleep(2000);
    ASSERT_EQ(work.Updates().size(), 4u);
    EXPECT_EQ(work.Updates()[3].target, "/nic/update?hostname=added.example.net&myip=84.17.2.8");
    EXPECT_EQ(server_.Updates().size(), 2u);
    EXPECT_EQ(server_.Requests("/checkip").size(), checks + 1);

    // Removed while it runs: its key and secrets go, and an edit of another
    // account afterwards is judged for that one alone.
    ASSERT_EQ(qvr::RemoveAccount("added"), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(qvr::ReadMachineSecret(blob, qvr::kSecretValue, "Added"), qvr::SecretRead::kAbsent);
    EXPECT_EQ(qvr::ReadAccounts().size(), 2u);
    EXPECT_EQ(qvr::RemoveAccount("added"), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(qvr::RemoveAccount(""), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
    ASSERT_EQ(SaveAccount("Work", false, work, "work.example.net, more.example.net", CheckIpUrl()),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_TRUE(WaitFor([&] { return work.Updates().size() == 5u; }, 15000));
    ::Sleep(2000);
  }
  const std::vector<Received> updates = work.Updates();
  ASSERT_EQ(updates.size(), 5u);
  EXPECT_EQ(updates[4].target, "/nic/update?hostname=more.example.net&myip=84.17.2.8");
  EXPECT_EQ(server_.Updates().size(), 2u);
  const std::vector<std::string> log = LogEvents(folder_.File(kEventLogFile));
  for (const std::string& line : log) {
    EXPECT_TRUE(line.rfind("Default: ", 0) == 0 || line.rfind("Work: ", 0) == 0 ||
                line.rfind("Added: ", 0) == 0 || line.rfind("service ", 0) == 0 ||
                line.rfind("-once: ", 0) == 0)
        << line;
  }
  ExpectNoSecretStored();
}

}  // namespace
