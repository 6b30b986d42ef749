// The bounded stop of a service and the bounded close of another program's
// window, as the installer and the client's uninstaller both use them, on
// the simulated service manager and windows with the simulated clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "client/contract.h"
#include "platform/service_ops.h"
#include "platform/sim/sim_platform.h"
#include "platform/window_close.h"

namespace {

using platform::ServiceState;
using platform::StopResult;
using platform::WindowCloseResult;
namespace access = platform::access;
namespace err = platform::err;
namespace sim = platform::sim;

// Sleeps on the simulated clock.
class SimPacer : public platform::PollPacer {
 public:
  // Bounded waits read and spend time through this pacer, so every duration the tests measure is
  // in simulated milliseconds.
  explicit SimPacer(sim::SimPlatform& sim) : sim_(sim) {}
  std::uint64_t Now() override { return sim_.system().TickCount(); }
  void Pause(std::uint32_t ms) override { sim_.system().Sleep(ms); }

 private:
  sim::SimPlatform& sim_;
};

constexpr char kName[] = "OrvexQVRService";
// With a 10 s bound and 100 ms polls, a service that never stops is polled about a hundred times.
constexpr std::uint64_t kBoundMs = 10000;
constexpr std::uint32_t kPollMs = 100;

void AddService(sim::SimPlatform& sim, ServiceState state, const sim::ServiceBehaviour& b) {
  platform::ServiceConfig c;
  c.name = c.display_name = kName;
  c.binary_path = "\"C:\\Program Files\\Orvex\\QVR20.exe\" -service";
  sim.sim_services().AddService(c, state);
  // The behaviour is attached after the service exists, so it governs each stop control sent from
  // here on.
  sim.sim_services().SetBehaviour(kName, b);
  // A pending state lasts as the behaviour says only when set from outside.
  if (state != ServiceState::kStopped && state != ServiceState::kRunning &&
      state != ServiceState::kPaused)
    sim.sim_services().SetState(kName, state);
}

TEST(BoundedServiceStop, StopsWithinTheBoundOrSaysWhyNot) {
  constexpr int kForever = sim::ServiceBehaviour::kForever;
  struct Row {
    const char* what;
    bool present;
    ServiceState state;
    sim::ServiceBehaviour behaviour;
    StopResult expected;
    bool stopped_after;
    // min_ms and max_ms bound the simulated time the wait takes.
    std::uint64_t min_ms;  // simulated time the wait took at least
    std::uint64_t max_ms;  // and at most
  };
  // Windows allow for one poll of overrun. "never stops" may take 10000 to 10100 ms, and "already
  // stopped" must take exactly 0 because no poll sleeps.
  const Row rows[] = {
      {"already stopped: nothing sent, no wait", true, ServiceState::kStopped, {},
       StopResult::kStopped, true, 0, 0},
      // The stop is sent; the poll after it finds it stopped.
      {"stops at once", true, ServiceState::kRunning, {}, StopResult::kStopped, true, kPollMs,
       kPollMs},
      {"stops after three polls", true, ServiceState::kRunning, {0, 3}, StopResult::kStopped,
       true, 3 * kPollMs, 4 * kPollMs},
      // Refuses the stop while it starts; the stop is sent again once it runs.
      {"still starting, then stops", true, ServiceState::kStartPending, {2, 0},
       StopResult::kStopped, true, kPollMs, 3 * kPollMs},
      {"paused: stopped all the same", true, ServiceState::kPaused, {}, StopResult::kStopped,
       true, kPollMs, kPollMs},
      {"never stops: the bound, then no further", true, ServiceState::kRunning, {0, kForever},
       StopResult::kTimedOut, false, kBoundMs, kBoundMs + kPollMs},
      {"not there", false, ServiceState::kStopped, {}, StopResult::kGone, true, 0, 0},
  };
  // Each row gets a fresh SimPlatform, so the clock, the service and the open-handle count all
  // start over.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    sim::SimPlatform sim;
    if (row.present) AddService(sim, row.state, row.behaviour);
    const platform::NamedService service(sim.services(), kName,
                                         {access::kScManagerConnect,
                                          access::kServiceStop | access::kServiceQueryStatus});
    SimPacer pacer(sim);
    // Elapsed time is measured from the clock's current value, not from zero.
    const std::uint64_t start = pacer.Now();
    EXPECT_EQ(row.expected, platform::StopWithin(service, pacer, kBoundMs, kPollMs));
    const std::uint64_t took = pacer.Now() - start;
    EXPECT_GE(took, row.min_ms);
    EXPECT_LE(took, row.max_ms);
    EXPECT_EQ(row.stopped_after, sim.sim_services().State(kName) == ServiceState::kStopped);
    // This is checked while `service` is still alive, so NamedService must not keep a handle open
    // between its calls.
    EXPECT_EQ(0, sim.sim_services().OpenHandleCount()) << "every handle closed again";
  }
}

TEST(BoundedServiceStop, EachOperationAsksForTheRightsItsCallerNames) {
  sim::SimPlatform sim;
  AddService(sim, ServiceState::kRunning, {});
  // Allowed to query, not to stop: the stop is refused each time, so it
  // never stops, and the wait ends at the bound.
  const platform::NamedService query_only(sim.services(), kName,
                                          {access::kScManagerConnect,
                                           access::kServiceQueryStatus});
  SimPacer pacer(sim);
  // The refused stop still ends in kTimedOut, not an access error: StopWithin keeps polling after
  // a refused stop until the bound.
  EXPECT_EQ(StopResult::kTimedOut, platform::StopWithin(query_only, pacer, kBoundMs, kPollMs));
  EXPECT_EQ(ServiceState::kRunning, sim.sim_services().State(kName));
  // Deleting needs more than query rights, so it is refused, and the service is not marked for
  // deletion.
  EXPECT_EQ(err::kAccessDenied, query_only.Delete());
  EXPECT_FALSE(sim.sim_services().MarkedForDelete(kName));

  // A user the manager grants no more than connecting is refused outright.
  sim.sim_services().set_full_manager_access_allowed(false);
  const platform::NamedService full(sim.services(), kName,
                                    {access::kScManagerAllAccess, access::kServiceAllAccess});
  ServiceState state{};
  EXPECT_EQ(err::kAccessDenied, full.QueryState(state));
  EXPECT_EQ(0, sim.sim_services().OpenHandleCount());
}

TEST(BoundedServiceStop, ProcessIdOnlyWhileItRuns) {
  sim::SimPlatform sim;
  AddService(sim, ServiceState::kRunning, {});
  const platform::NamedService service(sim.services(), kName,
                                       {access::kScManagerConnect,
                                        access::kServiceStop | access::kServiceQueryStatus});
  std::uint32_t running_id = 0;
  ASSERT_EQ(err::kSuccess, service.QueryProcessId(running_id));
  EXPECT_NE(0u, running_id);
  // With the default behaviour, the stop takes effect at once, so the next query already sees no
  // process.
  ASSERT_EQ(err::kSuccess, service.SendControl(platform::service::kControlStop));
  // stopped_id starts at 1 so that reading 0 proves the query wrote it, rather than leaving it
  // untouched.
  std::uint32_t stopped_id = 1;
  ASSERT_EQ(err::kSuccess, service.QueryProcessId(stopped_id));
  EXPECT_EQ(0u, stopped_id);
}

TEST(BoundedWindowClose, AnsweredGoneHungOrStaying) {
  // kAnswerMs is the send's own timeout; kExitMs bounds the whole close, including that send.
  constexpr std::uint32_t kAnswerMs = 5000;
  constexpr std::uint64_t kExitMs = 10000;
  constexpr int kNever = platform::sim::WindowBehaviour::kNever;
  struct Row {
    const char* what;
    platform::sim::WindowBehaviour behaviour;
    WindowCloseResult expected;
    std::uint64_t min_ms;
    std::uint64_t max_ms;
  };
  const Row rows[] = {
      {"closes when asked", {qvr::kShutdownMessage, 0, true, 0}, WindowCloseResult::kClosed,
       kPollMs, kPollMs},
      {"closes a few polls later", {qvr::kShutdownMessage, 3, true, 0},
       WindowCloseResult::kClosed, kPollMs, 5 * kPollMs},
      // The send waits out its timeout; the rest of the bound follows.
      {"hung: no answer, the whole bound", {qvr::kShutdownMessage, 0, false, 0},
       WindowCloseResult::kNoAnswer, kExitMs, kExitMs + kPollMs},
      {"answers, stays", {qvr::kShutdownMessage, kNever, true, 0},
       WindowCloseResult::kDidNotExit, kExitMs, kExitMs + kPollMs},
      {"another message closes it: not this one", {0x10, 0, true, 0},
       WindowCloseResult::kDidNotExit, kExitMs, kExitMs + kPollMs},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    sim::SimPlatform sim;
    const platform::Handle window =
        sim.sim_windows().AddWindow(qvr::kWindowClass, "Orvex QVR v2.1.6", row.behaviour);
    SimPacer pacer(sim);
    const std::uint64_t start = pacer.Now();
    const WindowCloseResult result = platform::CloseWindowWithin(
        sim.windows(), pacer, window, qvr::kShutdownMessage, {kAnswerMs, kExitMs, kPollMs},
        [&] { return sim.windows().FindTopLevel(qvr::kWindowClass, "Orvex QVR v2.1.6") == 0; });
    EXPECT_EQ(row.expected, result);
    const std::uint64_t took = pacer.Now() - start;
    EXPECT_GE(took, row.min_ms);
    EXPECT_LE(took, row.max_ms);
    const auto received = sim.sim_windows().Received(window);
    // In every row the message is sent exactly once: CloseWindowWithin does not resend while
    // waiting out the bound.
    ASSERT_EQ(1u, received.size()) << "asked once";
    EXPECT_EQ(qvr::kShutdownMessage, received[0].message);
    EXPECT_EQ(0u, received[0].wparam);
    EXPECT_EQ(0, received[0].lparam);
    // The send carries the answer timeout, not the exit bound.
    EXPECT_EQ(kAnswerMs, received[0].timeout_ms);
  }
}

}  // namespace
