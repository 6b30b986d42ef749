/*
 * Keeps each widget's properties in a map keyed by id, so the wizard runs unattended with nothing
 * drawn. Ids count up from 1, so 0 stays kNoWidget. Setters on an unknown id do nothing; getters
 * return empty text, false or a zero rect. Quit only records the code, which RunLoop then returns
 * at once.
 */
#include "platform/headless_ui.h"

#include <vector>

namespace platform {

WidgetId HeadlessUi::Create(const WidgetSpec& spec) {
  const WidgetId id = next_id_++;
  widgets_.emplace(id, spec);
  return id;
}

void HeadlessUi::Destroy(WidgetId widget) {
  // Children are collected before recursing because each recursive call erases from the map being
  // walked; grandchildren go with their parent's call.
  std::vector<WidgetId> children;
  for (const auto& [id, spec] : widgets_)
    if (spec.parent == widget) children.push_back(id);
  for (WidgetId child : children) Destroy(child);
  if (focused_ == widget) focused_ = kNoWidget;
  widgets_.erase(widget);
}

WidgetSpec* HeadlessUi::Find(WidgetId w) {
  auto it = widgets_.find(w);
  return it == widgets_.end() ? nullptr : &it->second;
}

void HeadlessUi::SetText(WidgetId w, std::string_view text) {
  if (WidgetSpec* s = Find(w)) s->text = text;
}

std::string HeadlessUi::GetText(WidgetId w) {
  const WidgetSpec* s = Find(w);
  return s ? s->text : std::string();
}

void HeadlessUi::SetVisible(WidgetId w, bool visible) {
  if (WidgetSpec* s = Find(w)) s->visible = visible;
}

bool HeadlessUi::IsVisible(WidgetId w) {
  const WidgetSpec* s = Find(w);
  return s && s->visible;
}

void HeadlessUi::SetEnabled(WidgetId w, bool enabled) {
  if (WidgetSpec* s = Find(w)) s->enabled = enabled;
}

bool HeadlessUi::IsEnabled(WidgetId w) {
  const WidgetSpec* s = Find(w);
  return s && s->enabled;
}

void HeadlessUi::SetChecked(WidgetId w, bool checked) {
  if (WidgetSpec* s = Find(w)) s->checked = checked;
}

bool HeadlessUi::IsChecked(WidgetId w) {
  const WidgetSpec* s = Find(w);
  return s && s->checked;
}

void HeadlessUi::SetFont(WidgetId w, const FontSpec& font) {
  if (WidgetSpec* s = Find(w)) s->font = font;
}

void HeadlessUi::SetBounds(WidgetId w, const Rect& bounds) {
  if (WidgetSpec* s = Find(w)) s->bounds = bounds;
}

Rect HeadlessUi::GetBounds(WidgetId w) {
  const WidgetSpec* s = Find(w);
  return s ? s->bounds : Rect{};
}

// An unknown id leaves the focus where it was.
void HeadlessUi::SetFocus(WidgetId w) {
  if (Find(w)) focused_ = w;
}

void HeadlessUi::Quit(int code) {
  quit_requested_ = true;
  quit_code_ = code;
}

int HeadlessUi::MessageBox(WidgetId /*owner*/, std::string_view /*text*/,
                           std::string_view /*caption*/, std::uint32_t flags) {
  if (quit_requested_) return id::kNone;
  // kDefButton2 picks the second button: a Yes/No box answers No with it and Yes without it, and
  // Yes/No/Cancel does the same, never Cancel.
  const bool second = (flags & mb::kDefButton2) != 0;
  switch (flags & mb::kTypeMask) {
    case mb::kOkCancel: return second ? id::kCancel : id::kOk;
    case mb::kAbortRetryIgnore: return second ? id::kRetry : id::kAbort;
    case mb::kYesNoCancel:
    case mb::kYesNo: return second ? id::kNo : id::kYes;
    case mb::kRetryCancel: return second ? id::kCancel : id::kRetry;
    case mb::kCancelTryContinue: return second ? id::kTryAgain : id::kCancel;
    // Any other type, OK alone included, answers OK.
    default: return id::kOk;
  }
}

}  // namespace platform
