// What the client's update tests run against: our dyndns2 test server
// (dyndns2_server.py, a host program that Wine starts by its Z: path) on a
// loopback port of its own, and the client's settings in the machine's key,
// cleared before and after each test.
#pragma once

#include <string>
#include <vector>

#include "client/windows/secret_store.h"
#include "client_support.h"

#include <wincrypt.h>

namespace client_test {

// One request the server received. `target` is as the client sent it: a
// request made through a proxy keeps its "http://host:port" part.
// `credentials` is the server's decoding of the basic credentials:
// "user:password" in UTF-8, or "!hex:" and the bytes where they are not.
// `scheme` is "https" for a request to a provider's own name (see
// ProviderNames), "http" for the loopback port; `body` is the request's
// (its tabs and line ends as blanks); `content_type` and `filter` its
// Content-Type and X-Filter headers.
struct Received {
  std::string method, target, authorization, user_agent, host, credentials, scheme, body,
      content_type, filter;
};

// Whether the server also answers as the providers with their own APIs,
// under their real names (dyndns2_server.py --providers): for as long as it
// runs, those names point at it in the system's hosts file and its
// throw-away CA is trusted in the system's store, both taken out as it ends.
// kUntrusted: the names point at it, but its CA is not trusted.
enum class ProviderNames { kNo, kYes, kUntrusted };

// Wine copies the system's roots into the prefix's machine store when a
// program first asks for them, and keeps them there after the system no
// longer has them: the test server's throw-away CAs are taken out of the
// prefix again (a run that was killed leaves its CA to the next run). They
// are told by their subject, which the server gives every one it makes.
inline void ForgetThrowAwayRoots() {
  static constexpr char kRoots[] = "Software\\Microsoft\\SystemCertificates\\Root\\Certificates";
  static constexpr char kSubject[] = "QVR throw-away test CA";
  HKEY raw = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRoots, 0, KEY_READ | KEY_WRITE, &raw) != ERROR_SUCCESS) {
    return;
  }
  UniqueHkey roots(raw);
  std::vector<std::string> ours;
  char name[256];
  for (DWORD i = 0;; ++i) {
    DWORD length = sizeof name;
    if (::RegEnumKeyExA(roots.Get(), i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      break;
    }
    std::string blob(64 * 1024, '\0');
    DWORD size = static_cast<DWORD>(blob.size());
    if (::RegGetValueA(roots.Get(), name, "Blob", RRF_RT_REG_BINARY, nullptr, blob.data(), &size) ==
            ERROR_SUCCESS &&
        blob.substr(0, size).find(kSubject) != std::string::npos) {
      ours.emplace_back(name, length);
    }
  }
  for (const std::string& key : ours) {
    EXPECT_EQ(::RegDeleteKeyA(roots.Get(), key.c_str()), ERROR_SUCCESS) << key;
  }
}

// Crypt32 under Wine copies the system's roots into the prefix once per
// process, and a process that starts while another one copies waits for it
// and then copies nothing: a client started at that moment (a busy machine
// makes it likely) would not know this run's CA and refuse the server. So
// the test puts the CA into the machine's root store itself, as an
// administrator would on Windows; ForgetThrowAwayRoots takes it out again.
inline void TrustInPrefix(const std::string& pem_file) {
  const std::string pem = ReadAll(pem_file);
  DWORD size = 0;
  if (pem.empty() || !::CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()),
                                             CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr,
                                             nullptr)) {
    ADD_FAILURE() << "no CA certificate in " << pem_file;
    return;
  }
  std::vector<BYTE> der(size);
  ASSERT_TRUE(::CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()),
                                     CRYPT_STRING_BASE64HEADER, der.data(), &size, nullptr, nullptr));
  HCERTSTORE store = ::CertOpenStore(CERT_STORE_PROV_SYSTEM_A, 0, 0,
                                     CERT_SYSTEM_STORE_LOCAL_MACHINE, "Root");
  ASSERT_NE(store, nullptr) << ::GetLastError();
  EXPECT_TRUE(::CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(), size,
                                                 CERT_STORE_ADD_REPLACE_EXISTING, nullptr))
      << ::GetLastError();
  ::CertCloseStore(store, 0);
}

inline std::string Field(const std::string& line, size_t index) {
  size_t begin = 0;
  for (size_t i = 0; i < index; ++i) {
    begin = line.find('\t', begin);
    if (begin == std::string::npos) return {};
    ++begin;
  }
  return line.substr(begin, line.find('\t', begin) - begin);
}

// The server runs for one test. Its answers are files in a folder of its own
// that it reads before every request, so a test may change them at any time;
// the destructor stops it and removes the folder with everything in it.
// A server that does not come up fails the test: the update tests mean
// nothing without it.
class Dyndns2Server {
 public:
  explicit Dyndns2Server(ProviderNames names = ProviderNames::kNo) : names_(names) {
    if (names_ != ProviderNames::kNo) ForgetThrowAwayRoots();
    const std::string python = FromBuild(QVR_TEST_PYTHON);
    if (!Exists(python)) {
      ADD_FAILURE() << "no interpreter for the dyndns2 test server at " << QVR_TEST_PYTHON
                    << " (as this program sees it); scripts/setup.sh installs it on the host, "
                       "scripts/x86-setup.sh in the x86 chroot";
      return;
    }
    // The host program takes its arguments as they stand (no path
    // conversion), so its folder is one of the build tree, known by both
    // names.
    static int counter = 0;
    const std::string unix_folder = std::string(QVR_TEST_SCRATCH) + "/dyndns2-" +
                                    std::to_string(::GetCurrentProcessId()) + "-" +
                                    std::to_string(counter++);
    folder_ = FromBuild(unix_folder.c_str());
    ::CreateDirectoryA(FromBuild(QVR_TEST_SCRATCH).c_str(), nullptr);
    ::CreateDirectoryA(folder_.c_str(), nullptr);
    Process start(python + " " + QVR_TEST_DYNDNS2_SERVER + " " + unix_folder + " 60 120" +
                  (names == ProviderNames::kYes         ? " --providers"
                   : names == ProviderNames::kUntrusted ? " --providers=untrusted"
                                                        : ""));
    // Under the x86 emulator the interpreter alone takes seconds to start,
    // and making the provider names' keys more.
    for (int i = 0; i < 1800 && port_ == 0 && !Exists(File("failed")); ++i) {
      port_ = std::atoi(ReadAll(File("port")).c_str());
      if (port_ == 0) ::Sleep(50);
    }
    EXPECT_NE(port_, 0) << "the dyndns2 test server did not start (" << python << " "
                        << QVR_TEST_DYNDNS2_SERVER << "): " << ReadAll(File("failed"));
    port6_ = std::atoi(ReadAll(File("port6")).c_str());
    if (port_ != 0 && names_ == ProviderNames::kYes) TrustInPrefix(File("tls\\ca.pem"));
  }
  Dyndns2Server(const Dyndns2Server&) = delete;
  Dyndns2Server& operator=(const Dyndns2Server&) = delete;
  ~Dyndns2Server() {
    if (folder_.empty()) return;
    WriteAll(File("quit"), "");
    for (int i = 0; i < 100 && Exists(File("port")); ++i) ::Sleep(50);
    // Every file: the answers and check pages the test wrote, the server's
    // own (port, its temporary, requests) and the quit signal. The server
    // removes its keys itself.
    for (const std::string& name : FileNames(folder_)) ::DeleteFileA(File(name).c_str());
    ::RemoveDirectoryA(folder_.c_str());
    if (names_ != ProviderNames::kNo) ForgetThrowAwayRoots();
  }

  int port() const { return port_; }
  // The port on ::1, 0 where the host has no IPv6 loopback.
  int port6() const { return port6_; }
  std::string HostAndPort() const { return "127.0.0.1:" + std::to_string(port_); }

  // The check-IP answer's address and the update answer ("{ip}" = the
  // address sent), read by the server at each request.
  void SetAddress(const std::string& address) const { WriteAll(File("address"), address); }
  void SetAnswer(const std::string& answer) const { WriteAll(File("answer"), answer); }

  // The update's HTTP status (200 until set), with a Retry-After and a
  // Location header when given; the body stays the answer. Each call
  // replaces all three, so SetStatus(200) is the plain answer again.
  void SetStatus(unsigned status, const std::string& retry_after = "",
                 const std::string& location = "") const {
    WriteAll(File("status"), std::to_string(status));
    SetOptional("retry_after", retry_after);
    SetOptional("location", location);
  }

  // The check page CheckUrl(name): `body` is sent as it stands with status
  // 200, or, when it is "status NNN", the page answers NNN with no body.
  // `name` is letters, digits, '-' and '_' (the server finds nothing else).
  void SetCheck(const std::string& name, const std::string& body) const {
    WriteAll(File("check-" + name), body);
  }
  std::string CheckUrl(const std::string& name) const {
    return "http://" + HostAndPort() + "/check/" + name;
  }
  // The same page over IPv6, on [::1].
  std::string CheckUrl6(const std::string& name) const {
    return "http://[::1]:" + std::to_string(port6_) + "/check/" + name;
  }

  // What the provider APIs accept (provider_apis.py): DuckDNS's account
  // token and names; FreeDNS's records, one "TOKEN 4|6 host.name" a line.
  void SetDuckDns(const std::string& token, const std::string& names) const {
    WriteAll(File("duckdns"), token + " " + names);
  }
  void SetFreeDnsRecords(const std::string& lines) const { WriteAll(File("freedns"), lines); }
  // Cloudflare's account as JSON (provider_apis.py): the token, the zones
  // and the records, which a PATCH changes in place; read back with
  // Cloudflare().
  void SetCloudflare(const std::string& json) const { WriteAll(File("cloudflare.json"), json); }
  std::string Cloudflare() const { return ReadAll(File("cloudflare.json")); }
  // Porkbun's keys and records, likewise.
  void SetPorkbun(const std::string& json) const { WriteAll(File("porkbun.json"), json); }
  std::string Porkbun() const { return ReadAll(File("porkbun.json")); }
  // The other APIs' accounts as JSON (provider_apis.py says what each
  // holds), changed in place by the updates; read back with Account().
  void SetAccount(const std::string& file, const std::string& json) const {
    WriteAll(File(file), json);
  }
  std::string Account(const std::string& file) const { return ReadAll(File(file)); }
  // Every API answers `status` (0: as the API would) with `body`, and with
  // Retry-After when given.
  void SetApiStatus(unsigned status, const std::string& retry_after = "",
                    const std::string& body = "") const {
    if (status == 0) {
      ::DeleteFileA(File("api-status").c_str());
    } else {
      WriteAll(File("api-status"), std::to_string(status));
    }
    SetOptional("retry_after", retry_after);
    SetOptional("api-body", body);
  }
  // TLS handshakes the server saw fail (kUntrusted: a client that checked
  // the certificate and refused it).
  size_t RefusedHandshakes() const {
    const std::string text = ReadAll(File("refused_handshakes"));
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
  }

  std::vector<Received> Requests() const {
    std::vector<Received> requests;
    const std::string text = ReadAll(File("requests"));
    for (size_t pos = 0; pos < text.size();) {
      const size_t end = text.find('\n', pos);
      const std::string line = text.substr(pos, end - pos);
      requests.push_back({Field(line, 0), Field(line, 1), Field(line, 2), Field(line, 3),
                          Field(line, 4), Field(line, 5), Field(line, 6), Field(line, 7),
                          Field(line, 8), Field(line, 9)});
      if (end == std::string::npos) break;
      pos = end + 1;
    }
    return requests;
  }
  // Only the requests whose target starts with `prefix`.
  std::vector<Received> Requests(const std::string& prefix) const {
    std::vector<Received> matching;
    for (const Received& r : Requests()) {
      if (r.target.compare(0, prefix.size(), prefix) == 0) matching.push_back(r);
    }
    return matching;
  }
  // The requests that reached the provider names, to host `host`.
  std::vector<Received> RequestsTo(const std::string& host) const {
    std::vector<Received> matching;
    for (const Received& r : Requests()) {
      if (r.scheme == "https" && r.host == host) matching.push_back(r);
    }
    return matching;
  }
  // The updates sent straight to the server (not through a proxy).
  std::vector<Received> Updates() const { return Requests("/nic/update"); }

 private:
  std::string File(const std::string& name) const { return folder_ + "\\" + name; }
  void SetOptional(const char* name, const std::string& value) const {
    if (value.empty()) {
      ::DeleteFileA(File(name).c_str());
    } else {
      WriteAll(File(name), value);
    }
  }

  ProviderNames names_;
  std::string folder_;
  int port_ = 0;
  int port6_ = 0;
};

// The client's settings key below HKEY_LOCAL_MACHINE (where the client looks
// first, and where it may write under Wine), with every update setting and
// update state removed before and after the test; the installer's values
// there stay as they were.
class ClientSettings {
 public:
  static constexpr const char* kNames[] = {
      "Provider",   "Server",      "HostName",    "UserName",       "Password",
      "CheckIPUrl", "Interval",    "RefreshDays", "Proxy",          "LastAddress",
      "AcceptedFor", "LastUpdate", "CheckStart",  "Blocked",        "BlockedFor",
      "RetryAfter", "Failures",    "CurrentAddress", "LastResult", "LastResultTime",
      "IPv4",       "IPv6",        "IPv6CheckUrl", "LastAddress6",   "AcceptedFor6",
      "LastUpdate6", "CurrentAddress6", "HeldRecords", "HeldFor",      "Password2",
      "Zone",       "AccountName"};

  ClientSettings() {
    HKEY key = nullptr;
    DWORD disposition = 0;
    EXPECT_EQ(::RegCreateKeyExA(HKEY_LOCAL_MACHINE, qvr::kSettingsKey, 0, nullptr, 0,
                                KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    key_.Reset(key);
    created_ = disposition == REG_CREATED_NEW_KEY;
    Clear();
  }
  ClientSettings(const ClientSettings&) = delete;
  ClientSettings& operator=(const ClientSettings&) = delete;
  ~ClientSettings() {
    Clear();
    key_.Reset();
    if (created_) ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, qvr::kSettingsKey);
  }

  // Every value above, and every subkey: the further accounts and the
  // machine's secrets.
  void Clear() const {
    for (const char* name : kNames) ::RegDeleteValueA(key_.Get(), name);
    for (;;) {
      char name[256];
      DWORD length = sizeof name;
      if (::RegEnumKeyExA(key_.Get(), 0, name, &length, nullptr, nullptr, nullptr, nullptr) !=
          ERROR_SUCCESS) {
        break;
      }
      // A key without subkeys goes with the right to delete it alone (a
      // secret subkey put beyond an administrator's reading); one with
      // subkeys needs them emptied first.
      if (::RegDeleteKeyA(key_.Get(), name) == ERROR_SUCCESS) continue;
      if (::RegDeleteTreeA(key_.Get(), name) != ERROR_SUCCESS) break;
      ::RegDeleteKeyA(key_.Get(), name);
    }
  }
  // The machine's password in the subkey only the system and administrators
  // may read; false when it is absent.
  bool GetSecret(DWORD& type, std::string& data) const {
    HKEY secret = nullptr;
    if (::RegOpenKeyExA(key_.Get(), qvr::kSecretSubkey, 0, KEY_QUERY_VALUE, &secret) != ERROR_SUCCESS) {
      return false;
    }
    UniqueHkey owned(secret);
    DWORD size = 0;
    if (::RegQueryValueExA(secret, qvr::kSecretValue, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
      return false;
    }
    data.assign(size, '\0');
    return ::RegQueryValueExA(secret, qvr::kSecretValue, nullptr, &type,
                              reinterpret_cast<BYTE*>(data.data()), &size) == ERROR_SUCCESS;
  }
  void Delete(const char* name) const { ::RegDeleteValueA(key_.Get(), name); }
  void SetBinary(const char* name, const std::string& data) const {
    EXPECT_EQ(::RegSetValueExA(key_.Get(), name, 0, REG_BINARY,
                               reinterpret_cast<const BYTE*>(data.data()),
                               static_cast<DWORD>(data.size())),
              ERROR_SUCCESS);
  }
  // A string value written as UTF-16 from UTF-8 text, as the client now
  // writes them (Set writes through the ANSI code page, as earlier clients
  // and scripts did).
  void SetText(const char* name, const std::string& utf8) const {
    std::wstring wide(utf8.size() + 1, L'\0');
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                        wide.data(), static_cast<int>(wide.size()));
    wide.resize(static_cast<size_t>(n));
    std::wstring wide_name(name, name + strlen(name));
    EXPECT_EQ(::RegSetValueExW(key_.Get(), wide_name.c_str(), 0, REG_SZ,
                               reinterpret_cast<const BYTE*>(wide.c_str()),
                               static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  }
  // The text of a string value, read as UTF-16 and given as UTF-8.
  std::string GetText(const char* name) const {
    std::wstring wide_name(name, name + strlen(name));
    wchar_t data[1024] = {};
    DWORD size = sizeof data - sizeof(wchar_t);
    DWORD type = 0;
    if (::RegQueryValueExW(key_.Get(), wide_name.c_str(), nullptr, &type,
                           reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS ||
        type != REG_SZ) {
      return {};
    }
    const std::wstring wide(data);
    std::string utf8(wide.size() * 3, '\0');
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                        utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr);
    utf8.resize(static_cast<size_t>(n > 0 ? n : 0));
    return utf8;
  }
  void Set(const char* name, const std::string& value) const {
    EXPECT_EQ(::RegSetValueExA(key_.Get(), name, 0, REG_SZ,
                               reinterpret_cast<const BYTE*>(value.c_str()),
                               static_cast<DWORD>(value.size() + 1)),
              ERROR_SUCCESS);
  }
  void SetDword(const char* name, DWORD value) const {
    EXPECT_EQ(::RegSetValueExA(key_.Get(), name, 0, REG_DWORD,
                               reinterpret_cast<const BYTE*>(&value), sizeof value),
              ERROR_SUCCESS);
  }
  void SetQword(const char* name, unsigned long long value) const {
    EXPECT_EQ(::RegSetValueExA(key_.Get(), name, 0, REG_QWORD,
                               reinterpret_cast<const BYTE*>(&value), sizeof value),
              ERROR_SUCCESS);
  }
  // The value's type and raw data; false when it is absent.
  bool Get(const char* name, DWORD& type, std::string& data) const {
    DWORD size = 0;
    if (::RegQueryValueExA(key_.Get(), name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
      return false;
    }
    data.assign(size, '\0');
    return ::RegQueryValueExA(key_.Get(), name, nullptr, &type,
                              reinterpret_cast<BYTE*>(data.data()), &size) == ERROR_SUCCESS;
  }
  std::string GetString(const char* name) const {
    DWORD type = 0;
    std::string data;
    if (!Get(name, type, data) || type != REG_SZ) return {};
    return data.substr(0, data.find('\0'));
  }
  unsigned long long GetNumber(const char* name) const {
    DWORD type = 0;
    std::string data;
    unsigned long long value = 0;
    if (Get(name, type, data) && (type == REG_QWORD || type == REG_DWORD)) {
      memcpy(&value, data.data(), data.size() < 8 ? data.size() : 8);
    }
    return value;
  }

 private:
  UniqueHkey key_;
  bool created_ = false;
};

// Seconds since 1970, UTC, as the client keeps its back-off.
inline long long UnixNow() {
  FILETIME ft{};
  ::GetSystemTimeAsFileTime(&ft);
  const unsigned long long ticks =
      (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return static_cast<long long>((ticks - 116444736000000000ull) / 10000000ull);
}

// Polls `done` every 100 ms for up to `timeout_ms`.
template <class F>
bool WaitFor(F done, DWORD timeout_ms = 20000) {
  for (DWORD waited = 0; waited < timeout_ms; waited += 100) {
    if (done()) return true;
    ::Sleep(100);
  }
  return done();
}

}  // namespace client_test
