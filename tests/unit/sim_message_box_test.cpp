// The simulated message box answers only as the real box can: a press of a
// button it has, or Esc where Windows lets Esc close it. Anything else is a
// broken test, reported so that the simulation cannot hide a path that no
// user can take.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/broken_test.h"
#include "sim_test.h"

namespace {

namespace mb = platform::mb;
namespace id = platform::id;
using platform::kNoWidget;

std::vector<std::string>& Reported() {
  static std::vector<std::string> reported;
  return reported;
}
void Record(const std::string& what) { Reported().push_back(what); }

// Reports go to the list instead of failing the test, for the length of one
// case.
class SimMessageBox : public SimTest {
 protected:
  SimMessageBox() : previous_(platform::sim::SetBrokenTestHandler(&Record)) { Reported().clear(); }
  ~SimMessageBox() override { platform::sim::SetBrokenTestHandler(previous_); }

  platform::sim::SimUi& ui() { return sim_.sim_ui(); }

 private:
  platform::sim::BrokenTestHandler previous_;
};

TEST_F(SimMessageBox, AnswersOnlyWithAButtonTheBoxHasOrWhatEscDoesInIt) {
  constexpr int kEsc = -1;  // the script presses Esc
  struct Row {
    const char* name;
    std::uint32_t flags;
    int scripted;
    int answer;    // what MessageBox returns
    bool refused;  // reported as a broken test
  };
  const Row rows[] = {
      {"OK box, OK", mb::kOk, id::kOk, id::kOk, false},
      {"OK box, Esc answers OK", mb::kOk, kEsc, id::kOk, false},
      {"OK box cannot answer Yes", mb::kOk, id::kYes, id::kOk, true},
      {"OK box cannot answer Cancel", mb::kOk | mb::kIconError, id::kCancel, id::kOk, true},
      {"OK/Cancel, Cancel", mb::kOkCancel, id::kCancel, id::kCancel, false},
      {"OK/Cancel, Esc answers Cancel", mb::kOkCancel, kEsc, id::kCancel, false},
      {"Yes/No, Yes", mb::kYesNo, id::kYes, id::kYes, false},
      {"Yes/No, No", mb::kYesNo | mb::kIconQuestion, id::kNo, id::kNo, false},
      {"Yes/No cannot answer Cancel", mb::kYesNo, id::kCancel, id::kYes, true},
      {"Yes/No cannot answer OK", mb::kYesNo | mb::kDefButton2, id::kOk, id::kNo, true},
      {"Yes/No: Esc does nothing in the system's box", mb::kYesNo | mb::kIconQuestion, kEsc,
       id::kYes, true},
      {"Yes/No whose Esc answers No", mb::kYesNo | mb::kIconQuestion | mb::kEscapeAnswersNo,
       kEsc, id::kNo, false},
      {"Yes/No whose Esc answers No still has no Cancel",
       mb::kYesNo | mb::kEscapeAnswersNo, id::kCancel, id::kYes, true},
      {"Yes/No/Cancel, Esc answers Cancel", mb::kYesNoCancel, kEsc, id::kCancel, false},
      {"Abort/Retry/Ignore: Esc does nothing", mb::kAbortRetryIgnore, kEsc, id::kAbort, true},
      {"nobody's answer: none", mb::kOk, id::kNone, id::kOk, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Reported().clear();
    if (row.scripted == kEsc) ui().QueueEscape();
    else ui().QueueAnswer(row.scripted);
    EXPECT_EQ(ui().MessageBox(kNoWidget, "Text", "Caption", row.flags), row.answer);
    const auto& box = ui().message_boxes().back();
    EXPECT_EQ(box.refused, row.refused);
    EXPECT_EQ(box.scripted, !row.refused);
    EXPECT_EQ(box.by_escape, row.scripted == kEsc);
    ASSERT_EQ(Reported().size(), row.refused ? 1u : 0u);
    if (row.refused) {
      EXPECT_NE(Reported()[0].find("Caption: Text"), std::string::npos) << Reported()[0];
    }
  }
  EXPECT_EQ(ui().pending_answers(), 0u);
  std::size_t refused = 0;
  for (const Row& row : rows) refused += row.refused ? 1 : 0;
  EXPECT_EQ(ui().unexpected_boxes(), refused) << "a refused answer counts as unexpected";
}

}  // namespace
