/*
 * Applies the account rules that accounts.h states: the name check, the case-blind comparison, the
 * fallback first name, one exit code for several results, and the edit between two digests.
 */
#include "client/core/accounts.h"

#include "client/core/plain_text.h"

namespace qvr {

bool IsPlainAccountName(std::string_view name) {
  if (name.empty() || name.size() > kMaxAccountNameLength) return false;
  if (name.front() == '-' || name.front() == '/') return false;
  if (name.front() == ' ' || name.back() == ' ') return false;
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    // This range refuses control characters, DEL and every non-ASCII byte, UTF-8 included.
    if (byte < 0x20 || byte > 0x7e || c == '\\') return false;
  }
  return !dyndns::EqualsNoCase(name, "Secret");
}

bool SameAccountName(std::string_view a, std::string_view b) { return dyndns::EqualsNoCase(a, b); }

std::string FirstAccountName(std::string_view stored) {
  // Example: a stored "Office" is kept, while "" or " Home" gives kFirstAccountDefaultName.
  return std::string(IsPlainAccountName(stored) ? stored : kFirstAccountDefaultName);
}

int OnceExitCode(std::span<const CycleResult> results) {
  static constexpr CycleResult kOrder[] = {
      CycleResult::kSettingsMissing, CycleResult::kStopped, CycleResult::kNetworkError,
      CycleResult::kServerTrouble,   CycleResult::kWaiting, CycleResult::kLeftToService};
  // The outer loop walks the priority order, not the results, so results {kNetworkError, kStopped}
  // give kStopped's code, because kStopped comes first in kOrder.
  for (CycleResult wanted : kOrder) {
    for (CycleResult result : results) {
      if (result == wanted) return static_cast<int>(wanted);
    }
  }
  // Reached when no result is in kOrder, an empty span included.
  return static_cast<int>(CycleResult::kDone);
}

SettingsEdit EditBetween(const SettingsDigest& before, const SettingsDigest& after) {
  SettingsEdit edit;
  edit.machine = before.machine != after.machine;
  const auto find = [](const SettingsDigest& in, std::string_view name) -> const AccountDigest* {
    for (const AccountDigest& account : in.accounts) {
      if (SameAccountName(account.name, name)) return &account;
    }
    return nullptr;
  };
  // Each account in after whose name is new, or whose digest differs, is listed by its name in
  // after. A rename therefore reads as an added name plus a removal.
  for (const AccountDigest& now : after.accounts) {
    const AccountDigest* was = find(before, now.name);
    if (was == nullptr || was->digest != now.digest) edit.accounts.push_back(now.name);
  }
  for (const AccountDigest& was : before.accounts) {
    // Any name missing from after sets removed; the removed names themselves are not listed.
    if (find(after, was.name) == nullptr) edit.removed = true;
  }
  return edit;
}

}  // namespace qvr
