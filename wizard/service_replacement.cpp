#include "wizard/service_replacement.h"

#include <utility>

#include "client/contract.h"
#include "globals/client_paths.h"
#include "globals/globals.h"
#include "platform/service_ops.h"
#include "toolkit/os_error.h"
#include "toolkit/run_log.h"
#include "wizard/bounded_wait.h"
#include "wizard/copy_files.h"
#include "wizard/warning.h"

namespace wizard {
namespace {

namespace err = platform::err;

std::string ServiceCommand(std::string_view program) {
  return QuotedCommandLine(program, qvr::kServiceSwitch);
}

// A command line registered by an earlier installer without quotes is put
// back quoted: the service runs as the local system account.
std::string Requoted(const std::string& command) {
  const std::string tail = std::string(" ") + qvr::kServiceSwitch;
  if (command.empty() || command.front() == '"' || command.size() <= tail.size() ||
      !command.ends_with(tail))
    return command;
  return ServiceCommand(std::string_view(command).substr(0, command.size() - tail.size()));
}

}  // namespace

ServiceReplacement::ServiceReplacement(std::string client_path)
    : client_path_(std::move(client_path)) {}

ServiceReplacement::~ServiceReplacement() {
  if (!removed_) return;
  try {
    Restore();
  } catch (...) {
    // Out of memory while putting it back: the error already on its way to
    // the user is the one to show.
  }
}

ServiceReplacement::Removal ServiceReplacement::Remove() {
  Removal removal;
  if (!TheGlobals->ClientServiceBinaryPath(old_command_)) old_command_.clear();
  toolkit::Log("Stopping the service " + std::string(ServiceName) + " (" + old_command_ + ")");
  PumpingPacer pacer;
  const platform::StopResult stop = platform::StopWithin(
      TheGlobals->ClientService(), pacer, kServiceStopBoundMs, kServicePollIntervalMs);
  if (stop != platform::StopResult::kStopped) {
    // One removed by another program meanwhile is left to that program:
    // how it was registered is known, yet not whether it should come back.
    toolkit::Log(stop == platform::StopResult::kGone
                     ? "The service was removed by another program while it stopped"
                     : "The service did not stop within " +
                           std::to_string(kServiceStopBoundMs / 1000) +
                           " s; it is left as it is");
    removal.outcome = Removal::Outcome::kDidNotStop;
    return removal;
  }
  if (const platform::Error refused = TheGlobals->DeleteClientService()) {
    toolkit::LogError("The service stopped, but deleting it was refused", refused);
    removal.outcome = Removal::Outcome::kNotDeleted;
    removal.delete_error = refused;
    removal.restart_error = TheGlobals->LaunchClientService();  // as it was found
    if (removal.restart_error)
      toolkit::LogError("Starting the service again failed", removal.restart_error);
    else
      toolkit::Log("The service runs again as it was");
    return removal;
  }
  removed_ = true;
  const auto gone = [] { return TheGlobals->ClientServiceGone(); };
  const bool dropped = gone() || WaitUntil(kServiceRemovalBoundMs, kServicePollIntervalMs, gone);
  toolkit::Log(dropped ? "The service stopped and was deleted"
                       : "The service stopped and was deleted; the service manager still lists it");
  return removal;
}

bool ServiceReplacement::Replace() {
  if (!removed_) return true;
  removed_ = false;
  toolkit::Log("Registering the service for the new program");
  return Register(ServiceCommand(client_path_));
}

bool ServiceReplacement::Restore() {
  if (!removed_) return true;
  removed_ = false;
  toolkit::Log("Putting the service back as it was");
  return Register(old_command_.empty() ? ServiceCommand(client_path_) : Requoted(old_command_));
}

// A failure is told, with what to do about it, since nothing else would
// show that the service is missing or not running.
bool ServiceReplacement::Register(const std::string& command) {
  // The old registration may still be on its way out (someone holds a
  // handle to it): the manager refuses a new one until it has gone, so that
  // is waited for within the bound. Any other refusal is tried a few more
  // times.
  platform::Error e = TheGlobals->CreateClientService(command);
  if (e == err::kServiceMarkedForDelete) {
    (void)WaitUntil(kServiceRemovalBoundMs, kServicePollIntervalMs, [&] {
      e = TheGlobals->CreateClientService(command);
      return e != err::kServiceMarkedForDelete;
    });
  }
  if (e != err::kSuccess && e != err::kServiceMarkedForDelete) {
    constexpr std::uint64_t kRetries = kServiceCreateTries - 1;
    (void)WaitUntil(kRetries * kServiceCreateRetryMs, kServiceCreateRetryMs, [&] {
      e = TheGlobals->CreateClientService(command);
      return e == err::kSuccess;
    });
  }
  if (e != err::kSuccess) {
    toolkit::LogError("Registering the service (" + command + ") failed", e);
    Warn("The Orvex QVR service could not be registered again.\r\n" +
         toolkit::OsErrorMessage(e) +
         "\r\n\r\nThe Orvex QVR will not run as a service.  Please restart Windows, then "
         "have an administrator register the service \"" + std::string(ServiceName) +
         "\" (automatic start) with the command line:\r\n" + command);
    return false;
  }
  toolkit::Log("Service registered: " + command);
  if (const platform::Error failed = TheGlobals->LaunchClientService()) {
    toolkit::LogError("Starting the service failed", failed);
    Warn("The Orvex QVR service could not be started.\r\n" + toolkit::OsErrorMessage(failed) +
         "\r\n\r\nIt is registered and will start with Windows.  To start it now, open "
         "Services in the Administrative Tools and start \"" + std::string(ServiceName) + "\".");
    return false;
  }
  toolkit::Log("Service started");
  return true;
}

}  // namespace wizard
