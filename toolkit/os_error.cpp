/*
 * Turns an operating-system error code into message text: a fixed head with the code in decimal, a
 * full stop and CRLF, then the system's sentence from a table of known codes. OsError keeps the
 * code and hands that text to Error.
 */
#include "toolkit/os_error.h"

#include <string_view>

namespace toolkit {
namespace {

// The system's texts for the codes this program can meet, trimmed of their
// final full stop as the error box shows them.
std::string_view SystemText(platform::Error code) {
  namespace err = platform::err;
  // Codes outside the table give an empty text, so the message ends right after the CRLF.
  switch (code) {
    case err::kSuccess: return "The operation completed successfully";
    case err::kFileNotFound: return "The system cannot find the file specified";
    case err::kPathNotFound: return "The system cannot find the path specified";
    case err::kAccessDenied: return "Access is denied";
    case err::kInvalidHandle: return "The handle is invalid";
    case err::kNotEnoughMemory:
      return "Not enough storage is available to process this command";
    case err::kInvalidData: return "The data is invalid";
    case err::kInvalidParameter: return "The parameter is incorrect";
    case err::kInsufficientBuffer:
      return "The data area passed to a system call is too small";
    case err::kCallNotImplemented:
      return "This function is not supported on this system";
    case err::kNoToken:
      return "An attempt was made to reference a token that does not exist";
    case err::kServiceRequestTimeout:
      return "The service did not respond to the start or control request in a timely fashion";
    case err::kServiceAlreadyRunning: return "An instance of the service is already running";
    case err::kServiceDisabled:
      return "The service cannot be started, either because it is disabled or because it has "
             "no enabled devices associated with it";
    case err::kServiceDoesNotExist: return "The specified service does not exist as an installed service";
    case err::kServiceMarkedForDelete: return "The specified service has been marked for deletion";
    case err::kServiceExists: return "The specified service already exists";
    default: return "";
  }
}

}  // namespace

// The CRLF splits the box text into two lines; LogError's output passes through OneLine, which
// turns that pair into a single space.
std::string OsErrorMessage(platform::Error code) {
  std::string message = "System Error.  Code: ";
  message.append(std::to_string(code));
  message.append(".\r\n");
  message.append(SystemText(code));
  return message;
}

// The full message goes to the base while code_ keeps the number for callers that test it.
OsError::OsError(platform::Error code) : Error(OsErrorMessage(code)), code_(code) {}

}  // namespace toolkit
