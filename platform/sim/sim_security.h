// Simulated access tokens: a process token and an optional thread token,
// each with its groups, and injected failures.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform::sim {

class SimPlatform;

inline constexpr const char* kSidAdministrators = "S-1-5-32-544";
inline constexpr const char* kSidUsers = "S-1-5-32-545";
inline constexpr const char* kSidEveryone = "S-1-1-0";
inline constexpr const char* kSidSystem = "S-1-5-18";
inline constexpr const char* kSidAuthenticatedUsers = "S-1-5-11";
inline constexpr const char* kSidCreatorOwner = "S-1-3-0";
inline constexpr const char* kSidTrustedInstaller =
    "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
// The account that runs the program, unless a test says otherwise.
inline constexpr const char* kSidUser = "S-1-5-21-1004336348-1177238915-682003330-1001";

class SimSecurity : public Security {
 public:
  explicit SimSecurity(SimPlatform& sim) : sim_(sim) {}

  Error OpenThreadToken(UniqueToken& out) override;
  Error OpenProcessToken(UniqueToken& out) override;
  Error TokenGroups(Handle token, std::vector<std::string>& sids) override;
  Error TokenUser(Handle token, std::string& sid) override;
  Error CloseToken(Handle token) override;

  // ---- set-up
  void SetProcessGroups(std::vector<std::string> sids) { process_groups_ = std::move(sids); }
  // nullopt: the thread has no token of its own (the default).
  void SetThreadGroups(std::optional<std::vector<std::string>> sids) {
    thread_groups_ = std::move(sids);
  }
  // The account every token belongs to (kSidUser by default).
  void SetUser(std::string sid) { user_ = std::move(sid); }
  const std::string& user() const { return user_; }
  // The process token without (or with) the Administrators group.
  void SetAdministrator(bool admin);
  // Opening the thread or the process token fails with `error` (0 = works).
  void FailThreadTokenOpen(Error error) { fail_thread_open_ = error; }
  void FailProcessTokenOpen(Error error) { fail_process_open_ = error; }
  // Reading the groups of any token fails with `error` (0 = works).
  void FailTokenGroups(Error error) { fail_groups_ = error; }
  // The process token's elevation (TokenElevation). Unless set, an
  // administrator's process is elevated (UAC's full token) and any other
  // is not; an administrator's process on a system without UAC is not.
  void SetElevated(std::optional<bool> elevated) { elevated_ = elevated; }

  // ---- inspection
  // Whether the token in effect (the thread's, else the process's) lists
  // the Administrators group; what the other simulations ask.
  bool IsAdministrator() const;
  std::size_t open_token_count() const { return open_.size(); }
  bool IsElevated() const;

 private:
  Error Open(const std::vector<std::string>& groups, UniqueToken& out);

  SimPlatform& sim_;
  std::vector<std::string> process_groups_;
  std::string user_ = kSidUser;
  std::optional<std::vector<std::string>> thread_groups_;
  std::optional<bool> elevated_;
  Error fail_thread_open_ = 0, fail_process_open_ = 0, fail_groups_ = 0;
  std::map<Handle, std::vector<std::string>> open_;
  Handle next_handle_ = 0x2000000;
};

}  // namespace platform::sim
