/*
 * Maps native widget ids to the controls that own them and turns each native event into a virtual
 * call on that control. Each call runs inside Application::Dispatch, so no exception leaves the
 * native callback. Controls register in their constructors and unregister in their destructors.
 * Attach makes this router receive the current platform UI's events. Events for ids with no entry
 * are ignored.
 */
#include "toolkit/event_router.h"

#include "platform/platform.h"
#include "toolkit/application.h"
#include "toolkit/control.h"
#include "toolkit/form.h"

namespace toolkit {

EventRouter& EventRouter::Instance() {
  static EventRouter router;
  return router;
}

void EventRouter::Attach() { platform::Current().ui().SetEvents(this); }

void EventRouter::Register(platform::WidgetId widget, Control* control) {
  // Registering an id again replaces the earlier control.
  controls_[widget] = control;
}

void EventRouter::Unregister(platform::WidgetId widget) { controls_.erase(widget); }

Control* EventRouter::Find(platform::WidgetId widget) const {
  auto it = controls_.find(widget);
  return it == controls_.end() ? nullptr : it->second;
}

void EventRouter::OnClick(platform::WidgetId widget) {
  Application::Instance().Dispatch([&] {
    if (Control* c = Find(widget)) c->HandleClick(widget);
  });
}

// The dynamic_cast skips ids that belong to controls other than forms.
void EventRouter::OnCloseRequest(platform::WidgetId form) {
  Application::Instance().Dispatch([&] {
    if (auto* f = dynamic_cast<Form*>(Find(form))) f->Close();
  });
}

// Defaults to allowing the end of the session, so an unknown form or a CloseQuery that throws does
// not block it.
bool EventRouter::OnQueryEndSession(platform::WidgetId form) {
  bool allowed = true;
  Application::Instance().Dispatch([&] {
    if (auto* f = dynamic_cast<Form*>(Find(form))) allowed = f->CloseQuery();
  });
  return allowed;
}

void EventRouter::OnKeyDown(platform::WidgetId widget, int key, bool alt) {
  Application::Instance().Dispatch([&] {
    if (Control* c = Find(widget)) c->HandleKeyDown(widget, key, alt);
  });
}

void EventRouter::OnDropFiles(platform::WidgetId widget, const std::vector<std::string>& paths) {
  Application::Instance().Dispatch([&] {
    if (Control* c = Find(widget)) c->HandleDropFiles(widget, paths);
  });
}

}  // namespace toolkit
