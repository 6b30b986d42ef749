#include "client/windows/settings_watch.h"

#include <utility>

#include "client/windows/settings.h"

namespace qvr {

SettingsWatch::SettingsWatch() : event_(::CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

void SettingsWatch::Arm() {
  if (!event_) return;
  // Reset before asking again, so that a change between the two signals the
  // new request rather than being lost with the old one.
  ::ResetEvent(event_.Get());
  if (!key_) key_ = OpenSettingsKeyToWatch();
  if (!key_) return;
  // A deleted key refuses the request: drop it, and the next attempt opens
  // whatever key there is by then.
  // With the subtree: the machine's password lives in a subkey, and so does
  // every further account; an account removed is a subkey's name gone.
  if (::RegNotifyChangeKeyValue(key_.Get(), TRUE, REG_NOTIFY_CHANGE_LAST_SET | REG_NOTIFY_CHANGE_NAME,
                                event_.Get(), TRUE) != ERROR_SUCCESS) {
    key_.Reset();
  }
}

SettingsEdit SettingsWatch::EditSeen() {
  Arm();
  // Read after arming: an edit made while this reads is then either in this
  // digest or signalled anew.
  SettingsDigest digest = EditedDigests();
  SettingsEdit edit;
  if (seen_) edit = EditBetween(digest_, digest);
  digest_ = std::move(digest);
  seen_ = true;
  return edit;
}

}  // namespace qvr
