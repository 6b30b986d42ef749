// A program started, or a document opened, for the user at the desktop: the
// desktop's shell is asked only by an elevated process, a failure on the way
// to it or its refusal starts the file from this process instead, and
// whichever way, the file is started once.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop_user_start.h"
#include "platform/sim/sim_platform.h"
#include "tests/unit/sim_test.h"

namespace {

namespace err = platform::err;
namespace hr = platform::hr;
using platform::DesktopUserStart;
using platform::HResult;
using platform::StartRoute;

// Drives StartForDesktopUser through a table of simulated platform states and checks which route
// it reports, what reached the desktop's shell and what was started from this process. Each case
// builds its own SimPlatform, so the elevation, administrator and fault settings of one row never
// carry into the next. The fixture's shared sim_ serves the tests that run several requests in
// turn. Program and Document build the two kinds of request, and every row runs with both: a
// program started here goes through a command line, a document through a shell verb. The program
// runner records each file that actually ran, and that record is how "started once" is counted.
constexpr char kClient[] = "C:\\Program Files\\Orvex\\QVR20.exe";
constexpr char kReadme[] = "C:\\Program Files\\Orvex\\Readme.txt";
// ShellCallMayHaveRun is true for this result, as the last test shows, so the route is
// kShellAnswerLost and nothing is started here.
constexpr auto kRpcDisconnected = static_cast<HResult>(0x80010108u);  // RPC_E_DISCONNECTED
// An ordinary refusal: the shell did answer, so the route is kShellRefused and the file is started
// here instead.
constexpr auto kFileNotFound = static_cast<HResult>(0x80070002u);

// A program request carries no verb, and the table expects the shell call's verb to be empty for
// it.
DesktopUserStart Program() {
  DesktopUserStart request;
  request.kind = DesktopUserStart::Kind::kProgram;
  request.file = kClient;
  return request;
}

// A document request names "Open", and both the shell call and the open from here must pass that
// verb through unchanged.
DesktopUserStart Document() {
  DesktopUserStart request;
  request.kind = DesktopUserStart::Kind::kDocument;
  request.file = kReadme;
  request.verb = "Open";
  return request;
}

class DesktopUserStartTest : public SimTest {
 protected:
  DesktopUserStartTest() {
    // This runner fills ran_ only for the tests that use sim_. The table test installs its own
    // runner on each fresh platform.
    sim_.sim_shell().set_program_runner(
        [this](const std::string& file, const std::string&) { ran_.push_back(file); });
  }
  std::vector<std::string> ran_;
};

TEST_F(DesktopUserStartTest, TheDesktopShellIsAskedWhenElevatedAndTheFileStartsOnceEitherWay) {
  struct Row {
    const char* name;
    // Runs on the fresh platform before the request. The rows that set only the shell's answer
    // expect the elevated routes, so the simulator starts out elevated and as an administrator.
    std::function<void(platform::sim::SimPlatform&)> setup;
    StartRoute route;
    // hr::kFalse is what a row with no desktop shell reports, and hr::kFail is what a row reports
    // when the call itself failed.
    HResult shell_result;
    std::size_t shell_calls;  // what reached the shell's ShellExecute
    // Whether the result reports a start from this process. In every row ran must still hold the
    // file exactly once, because a start through the desktop shell also goes through the program
    // runner.
    bool starts_here;
  };
  // Builds a setup that only chooses the desktop shell's answer. std::nullopt means there is no
  // desktop shell at all.
  const auto shell = [](std::optional<HResult> answer) {
    return [answer](platform::sim::SimPlatform& s) { s.sim_shell().set_desktop_shell(answer); };
  };
  const Row rows[] = {
      {"elevated, the desktop's shell there", shell(hr::kOk), StartRoute::kDesktopShell, hr::kOk,
       1, false},
      {"elevated, no desktop shell", shell(std::nullopt), StartRoute::kNoDesktopShell, hr::kFalse,
       0, true},
      {"an administrator not elevated (no UAC)",
       [](platform::sim::SimPlatform& s) {
         s.sim_shell().set_desktop_shell(hr::kOk);
         // Still an administrator but not elevated: the shell is never asked, so no shell calls
         // are made.
         s.sim_security().SetElevated(false);
       },
       StartRoute::kNotElevated, hr::kOk, 0, true},
      {"a standard user",
       [](platform::sim::SimPlatform& s) {
         s.sim_shell().set_desktop_shell(hr::kOk);
         // Removing administrator alone also gives kNotElevated, even though elevation is left at
         // its default.
         s.sim_security().SetAdministrator(false);
       },
       StartRoute::kNotElevated, hr::kOk, 0, true},
      {"the desktop's shell could not (S_FALSE)", shell(hr::kFalse), StartRoute::kShellRefused,
       hr::kFalse, 1, true},
      {"the desktop's shell finds no such file", shell(kFileNotFound), StartRoute::kShellRefused,
       kFileNotFound, 1, true},
      {"the call into the desktop's shell fails",
       [](platform::sim::SimPlatform& s) {
         s.sim_shell().set_desktop_shell(hr::kOk);
         s.faults().FailCall(1);  // the shell's ShellExecute, the first call that can fail
       },
       StartRoute::kShellRefused, hr::kFail, 0, true},
      // It may have started it: started here too, it would run twice.
      {"the desktop's shell started it, its answer was lost", shell(kRpcDisconnected),
       StartRoute::kShellAnswerLost, kRpcDisconnected, 1, false},
  };
  // Eight rows, each run once per request kind, make sixteen cases.
  for (const Row& row : rows) {
    for (const DesktopUserStart& request : {Program(), Document()}) {
      SCOPED_TRACE(std::string(row.name) + ": " + request.file);
      // A new platform for each case keeps desktop_executes, execs, executed and
      // desktop_user_starts down to the one call being checked.
      platform::sim::SimPlatform fresh;
      std::vector<std::string> ran;
      fresh.sim_shell().set_program_runner(
          [&](const std::string& file, const std::string&) { ran.push_back(file); });
      row.setup(fresh);
      const bool document = request.kind == DesktopUserStart::Kind::kDocument;

      const auto result = fresh.shell().StartForDesktopUser(request);

      EXPECT_EQ(result.route, row.route);
      EXPECT_EQ(result.shell_result, row.shell_result);
      // error is kSuccess in every row: only the route differs, and the start from here succeeds
      // wherever it happens.
      EXPECT_EQ(result.error, err::kSuccess);
      EXPECT_EQ(result.StartedHere(), row.starts_here);
      // The rows where the shell started the file still count it in ran, so this one check catches
      // both a file that never ran and one that ran twice.
      EXPECT_EQ(ran, std::vector<std::string>{request.file}) << "started exactly once";
      const auto& shell_calls = fresh.sim_shell().desktop_executes();
      // An exact count is needed before the indexing below. For example, the S_FALSE row reached
      // the shell once, while the failed-call row made no call at all.
      ASSERT_EQ(shell_calls.size(), row.shell_calls);
      if (!shell_calls.empty()) {
        EXPECT_EQ(shell_calls[0].file, request.file);
        EXPECT_EQ(shell_calls[0].verb, document ? "Open" : "");
        EXPECT_EQ(shell_calls[0].show, platform::kSwShowNormal);
      }
      const auto& execs = fresh.sim_shell().execs();
      const auto& opened = fresh.sim_shell().executed();
      // A program started here is recorded in execs and a document in executed, so each row puts
      // at most one entry into exactly one of the two.
      EXPECT_EQ(execs.size(), row.starts_here && !document ? 1u : 0u);
      EXPECT_EQ(opened.size(), row.starts_here && document ? 1u : 0u);
      if (!execs.empty()) {
        // Quoted: a path with blanks must not start C:\Program.exe.
        EXPECT_EQ(execs[0].command_line, "\"" + std::string(kClient) + "\"");
        EXPECT_EQ(execs[0].show, platform::kSwShowNormal);
      }
      if (!opened.empty()) {
        EXPECT_EQ(opened[0].verb, "Open");
        EXPECT_EQ(opened[0].file, kReadme);
        EXPECT_EQ(opened[0].parameters, "");
        EXPECT_EQ(opened[0].show, platform::kSwShowNormal);
      }
      // Each call leaves one record of its route and file, whichever way the file was started.
      ASSERT_EQ(fresh.sim_shell().desktop_user_starts().size(), 1u);
      EXPECT_EQ(fresh.sim_shell().desktop_user_starts()[0].route, row.route);
      EXPECT_EQ(fresh.sim_shell().desktop_user_starts()[0].file, request.file);
    }
  }
}

// When the route leads to a start from this process and that start fails, the local failure code
// is returned in error: 2 from the exec result for the program, 31 from the execute result for the
// document.
TEST_F(DesktopUserStartTest, AFailedStartHereIsReportedWithItsError) {
  struct Row {
    const char* name;
    std::optional<HResult> desktop_shell;
    bool elevated;
    StartRoute route;
  };
  const Row rows[] = {
      {"not elevated", std::nullopt, false, StartRoute::kNotElevated},
      {"no desktop shell", std::nullopt, true, StartRoute::kNoDesktopShell},
      {"the desktop's shell refused", hr::kFalse, true, StartRoute::kShellRefused},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // sim_ is shared across the rows, so each row sets every switch itself rather than inheriting
    // the previous row's settings.
    sim_.sim_shell().set_desktop_shell(row.desktop_shell);
    sim_.sim_security().SetElevated(row.elevated);
    sim_.sim_shell().set_exec_result(2);     // ERROR_FILE_NOT_FOUND
    sim_.sim_shell().set_execute_result(31);  // SE_ERR_NOASSOC
    // ran_ builds up across rows and is cleared here, so the emptiness check only sees this row.
    ran_.clear();

    const auto program = sim_.shell().StartForDesktopUser(Program());
    const auto document = sim_.shell().StartForDesktopUser(Document());

    EXPECT_EQ(program.route, row.route);
    EXPECT_EQ(program.error, 2u);
    EXPECT_EQ(document.route, row.route);
    EXPECT_EQ(document.error, 31u);
    EXPECT_TRUE(ran_.empty());
  }
}

// Started from here, a program is one quoted path: a path with a quote in it
// would end the name early and hand the rest to it as arguments.
TEST_F(DesktopUserStartTest, AProgramPathWithAQuoteIsNotStartedHere) {
  // Not being elevated forces the start from here, which is where the quoted command line is
  // built.
  sim_.sim_security().SetElevated(false);
  DesktopUserStart request = Program();
  request.file = "C:\\x\" -evil\\QVR20.exe";
  const auto result = sim_.shell().StartForDesktopUser(request);
  // The request is refused before any process is created, so there is no exec record and nothing
  // runs.
  EXPECT_EQ(result.error, err::kInvalidParameter);
  EXPECT_TRUE(sim_.sim_shell().execs().empty());
  EXPECT_TRUE(ran_.empty());
}

// ShellCallMayHaveRun decides between kShellRefused and kShellAnswerLost. It returns true only for
// the rows marked here, where the request may have reached the shell before the channel failed.
TEST(ShellCallMayHaveRun, OnlyTheChannelsOwnFailuresLeaveItOpen) {
  struct Row {
    const char* name;
    std::uint32_t result;
    bool may_have_run;
  };
  const Row rows[] = {
      {"S_OK", 0x00000000u, false},
      {"S_FALSE: the shell could not", 0x00000001u, false},
      {"E_FAIL", 0x80004005u, false},
      {"E_ACCESSDENIED", 0x80070005u, false},
      {"the file was not found", 0x80070002u, false},
      {"RPC_E_DISCONNECTED", 0x80010108u, true},
      {"RPC_E_SERVERFAULT", 0x80010105u, true},
      {"RPC_S_CALL_FAILED", 0x800706BEu, true},
      {"RPC_S_SERVER_UNAVAILABLE", 0x800706BAu, true},
      // Said not to have been delivered.
      {"RPC_S_CALL_FAILED_DNE", 0x800706BFu, false},
      {"RPC_E_CALL_REJECTED", 0x80010001u, false},
      {"RPC_E_SERVERCALL_RETRYLATER", 0x8001010Au, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each raw 32-bit value is cast to HResult, so the signed or unsigned form of the constant
    // makes no difference.
    EXPECT_EQ(platform::ShellCallMayHaveRun(static_cast<HResult>(row.result)), row.may_have_run);
  }
}

}  // namespace
