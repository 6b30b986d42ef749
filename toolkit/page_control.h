// Pages shown one at a time. Changing the page makes the new page visible
// and runs its OnShow first, and only then hides the page that is active at
// that moment and records the new one: a page change made inside OnShow is
// therefore overridden when it returns.
#pragma once

#include <functional>
#include <vector>

#include "toolkit/control.h"

namespace toolkit {

class PageControl;

class TabSheet : public Control {
 public:
  // Pages register with their page control in creation order; the first
  // one becomes the active page, the others start hidden.
  TabSheet(PageControl& parent, const platform::WidgetSpec& spec);
  ~TabSheet() override;

  std::function<void()> OnShow;
  PageControl& Owner() const { return *page_control_; }
  int PageIndex() const;
  // Tabs are never drawn; the setting is kept for the program's own rules.
  bool TabVisible() const { return tab_visible_; }
  void SetTabVisible(bool visible) { tab_visible_ = visible; }

  // Runs OnShow through the dispatch point (the page became visible while
  // its form shows, or its form was shown with this page active).
  void NotifyShow();

 protected:
  void ChangeVisible(bool visible) override;

 private:
  PageControl* page_control_;
  bool tab_visible_ = true;
};

class PageControl : public Control {
 public:
  PageControl(Control& parent, const platform::WidgetSpec& spec);
  ~PageControl() override;

  int PageCount() const { return static_cast<int>(pages_.size()); }
  TabSheet* Pages(int index) const;  // nullptr outside the range
  TabSheet* ActivePage() const { return active_; }
  int ActivePageIndex() const;  // -1 without an active page
  void SetActivePage(TabSheet* page);

 private:
  friend class TabSheet;
  void AddPage(TabSheet* page);
  void RemovePage(TabSheet* page);

  std::vector<TabSheet*> pages_;
  TabSheet* active_ = nullptr;
};

}  // namespace toolkit
