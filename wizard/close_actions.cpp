/*
 * Starts the installed client and opens its readme by handing each request to the platform shell's
 * StartForDesktopUser, then logs which route the start took and whether it succeeded. Both public
 * functions fill in a request and call Run. Run takes its wording from a Words triple, so one body
 * serves both starting and opening.
 */
#include "wizard/close_actions.h"

#include <cstdint>
#include <string_view>

#include "platform/platform.h"
#include "toolkit/run_log.h"

namespace wizard {
namespace {

struct Words {
  std::string_view done, doing, act;  // "Started", "Starting", "start"
};
constexpr Words kStart{"Started", "Starting", "start"};
constexpr Words kOpen{"Opened", "Opening", "open"};

// By hand rather than with snprintf: the only formatted number in the
// installer, and the C library's formatter for it (with its floating-point
// conversion) came to some 25 KB of the program.
std::string Hex(platform::HResult value) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  const auto bits = static_cast<std::uint32_t>(value);
  std::string text = "0x";
  // Writes all eight hex digits from the highest nibble down, zero-padded: 255 becomes 0x000000FF.
  for (int shift = 28; shift >= 0; shift -= 4) text += kDigits[(bits >> shift) & 0xFu];
  return text;
}

void Run(const platform::DesktopUserStart& request, const Words& words) {
  const std::string& file = request.file;
  const auto result = platform::Current().shell().StartForDesktopUser(request);
  // This is built for every route but logged only by the three routes that report the shell's
  // answer.
  const std::string shell_answer = " (" + Hex(result.shell_result) + ")";
  std::string how;
  // The two shell routes end here with a single log line each. The other three routes set a suffix
  // and fall through to the shared success or failure line below.
  switch (result.route) {
    case platform::StartRoute::kDesktopShell:
      toolkit::Log(std::string(words.done) + " " + file +
                   " through the desktop's shell, as the logged-on user");
      return;
    case platform::StartRoute::kShellAnswerLost:
      toolkit::Log("The desktop's shell was asked to " + std::string(words.act) + " " + file +
                   " and its answer was lost" + shell_answer + "; it is not asked again");
      return;
    case platform::StartRoute::kNotElevated:
      how = " (the installer is not elevated)";
      break;
    case platform::StartRoute::kNoDesktopShell:
      toolkit::Log("No desktop shell to " + std::string(words.act) + " " + file +
                   " as the logged-on user" + shell_answer);
      how = " from the installer";
      break;
    case platform::StartRoute::kShellRefused:
      toolkit::Log("The desktop's shell could not " + std::string(words.act) + " " + file +
                   shell_answer);
      how = " from the installer";
      break;
  }
  // Only the three routes that break reach this point, and result.error picks between the done
  // line and an error line. For example, a successful start after kNoDesktopShell logs "Started
  // app.exe from the installer".
  if (result.error == platform::err::kSuccess)
    toolkit::Log(std::string(words.done) + " " + file + how);
  else
    toolkit::LogError(std::string(words.doing) + " " + file + how + " failed", result.error);
}

}  // namespace

void StartInstalledClient(const std::string& exe) {
  platform::DesktopUserStart request;
  request.kind = platform::DesktopUserStart::Kind::kProgram;
  request.file = exe;
  request.show = platform::kSwShowNormal;
  Run(request, kStart);
}

void OpenReadme(const std::string& readme) {
  platform::DesktopUserStart request;
  request.kind = platform::DesktopUserStart::Kind::kDocument;
  request.file = readme;
  request.verb = "Open";
  request.show = platform::kSwShowNormal;
  Run(request, kOpen);
}

}  // namespace wizard
