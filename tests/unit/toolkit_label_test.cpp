// Labels on one line size themselves to their text when the caption or the
// font changes; word-wrapping labels keep their box.
#include <gtest/gtest.h>

#include "toolkit_test_support.h"

namespace {

using namespace toolkit;
using toolkit_test::Spec;

class LabelTest : public toolkit_test::ToolkitTest {
 protected:
  int TextWidth(const Label& label) { return ui().TextExtent(label.Widget()).width; }

  Form form{Spec("Form", {0, 0, 390, 184}, "Caption")};
  Label status{form, Spec("Status", {48, 8, 131, 13}, "Shutting down old version...")};
};

TEST_F(LabelTest, ABoldStatusTextGrowsToItsTextAndKeepsItsPlace) {
  const int normal = TextWidth(status);
  status.SetFontBold(true);
  const int bold = TextWidth(status);
  ASSERT_GT(bold, normal) << "the measure does not see the bold font";
  ASSERT_GT(bold, 131) << "the fixture no longer shows the cut text";
  EXPECT_EQ(status.Width(), bold);
  EXPECT_EQ(status.Left(), 48);
  EXPECT_EQ(status.Top(), 8);
  EXPECT_EQ(status.Height(), 13);

  // Back to normal, it fits its normal text again.
  status.SetFontBold(false);
  EXPECT_EQ(status.Width(), normal);
  EXPECT_EQ(status.Left(), 48);
}

TEST_F(LabelTest, ANewCaptionResizesItInTheFontItHasNow) {
  status.SetFontBold(true);
  status.SetCaption("Done");
  EXPECT_EQ(status.Width(), TextWidth(status));
  EXPECT_LT(status.Width(), 131);
  status.SetCaption("Shutting down the old version of the client...");
  EXPECT_EQ(status.Width(), TextWidth(status));
  EXPECT_EQ(status.Left(), 48);
}

TEST_F(LabelTest, AWordWrappingLabelKeepsItsBox) {
  platform::WidgetSpec spec = Spec("Note", {32, 80, 326, 39}, "Installation complete.");
  spec.word_wrap = true;
  Label note(form, spec);
  note.SetFontBold(true);
  note.SetCaption("Installation complete.  If you chose to launch the Orvex QVR, please click finish.");
  EXPECT_FALSE(note.AutoSize());
  EXPECT_EQ(note.Width(), 326);
  EXPECT_EQ(note.Height(), 39);
}

// Until something changes, the stored layout's size stands.
TEST_F(LabelTest, TheStoredSizeStandsUntilTheTextOrFontChanges) {
  EXPECT_TRUE(status.AutoSize());
  EXPECT_EQ(status.Width(), 131);
}

}  // namespace
