/*
 * Checks the window layer against helper windows. Finding a top-level window takes the whole class
 * and caption, in any letter case. A synchronous send returns the window's answer, and only the
 * shutdown message makes the window go. A send to a window that never answers times out after
 * about its limit, with the result untouched.
 */
#include <string>

#include "client/contract.h"
#include "platform/platform.h"
#include "tests/contract/contract_env.h"
#include "tests/contract/helpers.h"

namespace {

namespace err = platform::err;

constexpr char kClass[] = "QvrContractWindow";
const std::string kCaption = std::string(qvr::kCaptionPrefix) + "v2.1.6";
constexpr std::uint32_t kShutdown = qvr::kShutdownMessage;

class WindowsContract : public contract::ContractTest {
 protected:
  platform::WindowSystem& W() { return P().windows(); }
};

TEST_F(WindowsContract, FindsByClassAndCaptionWithoutRegardToCase) {
  // The last argument is the value the window answers every message with: 0 here and 77 in the
  // send test.
  auto window = contract::MakeAnsweringWindow(env(), kClass, kCaption, kShutdown, 0);
  ASSERT_NE(0u, window->handle());

  struct Row {
    std::string class_name;
    std::string caption;
    bool found;
  };
  const std::string prefix = qvr::kCaptionPrefix;
  // Row two differs from row one only in letter case; the rest each change one part, so any single
  // mismatch must give 0.
  const Row rows[] = {
      {kClass, kCaption, true},
      {"QVRCONTRACTWINDOW", "orvex qvr V2.1.6", true},
      {kClass, prefix + "v2.1.7", false},  // another version is another caption
      {kClass, prefix, false},             // no prefix match
      {kClass, kCaption + " ", false},
      {"QvrContractWindowX", kCaption, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.class_name + " / " + row.caption);
    // A miss returns 0, which is what the rows marked not found expect.
    EXPECT_EQ(row.found ? window->handle() : 0u, W().FindTopLevel(row.class_name, row.caption));
  }
}

TEST_F(WindowsContract, SendWaitsForTheAnswerAndTheWindowGoes) {
  auto window = contract::MakeAnsweringWindow(env(), kClass, kCaption, kShutdown, 77);
  const platform::Handle h = W().FindTopLevel(kClass, kCaption);
  ASSERT_EQ(window->handle(), h);

  std::intptr_t result = -1;
  // kShutdown + 1 stands for any other message: it is answered, but it must not close the window.
  ASSERT_EQ(err::kSuccess, W().SendMessageWait(h, kShutdown + 1, 0, 0, 5000, result));
  EXPECT_EQ(77, result);
  EXPECT_EQ(h, W().FindTopLevel(kClass, kCaption)) << "only the shutdown message closes it";

  result = -1;
  ASSERT_EQ(err::kSuccess, W().SendMessageWait(h, kShutdown, 0, 0, 5000, result));
  EXPECT_EQ(77, result);
  EXPECT_EQ(0u, W().FindTopLevel(kClass, kCaption));
}

TEST_F(WindowsContract, SendToAProgramThatNeverAnswersTimesOut) {
  auto window = contract::MakeHungWindow(env(), kClass, kCaption);
  ASSERT_NE(0u, window->handle());
  ASSERT_EQ(window->handle(), W().FindTopLevel(kClass, kCaption));

  const std::uint64_t before = P().system().TickCount();
  std::intptr_t result = -1;
  EXPECT_EQ(err::kTimeout, W().SendMessageWait(window->handle(), kShutdown, 0, 0, 300, result));
  EXPECT_EQ(-1, result) << "untouched on failure";
  // The tick has a resolution of about one timer interval.
  EXPECT_GE(P().system().TickCount() - before, 300u - 20u);
}

}  // namespace
