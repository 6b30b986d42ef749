#include "client/windows/settings.h"

#include "platform/win32/windows_api.h"

#include <algorithm>
#include <span>
#include <cstring>
#include <string_view>
#include <utility>

#include "client/core/ascii_text.h"
#include "common/ascii_case.h"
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

// A further account's key below the chosen one; with `create`, made when
// missing (never in a read-only store).
LSTATUS OpenAccountKey(const StoreChoice& choice, HKEY main, const std::string& name, bool create,
                       UniqueHkey& opened) {
  if (!IsPlainAccountName(name)) return ERROR_INVALID_NAME;
  HKEY key = nullptr;
  const REGSAM access = choice.writable ? kAccess : KEY_READ;
  const std::wstring wide = WidenUtf8(name);
  const LONG status = create && choice.writable
                          ? ::RegCreateKeyExW(main, wide.c_str(), 0, nullptr, 0, access, nullptr,
                                              &key, nullptr)
                          : ::RegOpenKeyExW(main, wide.c_str(), 0, access, &key);
  if (status == ERROR_SUCCESS) opened = UniqueHkey(key);
  return status;
}

// The key of the account `s` views: the settings key for the first.
UniqueHkey OpenKeyOf(const Settings& s) {
  UniqueHkey main = OpenChosen(s.choice, false);
  if (!main || s.first_account) return main;
  UniqueHkey account;
  (void)OpenAccountKey(s.choice, main.Get(), s.account_name, false, account);
  return account;
}

// Where the machine keeps an account's secrets (secret_store.h): empty for
// the first account.
std::string SecretAccountOf(const Settings& s) {
  return s.first_account ? std::string() : s.account_name;
}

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
// subkey (a further account's in a subkey of its name there), and only then
// the value every user may read goes; the user's in the account's key.
LSTATUS StoreProtected(bool machine, HKEY key, const std::string& blob,
                       const char* name = kSecretValue, const std::string& account = {}) {
  if (!machine) {
    return ::RegSetValueExA(key, name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(blob.data()),
                            static_cast<DWORD>(blob.size()));
  }
  const LSTATUS stored = StoreMachineSecret(blob, name, account);
  if (stored != ERROR_SUCCESS) return stored;
  return DeleteValueIfPresent(key, name);
}

// The machine's password as an older client kept it (or as a script put it
// into an account's key), a value every user may read, goes to its subkey.
// The bytes move as they are, so that the fingerprint of what the server
// accepted stays the same and the move sends nothing. A clear-text value is
// left to ReadPassword, which protects it first.
void MoveOldPassword(HKEY key, const std::string& account) {
  for (const char* name : {kSecretValue, kSecondSecretValue}) {
    DWORD type = 0;
    std::string blob;
    if (ReadRaw(key, name, type, blob) && type == REG_BINARY && !blob.empty()) {
      (void)StoreProtected(true, key, blob, name, account);
    }
  }
}

// The stored password's bytes as the fingerprint counts them, and whether
// there is one. A value in the account's key comes first: for the machine it
// is one not moved yet, which a move would put over the subkey's.
bool StoredPassword(Settings& s, HKEY key, std::string& data, const char* name = kSecretValue) {
  DWORD type = 0;
  if (ReadRaw(key, name, type, data) && !data.empty() && (type == REG_BINARY || type == REG_SZ)) {
    return true;
  }
  WipeText(data);
  if (!s.machine_wide()) return false;
  switch (ReadMachineSecret(data, name, SecretAccountOf(s))) {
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


// The values every account shares, kept in the settings key itself.
void ReadMachineValues(HKEY main, Settings& s) {
  ReadString(main, "CheckIPUrl", s.check_ip_url);
  ReadString(main, "Proxy", s.proxy);
  ReadString(main, "IPv6CheckUrl", s.ipv6_check_url);
  std::string tray;
  s.tray_password_set = ReadString(main, "TrayPassword", tray) && !tray.empty();
  WipeText(tray);
  std::string splash;
  if (ReadString(main, "DisplaySplash", splash)) s.display_splash = splash == "1";
}

// One account's values and state from its key, under the names an earlier
// client used for its single set.
void ReadAccountValues(HKEY k, Settings& s) {
  ReadString(k, "Provider", s.provider);
  ReadString(k, "Server", s.server);
  ReadString(k, "Zone", s.zone);
  ReadString(k, "HostName", s.host_name);
  ReadString(k, "UserName", s.user_name);
  unsigned long long flag = 0;
  if (ReadNumber(k, "IPv4", flag)) s.ipv4 = flag != 0;
  if (ReadNumber(k, "IPv6", flag)) s.ipv6 = flag != 0;
  if (s.machine_wide() && s.choice.writable) MoveOldPassword(k, SecretAccountOf(s));
  Identify(s, k);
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
  // A provider that asks for a longer time between updates gets it.
  s.interval = dyndns::ProviderInterval(ProviderOf(s), s.interval);
}

std::string StoredFirstName(HKEY main) {
  std::string stored;
  ReadString(main, "AccountName", stored);
  return FirstAccountName(stored);
}

// The further accounts' names, as their subkeys spell them, in name order;
// a subkey whose name is not plain (the machine's "Secret" among them) or
// that repeats the first account's name is no account.
std::vector<std::string> FurtherAccountNames(HKEY main, const std::string& first) {
  std::vector<std::string> names;
  for (DWORD index = 0;; ++index) {
    wchar_t wide[256];
    DWORD length = sizeof wide / sizeof wide[0];
    const LSTATUS status =
        ::RegEnumKeyExW(main, index, wide, &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_MORE_DATA) continue;  // longer than any plain name
    if (status != ERROR_SUCCESS) break;
    std::string name;
    NarrowUtf8(std::wstring_view(wide, length), name);
    if (!IsPlainAccountName(name) || SameAccountName(name, first)) continue;
    names.push_back(std::move(name));
    if (names.size() >= kMaxAccounts) break;
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return common::LowerAscii(x) < common::LowerAscii(y);
    });
  });
  return names;
}

Settings ReadFirstAccount(const StoreChoice& choice, HKEY main) {
  Settings s;
  s.choice = choice;
  s.account_name = StoredFirstName(main);
  s.first_account = true;
  ReadAccountValues(main, s);
  ReadMachineValues(main, s);
  return s;
}

Settings ReadFurtherAccount(const StoreChoice& choice, HKEY main, const std::string& name) {
  Settings s;
  s.choice = choice;
  s.account_name = name;
  s.first_account = false;
  UniqueHkey key;
  if (OpenAccountKey(choice, main, name, false, key) == ERROR_SUCCESS) ReadAccountValues(key.Get(), s);
  ReadMachineValues(main, s);
  return s;
}

// Where an account named `name` is: the settings key for the first one
// (`first` set), else its subkey. ERROR_FILE_NOT_FOUND for none.
LSTATUS OpenAccountByName(const StoreChoice& choice, const std::string& name, UniqueHkey& key,
                          bool& first) {
  UniqueHkey main;
  const LSTATUS opened = OpenChosen(choice, false, main);
  if (opened != ERROR_SUCCESS) return opened;
  first = name.empty() || SameAccountName(name, StoredFirstName(main.Get()));
  if (first) {
    key = std::move(main);
    return ERROR_SUCCESS;
  }
  const LSTATUS status = OpenAccountKey(choice, main.Get(), name, false, key);
  return status == ERROR_INVALID_NAME ? ERROR_FILE_NOT_FOUND : status;
}

// The values that make an account (not the machine-wide ones, not the
// state): whether the first account holds any, and what an account's edit
// digest covers.
constexpr const char* kAccountValues[] = {"Provider", "Server",   "HostName",    "UserName",
                                          "Password", "Interval", "RefreshDays", "IPv4",
                                          "IPv6",     "Password2", "Zone"};
constexpr const char* kMachineValues[] = {"CheckIPUrl", "Proxy", "IPv6CheckUrl"};
// What an account's state is kept in, for clearing the only account.
constexpr const char* kStateValues[] = {
    "LastAddress", "AcceptedFor",  "LastUpdate",   "Blocked",        "BlockedFor",
    "RetryAfter",  "Failures",     "CurrentAddress", "LastAddress6", "AcceptedFor6",
    "LastUpdate6", "CurrentAddress6", "HeldRecords", "HeldFor",      "LastResult",
    "LastResultTime"};

bool HoldsAccount(HKEY main, bool machine) {
  for (const char* name : kAccountValues) {
    DWORD type = 0;
    std::string data;
    const bool found = ReadRaw(main, name, type, data);
    WipeText(data);
    if (found && std::string_view(name) != "IPv4" && std::string_view(name) != "IPv6" &&
        std::string_view(name) != "Interval" && std::string_view(name) != "RefreshDays") {
      return true;
    }
  }
  std::string blob;
  const bool secret = machine && ReadMachineSecret(blob, kSecretValue) != SecretRead::kAbsent;
  WipeText(blob);
  return secret;
}

// The names, types and data of `names` in `key` (the machine's secrets
// counted the same in their subkey as before their move, so that the move
// is no edit).
std::uint64_t DigestOf(HKEY key, std::span<const char* const> names, bool machine,
                       const std::string& secret_account, std::string_view start) {
  std::string all(start);
  for (const char* name : names) {
    DWORD type = 0;
    std::string data;
    all += '\xff';
    all += name;
    bool found = ReadRaw(key, name, type, data);
    const bool secret_value =
        std::string_view(name) == kSecretValue || std::string_view(name) == kSecondSecretValue;
    if (!found && machine && secret_value) {
      type = REG_BINARY;
      const SecretRead secret = ReadMachineSecret(data, name, secret_account);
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

}  // namespace

Settings ReadSettings() {
  const StoreChoice choice = Probe();
  UniqueHkey main = OpenChosen(choice, false);
  if (!main) {
    Settings s;
    s.choice = choice;
    s.account_name = std::string(kFirstAccountDefaultName);
    return s;
  }
  return ReadFirstAccount(choice, main.Get());
}

std::vector<Settings> ReadAccounts() {
  const StoreChoice choice = Probe();
  UniqueHkey main = OpenChosen(choice, false);
  std::vector<Settings> accounts;
  if (!main) {
    Settings s;
    s.choice = choice;
    s.account_name = std::string(kFirstAccountDefaultName);
    accounts.push_back(std::move(s));
    return accounts;
  }
  accounts.push_back(ReadFirstAccount(choice, main.Get()));
  for (const std::string& name : FurtherAccountNames(main.Get(), accounts.front().account_name)) {
    accounts.push_back(ReadFurtherAccount(choice, main.Get(), name));
  }
  return accounts;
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
    ok = s.machine_wide() &&
         ReadMachineSecret(data, name, SecretAccountOf(s)) == SecretRead::kFound &&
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
        StoreProtected(s.machine_wide(), key.Get(), blob, name, SecretAccountOf(s)) == ERROR_SUCCESS) {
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
  UniqueHkey key = OpenKeyOf(s);
  // An account removed while its cycle ran is not made again by its state.
  if (!key) return s.first_account ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS;
  HKEY k = key.Get();
  Writes writes;
  writes += WriteString(k, "LastAddress", s.state.last_address);
  writes += WriteQword(k, "AcceptedFor", s.state.accepted_for);
  writes += WriteQword(k, "LastUpdate", static_cast<unsigned long long>(s.state.last_update));
  // The address check is shared: the first account's key keeps its turn.
  if (s.first_account) writes += WriteDword(k, "CheckStart", s.state.check_start);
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

LSTATUS SaveCheckStart(const Settings& first) {
  if (!first.choice.writable || !first.first_account) return ERROR_SUCCESS;
  UniqueHkey key = OpenKeyOf(first);
  if (!key) return ERROR_FILE_NOT_FOUND;
  return WriteDword(key.Get(), "CheckStart", first.state.check_start);
}

SettingsDigest EditedDigests() {
  const StoreChoice choice = Probe();
  const bool machine = choice.store == Store::kMachine;
  SettingsDigest digests;
  UniqueHkey main = OpenChosen(choice, false);
  if (!main) return digests;
  const std::string first = StoredFirstName(main.Get());
  digests.machine = DigestOf(main.Get(), kMachineValues, machine, {}, machine ? "machine" : "user");
  digests.accounts.push_back(
      {first, DigestOf(main.Get(), kAccountValues, machine, {}, machine ? "machine" : "user")});
  for (const std::string& name : FurtherAccountNames(main.Get(), first)) {
    UniqueHkey key;
    if (OpenAccountKey(choice, main.Get(), name, false, key) != ERROR_SUCCESS) continue;
    digests.accounts.push_back(
        {name, DigestOf(key.Get(), kAccountValues, machine, name, machine ? "machine" : "user")});
  }
  return digests;
}

UniqueHkey OpenSettingsKeyToWatch() {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(RootOf(Probe().store), kSettingsKey, 0, KEY_NOTIFY, &key) != ERROR_SUCCESS) {
    return UniqueHkey();
  }
  return UniqueHkey(key);
}

LSTATUS ForgetBackoff(const std::string& account_name) {
  const StoreChoice choice = Probe();
  if (!choice.writable) return ERROR_SUCCESS;
  UniqueHkey key;
  bool first = false;
  const LSTATUS opened = OpenAccountByName(choice, account_name, key, first);
  // No key, no back-off to forget.
  if (opened == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (opened != ERROR_SUCCESS) return opened;
  Writes writes;
  writes += DeleteValueIfPresent(key.Get(), "RetryAfter");
  writes += DeleteValueIfPresent(key.Get(), "Failures");
  return writes.Status();
}

namespace {

bool ClearStopIn(HKEY key) {
  const bool was_stopped = ::RegDeleteValueA(key, "Blocked") == ERROR_SUCCESS;
  (void)DeleteValueIfPresent(key, "BlockedFor");
  return was_stopped;
}

}  // namespace

bool ClearStop(const std::string& account_name) {
  const StoreChoice choice = Probe();
  if (!choice.writable) return false;
  UniqueHkey key;
  bool first = false;
  if (OpenAccountByName(choice, account_name, key, first) != ERROR_SUCCESS) return false;
  return ClearStopIn(key.Get());
}

bool ClearStops() {
  const StoreChoice choice = Probe();
  if (!choice.writable) return false;
  UniqueHkey main = OpenChosen(choice, false);
  if (!main) return false;
  bool cleared = ClearStopIn(main.Get());
  for (const std::string& name : FurtherAccountNames(main.Get(), StoredFirstName(main.Get()))) {
    UniqueHkey key;
    if (OpenAccountKey(choice, main.Get(), name, false, key) == ERROR_SUCCESS) {
      cleared = ClearStopIn(key.Get()) || cleared;
    }
  }
  return cleared;
}

void StopLifter::Lift() {
  constexpr unsigned long long kSpacingMs = 60 * 1000;
  const unsigned long long now = ::GetTickCount64();
  if (last_ != 0 && now - last_ < kSpacingMs) return;
  if (ClearStops()) last_ = now;
}

DWORD RemoveAccount(const std::string& name) {
  const StoreChoice choice = Probe();
  if (!choice.writable) return ERROR_ACCESS_DENIED;
  const bool machine = choice.store == Store::kMachine;
  UniqueHkey main;
  const LSTATUS opened = OpenChosen(choice, false, main);
  if (opened != ERROR_SUCCESS) return opened;
  const std::string first = StoredFirstName(main.Get());
  if (name.empty() || SameAccountName(name, first)) {
    if (!FurtherAccountNames(main.Get(), first).empty()) return ERROR_DIR_NOT_EMPTY;
    // The only account: its values go, the machine-wide ones stay.
    if (machine) {
      for (const char* secret : {kSecretValue, kSecondSecretValue}) {
        const LSTATUS removed = DeleteMachineSecret(secret);
        if (removed != ERROR_SUCCESS) return removed;
      }
    }
    Writes writes;
    for (const char* value : kAccountValues) writes += DeleteValueIfPresent(main.Get(), value);
    for (const char* value : kStateValues) writes += DeleteValueIfPresent(main.Get(), value);
    writes += DeleteValueIfPresent(main.Get(), "AccountName");
    return writes.Status();
  }
  UniqueHkey account;
  const LSTATUS found = OpenAccountKey(choice, main.Get(), name, false, account);
  if (found == ERROR_INVALID_NAME) return ERROR_FILE_NOT_FOUND;
  if (found != ERROR_SUCCESS) return found;
  account.Reset();
  // The secrets first: a key without them stops at once, while secrets
  // left behind would be found by a later account of the same name.
  if (machine) {
    const LSTATUS secrets = DeleteMachineSecrets(name);
    if (secrets != ERROR_SUCCESS) return secrets;
  }
  const std::wstring wide = WidenUtf8(name);
  const LSTATUS deleted = ::RegDeleteTreeW(main.Get(), wide.c_str());
  if (deleted != ERROR_SUCCESS && deleted != ERROR_FILE_NOT_FOUND) return deleted;
  const LSTATUS gone = ::RegDeleteKeyW(main.Get(), wide.c_str());
  return gone == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : gone;
}

namespace {

// Protects a secret for the store; the Win32 error when it cannot be.
DWORD ProtectFor(bool machine, const Secret& secret, std::string& blob) {
  if (ProtectSecret(secret.text(), machine ? ProtectScope::kMachine : ProtectScope::kUser, blob)) {
    return ERROR_SUCCESS;
  }
  const DWORD error = ::GetLastError();
  return error != ERROR_SUCCESS ? error : ERROR_ENCRYPTION_FAILED;
}

// The key an edit goes to: the first account's (the settings key), an
// existing further account's, or a new one's. `secret_account` is where the
// machine keeps its secrets.
DWORD TargetOf(const StoreChoice& choice, HKEY main, const EditedSettings& edited,
               UniqueHkey& target, bool& first, std::string& secret_account) {
  const std::string first_name = StoredFirstName(main);
  const bool machine = choice.store == Store::kMachine;
  secret_account.clear();
  if (!edited.new_account) {
    first = edited.account_name.empty() || SameAccountName(edited.account_name, first_name);
    if (first) return ERROR_SUCCESS;
    const LSTATUS opened = OpenAccountKey(choice, main, edited.account_name, false, target);
    if (opened == ERROR_INVALID_NAME) return ERROR_FILE_NOT_FOUND;
    secret_account = edited.account_name;
    return opened;
  }
  if (!IsPlainAccountName(edited.account_name)) return ERROR_INVALID_NAME;
  if (SameAccountName(edited.account_name, first_name)) return ERROR_ALREADY_EXISTS;
  for (const std::string& name : FurtherAccountNames(main, first_name)) {
    if (SameAccountName(name, edited.account_name)) return ERROR_ALREADY_EXISTS;
  }
  // A subkey of that name that is no account (it repeats no plain name,
  // or was left behind): made anew rather than taken over.
  {
    UniqueHkey left;
    if (OpenAccountKey(choice, main, edited.account_name, false, left) == ERROR_SUCCESS) {
      return ERROR_ALREADY_EXISTS;
    }
  }
  // Settings without an account yet: the new one is the first, where an
  // earlier client and the installer look.
  if (!HoldsAccount(main, machine)) {
    first = true;
    return static_cast<DWORD>(WriteString(main, "AccountName", edited.account_name));
  }
  first = false;
  secret_account = edited.account_name;
  // Secrets of an earlier account of this name never pass to the new one.
  if (machine) {
    const LSTATUS old = DeleteMachineSecrets(edited.account_name);
    if (old != ERROR_SUCCESS) return old;
  }
  return OpenAccountKey(choice, main, edited.account_name, true, target);
}

}  // namespace

DWORD SaveEditedSettings(const EditedSettings& edited) {
  const StoreChoice choice = Probe();
  // Never a second configuration beside the machine's: without the right
  // to change it, nothing is saved anywhere.
  if (!choice.writable) return ERROR_ACCESS_DENIED;
  const bool machine = choice.store == Store::kMachine;
  UniqueHkey main;
  const LSTATUS opened = OpenChosen(choice, true, main);
  if (opened != ERROR_SUCCESS) return opened;
  UniqueHkey account;
  bool first = true;
  std::string secret_account;
  const DWORD target = TargetOf(choice, main.Get(), edited, account, first, secret_account);
  if (target != ERROR_SUCCESS) return target;
  HKEY k = first ? main.Get() : account.Get();
  if (!edited.password.empty()) {
    std::string blob;
    const DWORD protected_status = ProtectFor(machine, edited.password, blob);
    if (protected_status != ERROR_SUCCESS) return protected_status;
    const LSTATUS stored = StoreProtected(machine, k, blob, kSecretValue, secret_account);
    WipeText(blob);
    if (stored != ERROR_SUCCESS) return stored;
  }
  if (!edited.second_secret.empty()) {
    std::string blob;
    const DWORD protected_status = ProtectFor(machine, edited.second_secret, blob);
    if (protected_status != ERROR_SUCCESS) return protected_status;
    const LSTATUS stored = StoreProtected(machine, k, blob, kSecondSecretValue, secret_account);
    WipeText(blob);
    if (stored != ERROR_SUCCESS) return stored;
  } else if (edited.forget_second_secret) {
    const LSTATUS removed =
        machine ? DeleteMachineSecret(kSecondSecretValue, secret_account) : ERROR_SUCCESS;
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
  writes += WriteDword(k, "IPv4", edited.ipv4 ? 1 : 0);
  writes += WriteDword(k, "IPv6", edited.ipv6 ? 1 : 0);
  writes += WriteDword(k, "Interval", IntervalOf(edited.interval));
  writes += WriteDword(k, "RefreshDays", RefreshDaysOf(edited.refresh_days));
  // Shared by every account: in the settings key.
  writes += WriteString(main.Get(), "CheckIPUrl", edited.check_ip_url);
  writes += WriteString(main.Get(), "Proxy", edited.proxy);
  writes += WriteString(main.Get(), "IPv6CheckUrl", edited.ipv6_check_url);
  // New settings deserve a try now rather than after an old back-off.
  writes += DeleteValueIfPresent(k, "RetryAfter");
  writes += DeleteValueIfPresent(k, "Failures");
  return writes.Status();
}

}  // namespace qvr
