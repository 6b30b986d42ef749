#include "client/windows/settings.h"

#include "platform/win32/windows_api.h"

#include <cstring>
#include <string_view>

#include "client/core/ascii_text.h"
#include "client/contract.h"
#include "client/core/server_text.h"
#include "client/core/wipe.h"
#include "platform/win32/owned.h"
#include "client/windows/protect.h"
#include "client/windows/secret_store.h"
#include "client/windows/wide_text.h"

namespace qvr {

using platform::win32::UniqueHkey;

namespace {

constexpr REGSAM kAccess = KEY_READ | KEY_WRITE;

bool Opens(HKEY root, const char* path, REGSAM access) {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(root, path, 0, access, &key) != ERROR_SUCCESS) return false;
  UniqueHkey owned(key);
  return true;
}

// What the registry allows this process, as the choice needs it. Only
// opens, never creates: looking must not make a configuration.
StoreChoice Probe() {
  StoreFacts facts;
  facts.machine_writable = Opens(HKEY_LOCAL_MACHINE, kSettingsKey, kAccess);
  facts.machine_exists = facts.machine_writable || Opens(HKEY_LOCAL_MACHINE, kSettingsKey, KEY_READ);
  // A key that is not there yet: whether this process could create it.
  if (!facts.machine_exists) facts.machine_writable = Opens(HKEY_LOCAL_MACHINE, "SOFTWARE", KEY_CREATE_SUB_KEY);
  facts.user_exists = Opens(HKEY_CURRENT_USER, kSettingsKey, KEY_READ);
  return ChooseStore(facts);
}

HKEY RootOf(Store store) { return store == Store::kMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

// The chosen key, for reading and (when the choice allows) writing. With
// `create`, a missing key is created; never a read-only one.
LSTATUS OpenChosen(const StoreChoice& choice, bool create, UniqueHkey& opened) {
  HKEY key = nullptr;
  const REGSAM access = choice.writable ? kAccess : KEY_READ;
  const LONG status =
      create && choice.writable
          ? ::RegCreateKeyExA(RootOf(choice.store), kSettingsKey, 0, nullptr, 0, access, nullptr, &key,
                              nullptr)
          : ::RegOpenKeyExA(RootOf(choice.store), kSettingsKey, 0, access, &key);
  if (status == ERROR_SUCCESS) opened = UniqueHkey(key);
  return status;
}

UniqueHkey OpenChosen(const StoreChoice& choice, bool create) {
  UniqueHkey key;
  (void)OpenChosen(choice, create, key);
  return key;
}

UniqueHkey OpenKeyOf(const Settings& s) { return OpenChosen(s.choice, false); }

// The raw data of a value and its type; false when it is missing. Strings
// come as the registry keeps them, UTF-16, whatever wrote them: an earlier
// client's ANSI write was converted when it was stored.
bool ReadRaw(HKEY key, const char* name, DWORD& type, std::string& data) {
  const std::wstring wide_name = WidenAscii(name);
  DWORD size = 0;
  if (::RegQueryValueExW(key, wide_name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
    return false;
  }
  std::string bytes(size, '\0');
  if (size > 0 && ::RegQueryValueExW(key, wide_name.c_str(), nullptr, &type,
                                     reinterpret_cast<BYTE*>(bytes.data()), &size) != ERROR_SUCCESS) {
    return false;
  }
  bytes.resize(size);
  data = std::move(bytes);
  return true;
}

// The UTF-16 text of raw string data, cut at the first zero.
std::wstring_view WideText(const std::string& data) {
  std::wstring_view text(reinterpret_cast<const wchar_t*>(data.data()), data.size() / sizeof(wchar_t));
  return text.substr(0, text.find(L'\0'));
}

// Reads a string or expandable-string value as UTF-8, unexpanded, cut at
// the first zero; false (and `out` untouched) when it is missing or of
// another type.
bool ReadString(HKEY key, const char* name, std::string& out) {
  DWORD type = 0;
  std::string data;
  if (!ReadRaw(key, name, type, data) || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  NarrowUtf8(WideText(data), out);
  WipeText(data);
  return true;
}

// A DWORD, or a string of decimal digits (as a hand-edited value may be).
bool ReadNumber(HKEY key, const char* name, unsigned long long& out) {
  DWORD type = 0;
  std::string data;
  if (!ReadRaw(key, name, type, data)) return false;
  if (type == REG_DWORD && data.size() == 4) {
    DWORD v = 0;
    memcpy(&v, data.data(), 4);
    out = v;
    return true;
  }
  if (type == REG_QWORD && data.size() == 8) {
    unsigned long long v = 0;
    memcpy(&v, data.data(), 8);
    out = v;
    return true;
  }
  if (type != REG_SZ) return false;
  unsigned long long v = 0;
  std::size_t digits = 0;
  for (wchar_t c : WideText(data)) {
    if (c < L'0' || c > L'9' || ++digits > 9) return false;
    v = v * 10 + static_cast<unsigned>(c - L'0');
  }
  if (digits == 0) return false;
  out = v;
  return true;
}

// A value the cycles wrote themselves: exactly the type and size they write
// (REG_DWORD or REG_QWORD). Anything else was not written by a cycle and is
// ignored as if absent, so that a damaged value cannot set a wait or a stop.
bool ReadStateNumber(HKEY key, const char* name, DWORD expected_type, unsigned long long& out) {
  DWORD type = 0;
  std::string data;
  const std::size_t size = expected_type == REG_QWORD ? 8 : 4;
  if (!ReadRaw(key, name, type, data) || type != expected_type || data.size() != size) return false;
  unsigned long long v = 0;
  memcpy(&v, data.data(), size);
  out = v;
  return true;
}

// As UTF-16, so that any text the user typed is kept as typed.
LSTATUS WriteString(HKEY key, const char* name, const std::string& value) {
  const std::wstring wide = WidenUtf8(value);
  return ::RegSetValueExW(key, WidenAscii(name).c_str(), 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(wide.c_str()),
                   static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
}

LSTATUS WriteDword(HKEY key, const char* name, DWORD value) {
  return ::RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

LSTATUS WriteQword(HKEY key, const char* name, unsigned long long value) {
  return ::RegSetValueExA(key, name, 0, REG_QWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// A value that is not there is as good as deleted.
LSTATUS DeleteValueIfPresent(HKEY key, const char* name) {
  const LSTATUS status = ::RegDeleteValueA(key, name);
  return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

// The first failure of a series of writes; the later ones are still made,
// so that one refused value loses no more than itself.
class Writes {
 public:
  void operator+=(LSTATUS status) {
    if (first_ == ERROR_SUCCESS) first_ = status;
  }
  LSTATUS Status() const { return first_; }

 private:
  LSTATUS first_ = ERROR_SUCCESS;
};

LSTATUS WriteOrDelete(HKEY key, const char* name, const std::string& value) {
  return value.empty() ? DeleteValueIfPresent(key, name) : WriteString(key, name, value);
}

// Stores a protected password where it belongs: the machine's in its own
// subkey, and only then the value every user may read goes; the user's in
// the settings key.
LSTATUS StoreProtected(bool machine, HKEY key, const std::string& blob,
                       const char* name = kSecretValue) {
  if (!machine) {
    return ::RegSetValueExA(key, name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(blob.data()),
                            static_cast<DWORD>(blob.size()));
  }
  const LSTATUS stored = StoreMachineSecret(blob, name);
  if (stored != ERROR_SUCCESS) return stored;
  return DeleteValueIfPresent(key, name);
}

// The machine's password as an older client kept it, a value of the settings
// key that every user may read, goes to its subkey. The bytes move as they
// are, so that the fingerprint of what the server accepted stays the same and
// the move sends nothing. A clear-text value is left to ReadPassword, which
// protects it first.
void MoveOldPassword(HKEY key) {
  for (const char* name : {kSecretValue, kSecondSecretValue}) {
    DWORD type = 0;
    std::string blob;
    if (ReadRaw(key, name, type, blob) && type == REG_BINARY && !blob.empty()) {
      (void)StoreProtected(true, key, blob, name);
    }
  }
}

// The stored password's bytes as the fingerprint counts them, and whether
// there is one. A value in the settings key comes first: for the machine it
// is one not moved yet, which a move would put over the subkey's.
bool StoredPassword(Settings& s, HKEY key, std::string& data, const char* name = kSecretValue) {
  DWORD type = 0;
  if (ReadRaw(key, name, type, data) && !data.empty() && (type == REG_BINARY || type == REG_SZ)) {
    return true;
  }
  WipeText(data);
  if (!s.machine_wide()) return false;
  switch (ReadMachineSecret(data, name)) {
    case SecretRead::kFound: return true;
    case SecretRead::kDenied:
      s.fingerprint_complete = false;
      return true;
    case SecretRead::kAbsent: break;
  }
  return false;
}

// Both fingerprints from the stored secrets' bytes as they are now.
void Identify(Settings& s, HKEY key) {
  std::string password;
  std::string second_secret;
  s.fingerprint_complete = true;
  s.password_set = StoredPassword(s, key, password);
  s.second_secret_set = StoredPassword(s, key, second_secret, kSecondSecretValue);
  std::string both = SecretsIdentity(password, second_secret);
  s.fingerprint = FingerprintOf(s, both);
  s.account = AccountFingerprintOf(s, both);
  WipeText(password);
  WipeText(second_secret);
  WipeText(both);
}

// The records kept per name; a value not of our making reads as none.
void ReadHeld(HKEY key, dyndns::Held& held) {
  DWORD type = 0;
  std::string data;
  unsigned long long account = 0;
  if (!ReadStateNumber(key, "HeldFor", REG_QWORD, account)) return;
  if (!ReadRaw(key, "HeldRecords", type, data) || type != REG_MULTI_SZ) return;
  held.account = account;
  std::wstring_view all(reinterpret_cast<const wchar_t*>(data.data()), data.size() / sizeof(wchar_t));
  while (!all.empty() && held.records.size() < dyndns::kMaxHeldRecords) {
    const auto end = all.find(L'\0');
    const std::wstring_view one = all.substr(0, end);
    all = end == std::wstring_view::npos ? std::wstring_view{} : all.substr(end + 1);
    if (one.empty()) continue;
    std::string text;
    NarrowUtf8(one, text);
    dyndns::HeldRecord record;
    if (dyndns::ReadHeldRecord(text, record)) held.records.push_back(std::move(record));
  }
}

LSTATUS WriteHeld(HKEY key, const dyndns::Held& held) {
  if (held.records.empty()) {
    Writes writes;
    writes += DeleteValueIfPresent(key, "HeldRecords");
    writes += DeleteValueIfPresent(key, "HeldFor");
    return writes.Status();
  }
  std::wstring all;
  for (const dyndns::HeldRecord& record : held.records) {
    all += WidenUtf8(dyndns::HeldRecordText(record));
    all += L'\0';
  }
  all += L'\0';
  Writes writes;
  writes += ::RegSetValueExW(key, L"HeldRecords", 0, REG_MULTI_SZ,
                             reinterpret_cast<const BYTE*>(all.data()),
                             static_cast<DWORD>(all.size() * sizeof(wchar_t)));
  writes += WriteQword(key, "HeldFor", held.account);
  return writes.Status();
}

}  // namespace

Settings ReadSettings() {
  Settings s;
  s.choice = Probe();
  UniqueHkey key = OpenKeyOf(s);
  if (!key) return s;
  HKEY k = key.Get();
  ReadString(k, "Provider", s.provider);
  ReadString(k, "Server", s.server);
  ReadString(k, "Zone", s.zone);
  ReadString(k, "HostName", s.host_name);
  ReadString(k, "UserName", s.user_name);
  unsigned long long flag = 0;
  if (ReadNumber(k, "IPv4", flag)) s.ipv4 = flag != 0;
  if (ReadNumber(k, "IPv6", flag)) s.ipv6 = flag != 0;
  ReadString(k, "IPv6CheckUrl", s.ipv6_check_url);
  if (s.machine_wide() && s.choice.writable) MoveOldPassword(k);
  Identify(s, k);
  ReadString(k, "CheckIPUrl", s.check_ip_url);
  ReadString(k, "Proxy", s.proxy);
  unsigned long long number = 0;
  if (ReadNumber(k, "Interval", number)) s.interval = IntervalOf(number);
  if (ReadNumber(k, "RefreshDays", number)) s.refresh_days = RefreshDaysOf(number);

  ReadString(k, "LastAddress", s.state.last_address);
  if (ReadStateNumber(k, "AcceptedFor", REG_QWORD, number)) s.state.accepted_for = number;
  if (ReadStateNumber(k, "LastUpdate", REG_QWORD, number)) {
    s.state.last_update = static_cast<std::int64_t>(number);
  }
  if (ReadStateNumber(k, "CheckStart", REG_DWORD, number)) {
    s.state.check_start = static_cast<unsigned>(number & 0xffff);
  }
  ReadString(k, "Blocked", s.state.blocked_code);
  if (ReadStateNumber(k, "BlockedFor", REG_QWORD, number)) s.state.blocked_for = number;
  if (ReadStateNumber(k, "RetryAfter", REG_QWORD, number)) {
    s.state.retry_after = static_cast<std::int64_t>(number);
  }
  if (ReadStateNumber(k, "Failures", REG_DWORD, number)) {
    s.state.failures = static_cast<unsigned>(number & dyndns::kMaxCountedFailures);
  }
  ReadString(k, "CurrentAddress", s.current_address);
  ReadString(k, "LastAddress6", s.state.last_address6);
  if (ReadStateNumber(k, "AcceptedFor6", REG_QWORD, number)) s.state.accepted_for6 = number;
  if (ReadStateNumber(k, "LastUpdate6", REG_QWORD, number)) {
    s.state.last_update6 = static_cast<std::int64_t>(number);
  }
  ReadString(k, "CurrentAddress6", s.current_address6);
  ReadHeld(k, s.held);
  ReadString(k, "LastResult", s.last_result);
  ReadString(k, "LastResultTime", s.last_result_time);
  // What an earlier client stored of a server's answer as it was sent.
  s.state.blocked_code = dyndns::PrintableText(s.state.blocked_code);
  s.last_result = dyndns::PrintableText(s.last_result);

  std::string tray;
  s.tray_password_set = ReadString(k, "TrayPassword", tray) && !tray.empty();
  WipeText(tray);
  std::string splash;
  if (ReadString(k, "DisplaySplash", splash)) s.display_splash = splash == "1";
  // A provider that asks for a longer time between updates gets it.
  s.interval = dyndns::ProviderInterval(ProviderOf(s), s.interval);
  return s;
}

namespace {

bool ReadSecret(Settings& s, const char* name, std::string& secret) {
  UniqueHkey key = OpenKeyOf(s);
  if (!key) return false;
  DWORD type = 0;
  std::string data;
  bool ok = false;
  bool store_again = false;
  if (!ReadRaw(key.Get(), name, type, data)) {
    // Moved (or stored) where only the system and administrators may read.
    ok = s.machine_wide() && ReadMachineSecret(data, name) == SecretRead::kFound &&
         UnprotectSecret(data, secret, &store_again);
  } else if (type == REG_BINARY) {
    ok = UnprotectSecret(data, secret, &store_again);
  } else if (type == REG_SZ) {
    NarrowUtf8(WideText(data), secret);
    ok = !secret.empty();
    store_again = ok;
  }
  if (store_again) {
    std::string blob;
    if (s.choice.writable &&
        ProtectSecret(secret, s.machine_wide() ? ProtectScope::kMachine : ProtectScope::kUser, blob) &&
        StoreProtected(s.machine_wide(), key.Get(), blob, name) == ERROR_SUCCESS) {
      Identify(s, key.Get());
    }
    WipeText(blob);
  }
  WipeText(data);
  return ok;
}

}  // namespace

bool ReadPassword(Settings& s, std::string& password) { return ReadSecret(s, kSecretValue, password); }

bool ReadSecondSecret(Settings& s, std::string& second_secret) {
  return ReadSecret(s, kSecondSecretValue, second_secret);
}

LSTATUS SaveState(const Settings& s) {
  if (!s.choice.writable) return ERROR_SUCCESS;
  UniqueHkey key;
  const LSTATUS opened = OpenChosen(s.choice, false, key);
  if (opened != ERROR_SUCCESS) return opened;
  HKEY k = key.Get();
  Writes writes;
  writes += WriteString(k, "LastAddress", s.state.last_address);
  writes += WriteQword(k, "AcceptedFor", s.state.accepted_for);
  writes += WriteQword(k, "LastUpdate", static_cast<unsigned long long>(s.state.last_update));
  writes += WriteDword(k, "CheckStart", s.state.check_start);
  if (s.state.blocked_code.empty()) {
    writes += DeleteValueIfPresent(k, "Blocked");
    writes += DeleteValueIfPresent(k, "BlockedFor");
  } else {
    writes += WriteString(k, "Blocked", s.state.blocked_code);
    writes += WriteQword(k, "BlockedFor", s.state.blocked_for);
  }
  writes += WriteQword(k, "RetryAfter", static_cast<unsigned long long>(s.state.retry_after));
  writes += WriteDword(k, "Failures", s.state.failures);
  writes += WriteString(k, "CurrentAddress", s.current_address);
  // Only where IPv6 was ever used: an IPv4-only key stays as it was.
  writes += WriteOrDelete(k, "LastAddress6", s.state.last_address6);
  if (s.state.last_address6.empty()) {
    writes += DeleteValueIfPresent(k, "AcceptedFor6");
    writes += DeleteValueIfPresent(k, "LastUpdate6");
  } else {
    writes += WriteQword(k, "AcceptedFor6", s.state.accepted_for6);
    writes += WriteQword(k, "LastUpdate6", static_cast<unsigned long long>(s.state.last_update6));
  }
  writes += WriteOrDelete(k, "CurrentAddress6", s.current_address6);
  writes += WriteHeld(k, s.held);
  writes += WriteString(k, "LastResult", s.last_result);
  writes += WriteString(k, "LastResultTime", s.last_result_time);
  return writes.Status();
}

std::uint64_t EditedDigest() {
  const StoreChoice choice = Probe();
  const bool machine = choice.store == Store::kMachine;
  UniqueHkey key = OpenChosen(choice, false);
  if (!key) return 0;
  // Every value but the state the cycles write; a value's name, type and
  // data all count, so any edit (a new value, a changed type) shows.
  static constexpr const char* kEdited[] = {"Provider", "Server",     "HostName", "UserName",
                                            "Password", "CheckIPUrl", "Interval", "RefreshDays",
                                            "Proxy",    "IPv4",       "IPv6",     "IPv6CheckUrl",
                                            "Password2", "Zone"};
  std::string all = machine ? "machine" : "user";
  for (const char* name : kEdited) {
    DWORD type = 0;
    std::string data;
    all += '\xff';
    all += name;
    bool found = ReadRaw(key.Get(), name, type, data);
    // The machine's password counts the same in its subkey as before its
    // move, so that the move is no edit.
    const bool secret_value =
        std::string_view(name) == kSecretValue || std::string_view(name) == kSecondSecretValue;
    if (!found && machine && secret_value) {
      type = REG_BINARY;
      const SecretRead secret = ReadMachineSecret(data, name);
      found = secret != SecretRead::kAbsent;
      if (secret == SecretRead::kDenied) data = "(out of reach)";
    }
    if (found) {
      all += '=' + std::to_string(type) + ':' + data;
      WipeText(data);
    }
  }
  const std::uint64_t digest = dyndns::Fingerprint(all, "", "", "");
  WipeText(all);
  return digest;
}

UniqueHkey OpenSettingsKeyToWatch() {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(RootOf(Probe().store), kSettingsKey, 0, KEY_NOTIFY, &key) != ERROR_SUCCESS) {
    return UniqueHkey();
  }
  return UniqueHkey(key);
}

LSTATUS ForgetBackoff() {
  const StoreChoice choice = Probe();
  if (!choice.writable) return ERROR_SUCCESS;
  UniqueHkey key;
  const LSTATUS opened = OpenChosen(choice, false, key);
  // No key, no back-off to forget.
  if (opened == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (opened != ERROR_SUCCESS) return opened;
  Writes writes;
  writes += DeleteValueIfPresent(key.Get(), "RetryAfter");
  writes += DeleteValueIfPresent(key.Get(), "Failures");
  return writes.Status();
}

bool ClearStop() {
  const StoreChoice choice = Probe();
  if (!choice.writable) return false;
  UniqueHkey key = OpenChosen(choice, false);
  if (!key) return false;
  const bool was_stopped = ::RegDeleteValueA(key.Get(), "Blocked") == ERROR_SUCCESS;
  DeleteValueIfPresent(key.Get(), "BlockedFor");
  return was_stopped;
}

void StopLifter::Lift() {
  constexpr unsigned long long kSpacingMs = 60 * 1000;
  const unsigned long long now = ::GetTickCount64();
  if (last_ != 0 && now - last_ < kSpacingMs) return;
  if (ClearStop()) last_ = now;
}

DWORD SaveEditedSettings(const EditedSettings& edited) {
  const StoreChoice choice = Probe();
  // Never a second configuration beside the machine's: without the right
  // to change it, nothing is saved anywhere.
  if (!choice.writable) return ERROR_ACCESS_DENIED;
  const bool machine = choice.store == Store::kMachine;
  UniqueHkey key;
  const LSTATUS opened = OpenChosen(choice, true, key);
  if (opened != ERROR_SUCCESS) return opened;
  HKEY k = key.Get();
  if (!edited.password.empty()) {
    std::string blob;
    if (!ProtectSecret(edited.password.text(), machine ? ProtectScope::kMachine : ProtectScope::kUser, blob)) {
      const DWORD error = ::GetLastError();
      return error != ERROR_SUCCESS ? error : ERROR_ENCRYPTION_FAILED;
    }
    const LSTATUS stored = StoreProtected(machine, k, blob);
    WipeText(blob);
    if (stored != ERROR_SUCCESS) return stored;
  }
  if (!edited.second_secret.empty()) {
    std::string blob;
    if (!ProtectSecret(edited.second_secret.text(), machine ? ProtectScope::kMachine : ProtectScope::kUser, blob)) {
      const DWORD error = ::GetLastError();
      return error != ERROR_SUCCESS ? error : ERROR_ENCRYPTION_FAILED;
    }
    const LSTATUS stored = StoreProtected(machine, k, blob, kSecondSecretValue);
    WipeText(blob);
    if (stored != ERROR_SUCCESS) return stored;
  } else if (edited.forget_second_secret) {
    const LSTATUS removed = machine ? DeleteMachineSecret(kSecondSecretValue) : ERROR_SUCCESS;
    if (removed != ERROR_SUCCESS) return removed;
    const LSTATUS gone = DeleteValueIfPresent(k, kSecondSecretValue);
    if (gone != ERROR_SUCCESS) return gone;
  }
  Writes writes;
  writes += WriteString(k, "Provider", edited.provider);
  writes += WriteString(k, "Server", edited.server);
  writes += WriteString(k, "HostName", edited.host_name);
  writes += WriteString(k, "UserName", edited.user_name);
  // Only a provider that needs it has one: settings without a zone keep
  // their values as an earlier client wrote them.
  writes += WriteOrDelete(k, "Zone", edited.zone);
  writes += WriteString(k, "CheckIPUrl", edited.check_ip_url);
  writes += WriteString(k, "Proxy", edited.proxy);
  writes += WriteDword(k, "IPv4", edited.ipv4 ? 1 : 0);
  writes += WriteDword(k, "IPv6", edited.ipv6 ? 1 : 0);
  writes += WriteString(k, "IPv6CheckUrl", edited.ipv6_check_url);
  writes += WriteDword(k, "Interval", IntervalOf(edited.interval));
  writes += WriteDword(k, "RefreshDays", RefreshDaysOf(edited.refresh_days));
  // New settings deserve a try now rather than after an old back-off.
  writes += DeleteValueIfPresent(k, "RetryAfter");
  writes += DeleteValueIfPresent(k, "Failures");
  return writes.Status();
}

}  // namespace qvr
