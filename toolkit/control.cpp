/*
 * Gives each Control its native widget at construction and keeps event-router entries for that
 * widget and for any further widgets passed to RouteWidget, removing them all on destruction.
 * Geometry, text, focus, visibility, enablement and font go straight to the current platform's
 * NativeUi. Bounds is read from the widget on each call, while visible_, enabled_ and font_ hold
 * the control's own settings.
 */
#include "toolkit/control.h"

#include "platform/platform.h"
#include "toolkit/event_router.h"

namespace toolkit {
namespace {

platform::NativeUi& Ui() { return platform::Current().ui(); }

}  // namespace

// The owner form comes from the parent; a control without a parent starts with none.
Control::Control(Control* parent, platform::WidgetSpec spec)
    : name_(spec.name),
      parent_(parent),
      owner_(parent ? parent->OwnerForm() : nullptr),
      visible_(spec.visible),
      enabled_(spec.enabled),
      font_(spec.font) {
  // The parent id is set here, over whatever the spec carried, so the widget is created inside the
  // parent's.
  spec.parent = parent ? parent->Widget() : platform::kNoWidget;
  widget_ = Ui().Create(spec);
  EventRouter::Instance().Register(widget_, this);
}

Control::~Control() {
  for (platform::WidgetId w : routed_) EventRouter::Instance().Unregister(w);
  EventRouter::Instance().Unregister(widget_);
}

void Control::RouteWidget(platform::WidgetId widget) {
  routed_.push_back(widget);
  EventRouter::Instance().Register(widget, this);
}

platform::Rect Control::Bounds() const { return Ui().GetBounds(widget_); }

void Control::SetBounds(const platform::Rect& bounds) { Ui().SetBounds(widget_, bounds); }

// Each of these setters reads the current bounds and writes them back with one field changed, so
// the other three keep their values. Virtual overrides of Bounds and SetBounds are used.
void Control::SetLeft(int value) {
  platform::Rect r = Bounds();
  r.left = value;
  SetBounds(r);
}
void Control::SetTop(int value) {
  platform::Rect r = Bounds();
  r.top = value;
  SetBounds(r);
}
void Control::SetWidth(int value) {
  platform::Rect r = Bounds();
  r.width = value;
  SetBounds(r);
}
void Control::SetHeight(int value) {
  platform::Rect r = Bounds();
  r.height = value;
  SetBounds(r);
}

void Control::ChangeVisible(bool visible) {
  visible_ = visible;
  Ui().SetVisible(widget_, visible);
}

void Control::SetEnabled(bool enabled) {
  enabled_ = enabled;
  ApplyEnabled(enabled);
}

void Control::ApplyEnabled(bool enabled) { Ui().SetEnabled(widget_, enabled); }

std::string Control::Caption() const { return Ui().GetText(widget_); }

void Control::SetCaption(std::string_view text) {
  Ui().SetText(widget_, text);
  TextOrFontChanged();
}

// ApplyFont receives the whole font_, so its other settings are applied again along with bold.
void Control::SetFontBold(bool bold) {
  font_.bold = bold;
  ApplyFont(font_);
  TextOrFontChanged();
}

void Control::ApplyFont(const platform::FontSpec& font) { Ui().SetFont(widget_, font); }

void Control::SetFocus() { Ui().SetFocus(widget_); }

bool Control::Focused() const { return Ui().Focused() == widget_; }

}  // namespace toolkit
