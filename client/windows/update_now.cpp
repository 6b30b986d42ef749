#include "update_now.h"

#include "event_log.h"
#include "service_control.h"
#include "settings.h"

namespace qvr {

int RunElevatedUpdateNow() {
  const bool lifted = ClearStop();
  if (!AskServiceToUpdateNow()) return 1;
  LogEvent(lifted ? "update now (asked of the service; the stop lifted by an administrator)"
                  : "update now (asked of the service)");
  return 0;
}

}  // namespace qvr
