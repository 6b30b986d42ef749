/*
 * Clears any stops first, so the log can say whether one was lifted, then asks the service for a
 * cycle; returns 1 when it declines.
 */
#include "client/windows/update_now.h"

#include "client/windows/event_log.h"
#include "client/windows/service_requests.h"
#include "client/windows/settings.h"

namespace qvr {

int RunElevatedUpdateNow() {
  const bool lifted = ClearStops();
  if (!AskServiceToUpdateNow()) return 1;
  LogEvent(lifted ? "update now (asked of the service; the stop lifted by an administrator)"
                  : "update now (asked of the service)");
  return 0;
}

}  // namespace qvr
