/*
 * Tests of PageControl and its TabSheets. They cover registration order, which page is active and
 * visible, and when each page's OnShow runs relative to the switch. They also cover what happens
 * when OnShow changes the page itself or throws, and that tab visibility changes neither. The
 * fixture's three pages each log their name and the active page from OnShow.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "toolkit_test_support.h"

namespace {

using namespace toolkit;
using toolkit_test::Spec;

// A window with one page control and three pages that log what they see.
class PagesTest : public toolkit_test::ToolkitTest {
 protected:
  PagesTest() {
    for (TabSheet* page : {&p0, &p1, &p2}) {
      // Each handler captures its own page, and the log line records which page is active at the
      // moment OnShow runs.
      page->OnShow = [this, page] {
        log.push_back("show " + page->Name() + " active=" +
                      (pages.ActivePage() ? pages.ActivePage()->Name() : "none"));
      };
    }
  }
  std::vector<std::string> VisiblePages() const {
    std::vector<std::string> names;
    for (int i = 0; i < pages.PageCount(); ++i)
      if (pages.Pages(i)->Visible()) names.push_back(pages.Pages(i)->Name());
    return names;
  }

  Form form{Spec("Form", {0, 0, 390, 184}, "Caption")};
  PageControl pages{form, Spec("Pages", {0, 0, 390, 184})};
  TabSheet p0{pages, Spec("P0")};
  TabSheet p1{pages, Spec("P1")};
  TabSheet p2{pages, Spec("P2")};
  std::vector<std::string> log;
};

TEST_F(PagesTest, PagesRegisterInCreationOrderAndTheFirstIsActive) {
  EXPECT_EQ(pages.PageCount(), 3);
  EXPECT_EQ(pages.Pages(2), &p2);
  EXPECT_EQ(p1.PageIndex(), 1);
  // An index past the last page gives nullptr.
  EXPECT_EQ(pages.Pages(3), nullptr);
  EXPECT_EQ(pages.ActivePage(), &p0);
  EXPECT_EQ(VisiblePages(), std::vector<std::string>{"P0"});
  // A page fills its page control.
  EXPECT_EQ(p1.Width(), 390);
  EXPECT_EQ(p1.Height(), 184);
}

TEST_F(PagesTest, NoOnShowBeforeTheFormShowsThenTheActivePagesRuns) {
  pages.SetActivePage(&p2);
  pages.SetActivePage(&p1);
  // Activating a page before the form shows switches visibility only; no OnShow runs.
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(VisiblePages(), std::vector<std::string>{"P1"});

  form.Show();
  EXPECT_TRUE(form.Showing());
  EXPECT_EQ(ui().ShowCount(form.Widget()), 1);
  // Showing the form runs OnShow once, for the active page alone, with that page already active.
  EXPECT_EQ(log, std::vector<std::string>{"show P1 active=P1"});
}

TEST_F(PagesTest, OnShowRunsWhileTheOldPageIsStillActiveAndVisible) {
  form.Show();
  log.clear();
  p1.OnShow = [this] {
    EXPECT_EQ(pages.ActivePage(), &p0);
    EXPECT_TRUE(p0.Visible());
    EXPECT_TRUE(p1.Visible());
    EXPECT_TRUE(ui().State(p1.Widget()).visible);
    log.push_back("p1 shown");
  };
  pages.SetActivePage(&p1);
  EXPECT_EQ(log, std::vector<std::string>{"p1 shown"});
  EXPECT_EQ(pages.ActivePage(), &p1);
  EXPECT_EQ(pages.ActivePageIndex(), 1);
  EXPECT_EQ(VisiblePages(), std::vector<std::string>{"P1"});
  // After the switch, the old page's widget is hidden too.
  EXPECT_FALSE(ui().State(p0.Widget()).visible);
}

TEST_F(PagesTest, APageChangeInsideOnShowIsOverriddenWhenItReturns) {
  form.Show();
  pages.SetActivePage(&p1);
  log.clear();
  // As a failed install does: show the first page from inside the handler.
  p2.OnShow = [this] {
    pages.SetActivePage(&p0);
    EXPECT_EQ(pages.ActivePage(), &p0);
    EXPECT_FALSE(p1.Visible());
    log.push_back("inner done");
  };
  pages.SetActivePage(&p2);
  // Trace: the inner call runs P0's OnShow while P1 is still active, and it hides P1. When P2's
  // OnShow returns, the outer switch completes, so P2 ends active and is the only page visible.
  EXPECT_EQ(log, (std::vector<std::string>{"show P0 active=P1", "inner done"}));
  EXPECT_EQ(pages.ActivePage(), &p2);
  EXPECT_EQ(VisiblePages(), std::vector<std::string>{"P2"});
}

TEST_F(PagesTest, ReactivatingTheNewPageInsideItsOnShowLeavesItVisible) {
  form.Show();
  p1.OnShow = [this] { pages.SetActivePage(&p1); };
  pages.SetActivePage(&p1);
  EXPECT_EQ(pages.ActivePage(), &p1);
  // Reactivating the page being shown does not hide it once the outer switch completes.
  EXPECT_EQ(VisiblePages(), std::vector<std::string>{"P1"});
}

TEST_F(PagesTest, AnErrorInOnShowIsReportedAndThePageChangeCompletes) {
  form.Show();
  p1.OnShow = [this] {
    form.SetCaption("reached");
    throw std::runtime_error("Invalid data type for 'DisplayIcon'");
  };
  pages.SetActivePage(&p1);
  ASSERT_EQ(ui().message_boxes().size(), 1u);
  const auto& box = ui().message_boxes()[0];
  EXPECT_EQ(box.caption, "Test Title");
  EXPECT_EQ(box.text, "Invalid data type for 'DisplayIcon'");
  EXPECT_EQ(box.flags, platform::mb::kOk | platform::mb::kIconError);
  EXPECT_EQ(pages.ActivePage(), &p1);
  EXPECT_EQ(VisiblePages(), std::vector<std::string>{"P1"});
  // The handler's work before the throw stays.
  EXPECT_EQ(form.Caption(), "reached");
}

TEST_F(PagesTest, TabVisibilityIsASettingOnly) {
  for (int i = 0; i < pages.PageCount(); ++i) pages.Pages(i)->SetTabVisible(false);
  EXPECT_FALSE(p2.TabVisible());
  // Hiding every tab leaves the active page and its visibility unchanged.
  EXPECT_EQ(pages.ActivePage(), &p0);
  EXPECT_EQ(VisiblePages(), std::vector<std::string>{"P0"});
}

}  // namespace
