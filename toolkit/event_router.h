// The one receiver of native widget events: finds the control behind a
// widget id and runs its reaction through the dispatch point.
#pragma once

#include <map>

#include "platform/native_ui.h"

namespace toolkit {

class Control;

class EventRouter : public platform::UiEvents {
 public:
  static EventRouter& Instance();

  // Makes this router the event sink of the current platform's UI.
  void Attach();
  void Register(platform::WidgetId widget, Control* control);
  void Unregister(platform::WidgetId widget);
  Control* Find(platform::WidgetId widget) const;

  void OnClick(platform::WidgetId widget) override;
  void OnCloseRequest(platform::WidgetId form) override;
  bool OnQueryEndSession(platform::WidgetId form) override;
  void OnKeyDown(platform::WidgetId widget, int key, bool alt) override;
  void OnDropFiles(platform::WidgetId widget, const std::vector<std::string>& paths) override;

 private:
  EventRouter() = default;
  std::map<platform::WidgetId, Control*> controls_;
};

}  // namespace toolkit
