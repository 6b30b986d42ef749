// Several accounts in one client: what an account's name may be, and how
// the results of several accounts make one exit code. The first account is
// the single set of values an earlier client kept (and the installer
// writes); the others live in subkeys named after them, so a name must be
// usable as a key name, a command-line argument and a log prefix.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>
#include <cstdint>

#include "client/core/cycle_result.h"

namespace qvr {

// The first account's name where none is stored in "AccountName".
inline constexpr std::string_view kFirstAccountDefaultName = "Default";
// Names beyond this are no names a user typed; well inside the registry's
// key name bound.
inline constexpr std::size_t kMaxAccountNameLength = 64;
// The most further accounts read; a key holding more was not made by us.
inline constexpr std::size_t kMaxAccounts = 100;

// Non-empty, at most kMaxAccountNameLength printable ASCII characters, no
// blank at either end, not starting with '-' or '/' (it would read as a
// switch after "-once"), no '\' (a key path), and not "Secret" in any case
// (the machine's protected subkey).
bool IsPlainAccountName(std::string_view name);

// Account names compare as the registry compares key names: without regard
// to case.
bool SameAccountName(std::string_view a, std::string_view b);

// The first account's name: the stored one where it is plain, else the
// default.
std::string FirstAccountName(std::string_view stored);

// "-once" for several accounts: the code of the first class, in the order
// settings missing, stopped, network error, server trouble, waiting, left
// to the service, that some account ended with; 0 when every one is done
// (or there is none).
int OnceExitCode(std::span<const CycleResult> results);

// What identifies the values a user edits, to tell which account an edit
// touched: the machine-wide values on their own, and each account's.
struct AccountDigest {
  std::string name;
  std::uint64_t digest = 0;
  bool operator==(const AccountDigest&) const = default;
};
struct SettingsDigest {
  std::uint64_t machine = 0;
  std::vector<AccountDigest> accounts;
  bool operator==(const SettingsDigest&) const = default;
};

// What changed between two digests: a machine-wide value (every account is
// judged again), the accounts edited or added (by their name now), and
// whether one went.
struct SettingsEdit {
  bool machine = false;
  std::vector<std::string> accounts;
  bool removed = false;
  bool any() const { return machine || removed || !accounts.empty(); }
};
SettingsEdit EditBetween(const SettingsDigest& before, const SettingsDigest& after);

// "-once <name>" for a name no account has.
inline constexpr int kUnknownAccountExitCode = 8;

}  // namespace qvr
