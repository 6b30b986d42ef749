// Native windows that are never made: the unattended install runs the
// wizard's own pages and handlers, so that it does exactly what pressing
// Next on every page does, but nothing of it may reach the screen. The
// widgets keep their properties in memory; the message loop has nothing to
// wait for; every box is answered at once with its default button, as
// Enter would answer it.
#pragma once

#include <map>
#include <string>

#include "platform/native_ui.h"

namespace platform {

class HeadlessUi : public NativeUi {
 public:
  void SetEvents(UiEvents* /*events*/) override {}
  void SetApplicationTitle(std::string_view /*title*/) override {}

  WidgetId Create(const WidgetSpec& spec) override;
  void Destroy(WidgetId widget) override;

  void SetText(WidgetId w, std::string_view text) override;
  std::string GetText(WidgetId w) override;
  void SetVisible(WidgetId w, bool visible) override;
  bool IsVisible(WidgetId w) override;
  void SetEnabled(WidgetId w, bool enabled) override;
  bool IsEnabled(WidgetId w) override;
  void SetChecked(WidgetId w, bool checked) override;
  bool IsChecked(WidgetId w) override;
  void SetFont(WidgetId w, const FontSpec& font) override;
  void SetBounds(WidgetId w, const Rect& bounds) override;
  Rect GetBounds(WidgetId w) override;
  // Nothing is drawn, so no text needs room: labels keep their stored size.
  Size TextExtent(WidgetId /*w*/) override { return {}; }
  void SetFocus(WidgetId w) override;
  WidgetId Focused() override { return focused_; }
  void ShowForm(WidgetId form) override { SetVisible(form, true); }
  Handle NativeHandle(WidgetId /*w*/) override { return 0; }

  int RunLoop() override { return quit_code_; }
  void PumpMessages() override {}
  void Quit(int code) override;
  bool QuitRequested() override { return quit_requested_; }

  // The default button's answer (the first button unless the flags name
  // another); id::kNone once the loop is ending, as a real box closes then.
  int MessageBox(WidgetId owner, std::string_view text, std::string_view caption,
                 std::uint32_t flags) override;

 private:
  WidgetSpec* Find(WidgetId w);

  std::map<WidgetId, WidgetSpec> widgets_;
  WidgetId next_id_ = 1;
  WidgetId focused_ = kNoWidget;
  bool quit_requested_ = false;
  int quit_code_ = 0;
};

}  // namespace platform
