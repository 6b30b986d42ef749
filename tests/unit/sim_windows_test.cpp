/*
 * Tests of the simulated windows. A test adds a window with a scripted WindowBehaviour through
 * Sim(), then acts on it through the generic WindowSystem W(), the way client code would. The
 * behaviour decides whether a window answers, which message closes it, and for how many later
 * searches it can still be found. The tests check those effects along with the virtual clock, the
 * per-window record of received messages and the journal.
 */
#include <gtest/gtest.h>

#include <string>

#include "client/contract.h"
#include "platform/sim/sim_platform.h"
#include "tests/unit/sim_test.h"

namespace {

namespace err = platform::err;
namespace sim = platform::sim;

// These names come from the client contract, so the simulated window carries the same class,
// caption and shutdown message that the client looks for.
constexpr const char* kClass = qvr::kWindowClass;
const std::string kCaption = std::string(qvr::kCaptionPrefix) + "v2.1.6";
constexpr std::uint32_t kShutdown = qvr::kShutdownMessage;

class SimOnlyWindows : public SimTest {
 protected:
  platform::WindowSystem& W() { return sim_.windows(); }
  sim::SimWindows& Sim() { return sim_.sim_windows(); }
};

TEST_F(SimOnlyWindows, ClosingWindowStaysForTheScriptedNumberOfSearches) {
  struct Row {
    int polls_before_gone;
    int searches_that_find_it;
  };
  // Traced for {1, 1}: after the shutdown message, one FindTopLevel still returns the window and
  // the next returns 0, so the loop counts 1.
  const Row rows[] = {{0, 0}, {1, 1}, {3, 3}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.polls_before_gone);
    sim::WindowBehaviour behaviour;
    behaviour.close_message = kShutdown;
    behaviour.polls_before_gone = row.polls_before_gone;
    const platform::Handle h = Sim().AddWindow(kClass, kCaption, behaviour);
    EXPECT_EQ(h, W().FindTopLevel(kClass, kCaption)) << "no message yet";
    std::intptr_t result = -1;
    ASSERT_EQ(err::kSuccess, W().SendMessageWait(h, kShutdown, 0, 0, 1000, result));
    // found counts the searches that still see the window; the cap of 10 ends the loop if the
    // window never goes.
    int found = 0;
    while (W().FindTopLevel(kClass, kCaption) != 0 && found < 10) ++found;
    EXPECT_EQ(row.searches_that_find_it, found);
    EXPECT_FALSE(Sim().Exists(h));
  }
}

TEST_F(SimOnlyWindows, OtherMessagesAndNeverClosingWindowsStay) {
  sim::WindowBehaviour never;
  never.close_message = kShutdown;
  never.polls_before_gone = sim::WindowBehaviour::kNever;
  const platform::Handle h = Sim().AddWindow(kClass, kCaption, never);
  std::intptr_t result = 0;
  ASSERT_EQ(err::kSuccess, W().SendMessageWait(h, kShutdown, 0, 0, 1000, result));
  for (int i = 0; i < 20; ++i) ASSERT_EQ(h, W().FindTopLevel(kClass, kCaption));

  sim::WindowBehaviour closes;
  closes.close_message = kShutdown;
  const platform::Handle other = Sim().AddWindow("Other", "Other", closes);
  // kShutdown + 1 is not this window's close message, so the window stays, and a search with
  // differently cased names still finds it.
  ASSERT_EQ(err::kSuccess, W().SendMessageWait(other, kShutdown + 1, 0, 0, 1000, result));
  EXPECT_EQ(other, W().FindTopLevel("other", "OTHER"));
}

TEST_F(SimOnlyWindows, HungWindowCostsTheSenderTheWholeTimeout) {
  sim::WindowBehaviour hung;
  hung.answers = false;
  const platform::Handle h = Sim().AddWindow(kClass, kCaption, hung);
  const std::uint64_t before = sim_.system().TickCount();
  std::intptr_t result = -1;
  EXPECT_EQ(err::kTimeout, W().SendMessageWait(h, kShutdown, 1, 2, 5000, result));
  EXPECT_EQ(-1, result);
  // The unanswered send costs its full 5000 ms of virtual time. That time counts as a wait, not in
  // slept_ms, and result keeps its -1.
  EXPECT_EQ(before + 5000, sim_.system().TickCount());
  EXPECT_EQ(0u, sim_.sim_system().slept_ms()) << "a wait, not a sleep of the program";

  const auto received = Sim().Received(h);
  ASSERT_EQ(1u, received.size());
  EXPECT_EQ(kShutdown, received[0].message);
  EXPECT_EQ(1u, received[0].wparam);
  EXPECT_EQ(2, received[0].lparam);
  EXPECT_FALSE(received[0].answered);
  EXPECT_EQ(5000u, received[0].timeout_ms);
  EXPECT_GE(sim_.journal().Find("windows.SendMessage " + std::string(kClass) + " " +
                                std::to_string(kShutdown)),
            0);
}

TEST_F(SimOnlyWindows, SendToAWindowThatIsGoneFails) {
  const platform::Handle h = Sim().AddWindow(kClass, kCaption);
  Sim().Close(h);
  std::intptr_t result = -1;
  EXPECT_NE(err::kSuccess, W().SendMessageWait(h, kShutdown, 0, 0, 1000, result));
  EXPECT_EQ(-1, result);
  EXPECT_EQ(-1, sim_.journal().Find("windows.SendMessage"));
}

}  // namespace
