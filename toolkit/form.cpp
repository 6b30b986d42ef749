#include "toolkit/form.h"

#include <algorithm>

#include "platform/platform.h"
#include "toolkit/event_router.h"
#include "toolkit/page_control.h"

namespace toolkit {
namespace {

platform::NativeUi& Ui() { return platform::Current().ui(); }

// The window stays hidden until it is shown, so nothing of it is drawn or
// reachable while the owner is still building it.
platform::WidgetSpec FormSpec(platform::WidgetSpec spec) {
  spec.kind = platform::WidgetKind::kForm;
  spec.visible = false;
  return spec;
}

}  // namespace

Form::Form(const platform::WidgetSpec& spec) : Control(nullptr, FormSpec(spec)) {
  SetOwnerForm(this);
  EventRouter::Instance().Attach();
}

Form::~Form() {
  Application& app = Application::Instance();
  if (app.MainForm() == this) app.SetMainForm(nullptr);
  Ui().Destroy(Widget());
}

void Form::ChangeVisible(bool visible) {
  if (visible == Visible()) return;
  SetVisibleFlag(visible);
  if (!visible) {
    Ui().SetVisible(Widget(), false);
    return;
  }
  Ui().ShowForm(Widget());
  // Showing the form shows the active pages, so their OnShow runs now.
  const std::vector<PageControl*> controls = page_controls_;
  for (PageControl* pc : controls) {
    TabSheet* page = pc->ActivePage();
    if (page != nullptr && page->Visible()) page->NotifyShow();
  }
}

bool Form::CloseQuery() {
  if (!OnCloseQuery) return true;
  bool can_close = true;
  const bool completed = Application::Instance().TryDispatch([&] { OnCloseQuery(can_close); });
  return completed && can_close;
}

void Form::Close() {
  // The main form closes once per run: a request that arrives after the
  // close has ended the program (a click or close box queued behind the
  // one that closed it, still delivered before the loop sees the quit)
  // must not run the close handler, and what it starts, a second time.
  // The question is still asked (after the end a box closes at once).
  if (!CloseQuery()) return;
  Application& app = Application::Instance();
  if (app.MainForm() == this && app.Terminated()) return;
  CloseAction action = CloseAction::kHide;
  if (OnClose && !Application::Instance().TryDispatch([&] { OnClose(action); })) return;
  if (action == CloseAction::kNone) return;
  if (app.MainForm() == this) {
    app.Terminate();
  } else {
    Hide();
  }
}

void Form::AddPageControl(PageControl* pc) { page_controls_.push_back(pc); }

void Form::RemovePageControl(PageControl* pc) {
  page_controls_.erase(std::remove(page_controls_.begin(), page_controls_.end(), pc),
                       page_controls_.end());
}

}  // namespace toolkit
