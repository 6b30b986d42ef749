/*
 * Tests of FolderEdit, a text box with a browse button: its layout, where the folder browser
 * starts, and how a browse result passes through OnAfterDialog into the text. They also cover how
 * a browse is started and how line breaks and dropped items set the text. The fixture seeds
 * C:\Apps and D:\Tools, sets the prompt and shows the form. The simulated shell answers browses
 * from a queue and records each request, whose start folder LastStart reads.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "toolkit_test_support.h"

namespace {

using namespace toolkit;
using toolkit_test::Spec;

class FolderEditTest : public toolkit_test::ToolkitTest {
 protected:
  FolderEditTest() {
    sim_.sim_files().SeedDirectory("C:\\Apps");
    sim_.sim_files().SeedDirectory("D:\\Tools");
    edit.DialogPrompt = "Pick one.";
    form.Show();
  }
  platform::sim::SimShell& shell() { return sim_.sim_shell(); }
  std::string LastStart() { return shell().browse_requests().back().start_folder; }

  // other gives the tests a control to move the focus to, away from the edit.
  Form form{Spec("Form", {0, 0, 390, 184})};
  Label other{form, Spec("Other")};
  FolderEdit edit{form, Spec("Dir", {8, 24, 233, 21}, "C:\\Program Files\\Orvex")};
};

TEST_F(FolderEditTest, IsATextBoxWithABrowseButtonAtItsRightEdge) {
  EXPECT_EQ(edit.Left(), 8);
  EXPECT_EQ(edit.Width(), 233);
  const auto& text_box = ui().State("Dir");
  const auto& button = ui().State("DirButton");
  EXPECT_EQ(text_box.kind, platform::WidgetKind::kEdit);
  EXPECT_EQ(button.kind, platform::WidgetKind::kBrowseButton);
  EXPECT_EQ(text_box.bounds.left + text_box.bounds.width, button.bounds.left);
  // The 20-wide button ends at 8 + 233 = 241, and the text box ends where the button starts, at
  // 221.
  EXPECT_EQ(button.bounds.left + button.bounds.width, 8 + 233);
  EXPECT_EQ(button.bounds.width, 20);
  EXPECT_TRUE(text_box.accepts_dropped_files);
  EXPECT_TRUE(text_box.oem_convert);
  EXPECT_FALSE(button.accepts_dropped_files);

  edit.SetWidth(200);
  EXPECT_EQ(edit.Width(), 200);
  // Width 200 moves the button to 8 + 200 - 20 = 188, and disabling and hiding the edit also reach
  // the button.
  EXPECT_EQ(ui().State("DirButton").bounds.left, 8 + 200 - 20);
  edit.SetEnabled(false);
  EXPECT_FALSE(ui().State("DirButton").enabled);
  edit.Hide();
  EXPECT_FALSE(ui().State("DirButton").visible);
}

TEST_F(FolderEditTest, BrowserStartsOnTheTextElseTheLastAcceptedElseTheDriveRoot) {
  struct Row {
    const char* name;
    std::string current_directory;
    std::string last_accepted;  // accepted in an earlier browse ("" = none)
    bool remove_last_accepted;
    std::string text;
    std::string start;
  };
  // A text naming an existing folder is used as it is. A text naming no folder gives the root of
  // the current directory, even with a folder accepted before. An empty text gives the last
  // accepted folder while it exists, and otherwise the root of the current directory, which for a
  // network path is the share.
  const std::vector<Row> rows = {
      {"existing text", "C:\\Setup", "", false, "C:\\Apps", "C:\\Apps"},
      {"text names no folder", "C:\\Setup", "D:\\Tools", false, "C:\\Program Files\\Orvex",
       "C:\\"},
      {"empty text, last accepted", "C:\\Setup", "D:\\Tools", false, "", "D:\\Tools"},
      {"empty text, last accepted gone", "C:\\Setup", "D:\\Tools", true, "", "C:\\"},
      {"empty text, nothing accepted", "D:\\Work", "", false, "", "D:\\"},
      {"network current directory", "\\\\srv\\share\\dir", "", false, "", "\\\\srv\\share\\"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // An earlier row removes D:\Tools, so it is seeded again.
    sim_.sim_files().SeedDirectory("D:\\Tools");
    // A new FolderEdit is made for each row, so no earlier row's accepted folder carries over.
    FolderEdit fresh{form, Spec("Fresh", {8, 60, 233, 21})};
    sim_.sim_system().SetCurrentDirectory(row.current_directory);
    if (!row.last_accepted.empty()) {
      shell().QueueBrowseFolder(row.last_accepted);
      fresh.Browse();
      ASSERT_EQ(fresh.LastAccepted(), row.last_accepted);
    }
    if (row.remove_last_accepted) {
      ASSERT_EQ(sim_.sim_files().RemoveDirectory(row.last_accepted), platform::err::kSuccess);
    }
    fresh.SetText(row.text);
    // A cancelled browse still records its request and start folder.
    shell().QueueBrowseCancel();
    fresh.Browse();
    EXPECT_EQ(LastStart(), row.start);
  }
}

TEST_F(FolderEditTest, AcceptedFolderPassesThroughTheAfterDialogEventIntoTheText) {
  std::vector<std::string> seen;
  edit.OnAfterDialog = [&](std::string& name, bool& action) {
    seen.push_back(name + (action ? " accepted" : " cancelled"));
    // The handler runs with the focus already in the edit, although the focus was on other when
    // Browse was called.
    EXPECT_TRUE(edit.Focused());
    name += "\\Orvex";
  };
  other.SetFocus();
  shell().QueueBrowseFolder("C:\\Apps");
  edit.Browse();
  EXPECT_EQ(edit.Text(), "C:\\Apps\\Orvex");
  EXPECT_EQ(edit.LastAccepted(), "C:\\Apps");  // what the user picked, not the event's change

  const auto& request = shell().browse_requests().back();
  EXPECT_EQ(request.prompt, "Pick one.");
  // The browser is owned by the form's native window.
  EXPECT_EQ(request.owner, ui().NativeHandle(form.Widget()));
  EXPECT_TRUE(request.new_folder_button);
  EXPECT_TRUE(request.centred);

  shell().QueueBrowseCancel();
  edit.Browse();
  EXPECT_EQ(edit.Text(), "C:\\Apps\\Orvex");  // cancelled: unchanged
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], "C:\\Apps accepted");
  // The handler also runs on cancel with action false; the name it gets is not checked.
  EXPECT_EQ(seen[1].substr(seen[1].size() - 10), " cancelled");
}

TEST_F(FolderEditTest, TheEventCanRefuseOrFailAndTheTextStays) {
  struct Row {
    const char* name;
    std::function<void(std::string&, bool&)> handler;
    std::size_t error_boxes;
  };
  // Either way the browse result is dropped: a false action drops it quietly, a raising handler
  // drops it with one error box, and the focus stays in the edit.
  const std::vector<Row> rows = {
      {"action set false", [](std::string& n, bool& a) { n = "ignored"; a = false; }, 0},
      {"handler raises", [](std::string& n, bool&) { n = "ignored"; throw std::runtime_error("x"); },
       1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::size_t before = ui().message_boxes().size();
    edit.SetText("C:\\Before");
    edit.OnAfterDialog = row.handler;
    shell().QueueBrowseFolder("C:\\Apps");
    edit.Browse();
    EXPECT_EQ(edit.Text(), "C:\\Before");
    EXPECT_TRUE(edit.Focused());
    EXPECT_EQ(ui().message_boxes().size() - before, row.error_boxes);
  }
}

TEST_F(FolderEditTest, TheButtonAndAltDownBrowse) {
  int browses = 0;
  edit.OnAfterDialog = [&](std::string&, bool&) { ++browses; };
  ui().QueueClick("DirButton");
  edit.SetFocus();
  ui().QueueKey(platform::sim::kVkDown, true);
  ui().QueueKey(platform::sim::kVkDown, false);  // Down alone does not
  // The two browses take the queued folders in order, and the handler leaves names alone, so
  // D:\Tools ends in the text.
  shell().QueueBrowseFolder("C:\\Apps");
  shell().QueueBrowseFolder("D:\\Tools");
  app().ProcessMessages();
  EXPECT_EQ(browses, 2);
  EXPECT_EQ(shell().browse_requests().size(), 2u);
  EXPECT_EQ(edit.Text(), "D:\\Tools");
}

TEST_F(FolderEditTest, ATextWithALineBreakIsCutBeforeIt) {
  struct Row {
    std::string text, expected;
  };
  // The text is cut at the first LF, and only when there is no LF is it cut at the first CR.
  const std::vector<Row> rows = {
      {"C:\\Apps", "C:\\Apps"},
      {"C:\\A\nB", "C:\\A"},
      {"C:\\A\rB", "C:\\A"},
      {"C:\\A\r\nB", "C:\\A\r"},  // the line feed counts first
      {"X\rY\nZ", "X\rY"},
      {"\nX", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    edit.SetText(row.text);
    EXPECT_EQ(edit.Text(), row.expected);
  }
  FolderEdit created{form, Spec("Created", {0, 0, 100, 21}, "C:\\X\rY")};
  // The caption given at creation is cut the same way.
  EXPECT_EQ(created.Text(), "C:\\X");
}

TEST_F(FolderEditTest, TheFirstDroppedItemReplacesTheTextAFileByItsFolder) {
  sim_.sim_files().SeedFile("C:\\Apps\\setup.log", std::string_view("log"));
  sim_.sim_files().SeedFile("C:\\boot.ini", std::string_view("ini"));
  int dialogs = 0;
  edit.OnAfterDialog = [&](std::string& name, bool&) {
    ++dialogs;
    name += "\\Orvex";
  };
  struct Row {
    const char* name;
    std::vector<std::string> dropped;
    std::string expected;
  };
  // Only the first item counts. A folder, or a path that no longer exists, is used as named. An
  // existing file gives its folder ending in a backslash, so C:\boot.ini gives the drive root C:\.
  const std::vector<Row> rows = {
      {"a folder, unchanged", {"D:\\Tools"}, "D:\\Tools"},
      {"a file: its folder with a backslash", {"C:\\Apps\\setup.log"}, "C:\\Apps\\"},
      {"a file at a drive root", {"C:\\boot.ini"}, "C:\\"},
      {"only the first of several", {"D:\\Tools", "C:\\Apps\\setup.log"}, "D:\\Tools"},
      {"the first of several is a file", {"C:\\Apps\\setup.log", "D:\\Tools"}, "C:\\Apps\\"},
      {"an item gone meanwhile, as it was named", {"E:\\Gone\\x.txt"}, "E:\\Gone\\x.txt"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    edit.SetText("C:\\Before");
    ui().QueueDropFiles(edit.Widget(), row.dropped);
    app().ProcessMessages();
    EXPECT_EQ(edit.Text(), row.expected);
  }
  EXPECT_EQ(dialogs, 0) << "a drop is not normalised";
  EXPECT_TRUE(shell().browse_requests().empty());
  // Every drop in the rows was delivered, so none counts as ignored.
  EXPECT_TRUE(ui().ignored_actions().empty());

  // Windows hands no drop to a disabled or hidden window.
  edit.SetText("C:\\Before");
  edit.SetEnabled(false);
  ui().QueueDropFiles(edit.Widget(), {"D:\\Tools"});
  app().ProcessMessages();
  edit.SetEnabled(true);
  edit.Hide();
  ui().QueueDropFiles(edit.Widget(), {"D:\\Tools"});
  app().ProcessMessages();
  EXPECT_EQ(edit.Text(), "C:\\Before");
  // The drops onto the disabled edit and the hidden edit are both ignored, and the text stays as
  // it was.
  EXPECT_EQ(ui().ignored_actions().size(), 2u);
}

}  // namespace
