// The top-level window: close query and close rules, and the first show that
// runs the active page's OnShow.
#pragma once

#include <functional>
#include <vector>

#include "toolkit/application.h"
#include "toolkit/control.h"

namespace toolkit {

class PageControl;

class Form : public Control {
 public:
  // Creates the window hidden; Show (or Application::Run) shows it centred.
  explicit Form(const platform::WidgetSpec& spec);
  ~Form() override;

  std::function<void(bool& can_close)> OnCloseQuery;  // empty = detached
  std::function<void(CloseAction& action)> OnClose;

  // Close query (if attached), then OnClose (default action kHide); any
  // action but kNone then terminates the application for the main form and
  // hides any other form. A handler raising an error stops the close.
  void Close();
  // Asks the close query alone, as Windows does before log-off or shut-down.
  bool CloseQuery();
  bool Showing() const { return Visible(); }

 protected:
  void ChangeVisible(bool visible) override;

 private:
  friend class PageControl;
  void AddPageControl(PageControl* pc);
  void RemovePageControl(PageControl* pc);

  std::vector<PageControl*> page_controls_;
};

}  // namespace toolkit
