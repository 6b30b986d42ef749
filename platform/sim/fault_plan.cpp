/*
 * The journal line written when the fault plan fails a call, and readable names for the error
 * codes the simulation injects.
 */
#include "platform/sim/fault_plan.h"

#include "platform/sim/journal.h"

namespace platform::sim {

void FaultPlan::Note(const Call& call) {
  // The "injected" prefix lets tests find the entry with Journal::Find; the error goes in as its
  // number.
  journal_.Add("injected " + call.name + " (error " + std::to_string(call.error) + ")");
}

std::string_view ErrorName(Error error) {
  switch (error) {
    case err::kFileNotFound: return "file not found";
    case err::kAccessDenied: return "access denied";
    case err::kNotEnoughMemory: return "not enough memory";
    case err::kSharingViolation: return "sharing violation";
    case err::kDiskFull: return "disk full";
    case err::kInsufficientBuffer: return "insufficient buffer";
    case err::kMoreData: return "more data";
    case err::kServiceRequestTimeout: return "service request timeout";
    case err::kServiceCannotAcceptControl: return "service cannot accept control";
    case err::kServiceMarkedForDelete: return "service marked for deletion";
    case err::kResourceDataNotFound: return "resource data not found";
    case err::kTimeout: return "timeout";
    case 1016: return "registry I/O failed";
    case 1018: return "key deleted";
    default: break;
  }
  // Only a value the first switch did not name is tried again as an HRESULT.
  switch (static_cast<HResult>(error)) {
    case hr::kFail: return "E_FAIL";
    case hr::kNoInterface: return "E_NOINTERFACE";
    case hr::kClassNotRegistered: return "class not registered";
    case hr::FromWin32(err::kAccessDenied): return "E_ACCESSDENIED";
    case static_cast<HResult>(0x8007000Eu): return "E_OUTOFMEMORY";
    default: break;
  }
  // Any other code gets this generic word rather than an empty name.
  return "error";
}

}  // namespace platform::sim
