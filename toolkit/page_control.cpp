#include "toolkit/page_control.h"

#include <algorithm>

#include "toolkit/application.h"
#include "toolkit/form.h"

namespace toolkit {
namespace {

// A page fills its page control, and only the first page starts visible.
platform::WidgetSpec PageSpec(const PageControl& parent, platform::WidgetSpec spec) {
  spec.kind = platform::WidgetKind::kPage;
  spec.bounds = {0, 0, parent.Width(), parent.Height()};
  spec.visible = parent.PageCount() == 0;
  return spec;
}

platform::WidgetSpec PageControlSpec(platform::WidgetSpec spec) {
  spec.kind = platform::WidgetKind::kPageControl;
  return spec;
}

}  // namespace

// ----------------------------------------------------------------- TabSheet

TabSheet::TabSheet(PageControl& parent, const platform::WidgetSpec& spec)
    : Control(&parent, PageSpec(parent, spec)), page_control_(&parent) {
  parent.AddPage(this);
}

TabSheet::~TabSheet() { page_control_->RemovePage(this); }

int TabSheet::PageIndex() const {
  const auto& pages = page_control_->pages_;
  auto it = std::find(pages.begin(), pages.end(), this);
  return it == pages.end() ? -1 : static_cast<int>(it - pages.begin());
}

void TabSheet::ChangeVisible(bool visible) {
  const bool was_visible = Visible();
  Control::ChangeVisible(visible);
  Form* form = OwnerForm();
  if (visible && !was_visible && form != nullptr && form->Showing()) NotifyShow();
}

void TabSheet::NotifyShow() { Application::Instance().Dispatch(OnShow); }

// -------------------------------------------------------------- PageControl

PageControl::PageControl(Control& parent, const platform::WidgetSpec& spec)
    : Control(&parent, PageControlSpec(spec)) {
  if (Form* form = OwnerForm()) form->AddPageControl(this);
}

PageControl::~PageControl() {
  if (Form* form = OwnerForm()) form->RemovePageControl(this);
}

TabSheet* PageControl::Pages(int index) const {
  if (index < 0 || index >= PageCount()) return nullptr;
  return pages_[static_cast<std::size_t>(index)];
}

int PageControl::ActivePageIndex() const { return active_ ? active_->PageIndex() : -1; }

void PageControl::SetActivePage(TabSheet* page) {
  if (page == active_) return;
  if (page != nullptr && &page->Owner() != this) return;
  // The new page first becomes visible, which runs its OnShow while the old
  // page is still the active one. The page to hide is read only afterwards:
  // whatever the handler made active is what gets hidden.
  if (page != nullptr) page->SetVisible(true);
  TabSheet* now_active = active_;
  if (now_active != nullptr && now_active != page) now_active->SetVisible(false);
  active_ = page;
}

void PageControl::AddPage(TabSheet* page) {
  pages_.push_back(page);
  if (active_ == nullptr) active_ = page;
}

void PageControl::RemovePage(TabSheet* page) {
  pages_.erase(std::remove(pages_.begin(), pages_.end(), page), pages_.end());
  if (active_ == page) active_ = nullptr;
}

}  // namespace toolkit
