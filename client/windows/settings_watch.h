// Tells an edit of the settings from the cycles' own writes to the same key:
// the key's change notification wakes the loop, and only a change of the
// edited values (EditedDigests) counts as an edit, and it says which
// account's.
#pragma once

#include "platform/win32/windows_api.h"

#include <cstdint>

#include "client/core/accounts.h"
#include "platform/win32/owned.h"

namespace qvr {

class SettingsWatch {
 public:
  SettingsWatch();
  SettingsWatch(const SettingsWatch&) = delete;
  SettingsWatch& operator=(const SettingsWatch&) = delete;

  // Signalled when a value of the key is set or deleted; null when the watch
  // cannot be had at all.
  HANDLE event() const { return event_.Get(); }
  // Whether the key is open and watched; without one, the caller asks again
  // now and then (the key appears with the first settings saved).
  bool watching() const { return static_cast<bool>(key_); }

  // Watches again (opening the key when it is not open yet) and says what
  // of the edited values differs from those seen last time. The first call
  // only learns them.
  SettingsEdit EditSeen();

 private:
  void Arm();

  platform::win32::UniqueHandle event_;
  platform::win32::UniqueHkey key_;
  SettingsDigest digest_;
  bool seen_ = false;
};

}  // namespace qvr
