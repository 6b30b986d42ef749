// The control model over the platform's native widgets. Each control creates
// its widget when constructed; the form destroys all of them with its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/native_ui.h"

namespace toolkit {

class Form;

class Control {
 public:
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;
  virtual ~Control();

  const std::string& Name() const { return name_; }
  platform::WidgetId Widget() const { return widget_; }

  int Left() const { return Bounds().left; }
  int Top() const { return Bounds().top; }
  int Width() const { return Bounds().width; }
  int Height() const { return Bounds().height; }
  void SetLeft(int value);
  void SetTop(int value);
  void SetWidth(int value);
  void SetHeight(int value);
  // Relative to the parent's client area.
  virtual platform::Rect Bounds() const;
  virtual void SetBounds(const platform::Rect& bounds);

  // The control's own Visible setting (a page may be visible inside a form
  // that is not showing yet).
  bool Visible() const { return visible_; }
  void SetVisible(bool visible) { ChangeVisible(visible); }
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  // The widget's text (a form's caption, a button's label, an edit's text).
  std::string Caption() const;
  void SetCaption(std::string_view text);
  bool FontBold() const { return font_.bold; }
  void SetFontBold(bool bold);

  void SetFocus();
  bool Focused() const;

  Control* Parent() const { return parent_; }
  Form* OwnerForm() const { return owner_; }

  // Native events, routed here by widget id (called inside Dispatch).
  virtual void HandleClick(platform::WidgetId /*widget*/) {}
  virtual void HandleKeyDown(platform::WidgetId /*widget*/, int /*key*/, bool /*alt*/) {}
  virtual void HandleDropFiles(platform::WidgetId /*widget*/,
                               const std::vector<std::string>& /*paths*/) {}

 protected:
  // Creates the widget from `spec`, placed on `parent` (none for a form).
  Control(Control* parent, platform::WidgetSpec spec);
  virtual void ChangeVisible(bool visible);
  virtual void ApplyEnabled(bool enabled);
  virtual void ApplyFont(const platform::FontSpec& font);
  // After the caption or the font changed: what the text needs may differ.
  virtual void TextOrFontChanged() {}
  void SetVisibleFlag(bool visible) { visible_ = visible; }
  // Lets events of a further widget (a part of this control) reach it.
  void RouteWidget(platform::WidgetId widget);
  void SetOwnerForm(Form* form) { owner_ = form; }

 private:
  std::string name_;
  Control* parent_;
  Form* owner_;
  platform::WidgetId widget_ = platform::kNoWidget;
  bool visible_;
  bool enabled_;
  platform::FontSpec font_;
  std::vector<platform::WidgetId> routed_;
};

}  // namespace toolkit
