#include "platform/desktop_user_start.h"

#include "platform/platform.h"

namespace platform {
namespace {

constexpr std::uint32_t kFacilityRpc = 1;
constexpr std::uint32_t kFacilityWin32 = 7;
// The channel's own failures that say the call never reached the server.
constexpr HResult kRpcCallRejected = static_cast<HResult>(0x80010001u);      // RPC_E_CALL_REJECTED
constexpr HResult kRpcServerCallRetryLater = static_cast<HResult>(0x8001010Au);  // RPC_E_SERVERCALL_RETRYLATER
constexpr Error kRpcCallFailedDidNotExecute = 1727;                          // RPC_S_CALL_FAILED_DNE

// Started from this process: a program by its quoted path, so that a path
// with blanks cannot start another program; a document with its verb.
Error StartHere(const DesktopUserStart& request, Shell& shell) {
  if (request.kind == DesktopUserStart::Kind::kProgram) {
    // A double quote cannot be in a path; on a command line it would end
    // the program's name early.
    if (request.file.find('"') != std::string::npos) return err::kInvalidParameter;
    const std::uint32_t result = shell.Exec('"' + request.file + '"', request.show);
    return result > 31 ? err::kSuccess : result;  // WinExec: above 31 = started
  }
  const std::intptr_t result = shell.Execute(0, request.verb, request.file, "", "", request.show);
  return result > 32 ? err::kSuccess : static_cast<Error>(result);  // ShellExecute: above 32
}

}  // namespace

bool ShellCallMayHaveRun(HResult result) {
  if (hr::Succeeded(result)) return false;
  const auto code = static_cast<std::uint32_t>(result);
  const std::uint32_t facility = (code >> 16) & 0x1FFFu;
  if (facility == kFacilityRpc)
    return result != kRpcCallRejected && result != kRpcServerCallRetryLater;
  // The RPC runtime's errors (RPC_S_*, 1700-1999) as HRESULTs.
  const std::uint32_t win32 = code & 0xFFFFu;
  return facility == kFacilityWin32 && win32 >= 1700 && win32 < 2000 &&
         win32 != kRpcCallFailedDidNotExecute;
}

DesktopUserStartResult StartForDesktopUser(const DesktopUserStart& request, bool elevated,
                                           const DesktopShellCall& through_desktop_shell,
                                           Shell& shell) {
  DesktopUserStartResult result;
  if (!elevated) {
    result.route = StartRoute::kNotElevated;
    result.error = StartHere(request, shell);
    return result;
  }
  const DesktopShellAnswer answer = through_desktop_shell(request);
  result.shell_result = answer.result;
  if (answer.reached && answer.result == hr::kOk) {
    result.route = StartRoute::kDesktopShell;
    return result;
  }
  if (answer.reached && ShellCallMayHaveRun(answer.result)) {
    result.route = StartRoute::kShellAnswerLost;
    return result;
  }
  // S_FALSE is the shell's "could not" too.
  result.route = answer.reached ? StartRoute::kShellRefused : StartRoute::kNoDesktopShell;
  result.error = StartHere(request, shell);
  return result;
}

}  // namespace platform
