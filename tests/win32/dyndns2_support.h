// What the client's update tests run against: our dyndns2 test server
// (dyndns2_server.py, a host program that Wine starts by its Z: path) on a
// loopback port of its own, and the client's settings in the machine's key,
// cleared before and after each test.
#pragma once

#include <string>
#include <vector>

#include "client_support.h"

namespace client_test {

// One request the server received.
struct Received {
  std::string method, target, authorization, user_agent;
};

inline std::string Field(const std::string& line, size_t index) {
  size_t begin = 0;
  for (size_t i = 0; i < index; ++i) {
    begin = line.find('\t', begin);
    if (begin == std::string::npos) return {};
    ++begin;
  }
  return line.substr(begin, line.find('\t', begin) - begin);
}

class Dyndns2Server {
 public:
  // Nothing runs when the host's interpreter is not there (the emulated x86
  // stage has none in its chroot): available() says so.
  Dyndns2Server() {
    python_ = *QVR_TEST_PYTHON ? FromBuild(QVR_TEST_PYTHON) : std::string();
    if (python_.empty() || !Exists(python_)) return;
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
    Process start(python_ + " " + QVR_TEST_DYNDNS2_SERVER + " " + unix_folder + " 60 120");
    for (int i = 0; i < 300 && port_ == 0; ++i) {
      port_ = std::atoi(ReadAll(File("port")).c_str());
      if (port_ == 0) ::Sleep(50);
    }
  }
  Dyndns2Server(const Dyndns2Server&) = delete;
  Dyndns2Server& operator=(const Dyndns2Server&) = delete;
  ~Dyndns2Server() {
    if (folder_.empty()) return;
    WriteAll(File("quit"), "");
    for (int i = 0; i < 100 && Exists(File("port")); ++i) ::Sleep(50);
    for (const char* name : {"quit", "address", "answer", "requests", "port"}) {
      ::DeleteFileA(File(name).c_str());
    }
    ::RemoveDirectoryA(folder_.c_str());
  }

  bool available() const { return !python_.empty() && Exists(python_); }
  int port() const { return port_; }
  std::string HostAndPort() const { return "127.0.0.1:" + std::to_string(port_); }

  // The check-IP answer's address and the update answer ("{ip}" = the
  // address sent), read by the server at each request.
  void SetAddress(const std::string& address) const { WriteAll(File("address"), address); }
  void SetAnswer(const std::string& answer) const { WriteAll(File("answer"), answer); }

  std::vector<Received> Requests() const {
    std::vector<Received> requests;
    const std::string text = ReadAll(File("requests"));
    for (size_t pos = 0; pos < text.size();) {
      const size_t end = text.find('\n', pos);
      const std::string line = text.substr(pos, end - pos);
      requests.push_back({Field(line, 0), Field(line, 1), Field(line, 2), Field(line, 3)});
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
  std::vector<Received> Updates() const { return Requests("/nic/update"); }

 private:
  std::string File(const char* name) const { return folder_ + "\\" + name; }

  std::string python_;
  std::string folder_;
  int port_ = 0;
};

// The client's settings key below HKEY_LOCAL_MACHINE (where the client looks
// first, and where it may write under Wine), with every update setting and
// update state removed before and after the test; the installer's values
// there stay as they were.
class ClientSettings {
 public:
  static constexpr const char* kNames[] = {
      "Server",       "HostName",   "UserName", "Password",       "CheckIPUrl",
      "Interval",     "LastAddress", "Blocked", "BlockedFor",     "RetryAfter",
      "Failures",     "CurrentAddress", "LastResult", "LastResultTime", "Proxy"};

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

  void Clear() const {
    for (const char* name : kNames) ::RegDeleteValueA(key_.Get(), name);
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
