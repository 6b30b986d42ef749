// The client run by the service control manager as "OrvexQVRService"
// ("-service"). It owns no window: a service's windows are invisible on
// current Windows, and one that a desktop user could message would run that
// user's input in the local system account.
#pragma once

namespace qvr {

// Hands the thread to the service control manager until the service has
// stopped; returns the exit code (1 when not started by the manager).
int RunService();

}  // namespace qvr
