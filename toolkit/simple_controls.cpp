/*
 * Thin controls that set the widget kind in their spec and pass state to the native UI: a label
 * that can widen to fit its text, a check box and a button whose clicks run through the dispatch
 * point, a memo that converts between a list of lines and CRLF-joined text, and a picture.
 */
#include "toolkit/simple_controls.h"

#include "platform/platform.h"
#include "toolkit/application.h"

namespace toolkit {
namespace {

platform::NativeUi& Ui() { return platform::Current().ui(); }

platform::WidgetSpec Kind(platform::WidgetSpec spec, platform::WidgetKind kind) {
  spec.kind = kind;
  return spec;
}

}  // namespace

Label::Label(Control& parent, const platform::WidgetSpec& spec)
    : Control(&parent, Kind(spec, platform::WidgetKind::kLabel)), auto_size_(!spec.word_wrap) {}

void Label::TextOrFontChanged() {
  if (!auto_size_) return;
  const platform::Size text = Ui().TextExtent(Widget());
  // Only the width follows the text extent; an extent of zero leaves the width as it was.
  if (text.width > 0) SetWidth(text.width);
}

CheckBox::CheckBox(Control& parent, const platform::WidgetSpec& spec)
    : Control(&parent, Kind(spec, platform::WidgetKind::kCheckBox)) {}

// The checked state is read from the widget each time; nothing is cached here.
bool CheckBox::Checked() const { return Ui().IsChecked(Widget()); }

void CheckBox::SetChecked(bool checked) { Ui().SetChecked(Widget(), checked); }

void CheckBox::HandleClick(platform::WidgetId) { Application::Instance().Dispatch(OnClick); }

Button::Button(Control& parent, const platform::WidgetSpec& spec)
    : Control(&parent, Kind(spec, platform::WidgetKind::kPushButton)) {}

// Click dispatches even when the button is disabled; the enabled and visible check is done only in
// HandleClick.
void Button::Click() { Application::Instance().Dispatch(OnClick); }

void Button::HandleClick(platform::WidgetId) {
  // A click the system delivers to a disabled or hidden button (a BM_CLICK
  // posted while it was disabled, handled once a pump runs) is no press.
  if (!Enabled() || !Visible()) return;
  Click();
}

Memo::Memo(Control& parent, const platform::WidgetSpec& spec)
    : Control(&parent, Kind(spec, platform::WidgetKind::kMemo)) {}

// For example, {"a", "b"} gives "a\r\nb", and an empty list gives "".
void Memo::SetLines(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += lines[i];
  }
  SetCaption(text);
}

std::vector<std::string> Memo::Lines() const {
  const std::string text = Caption();
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A CRLF pair, a lone CR and a lone LF each end one line: "a\r\n\nb" gives "a", "", "b". A
  // trailing break adds no empty last line, and empty text gives an empty list.
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
  return lines;
}

Picture::Picture(Control& parent, const platform::WidgetSpec& spec)
    : Control(&parent, Kind(spec, platform::WidgetKind::kPicture)) {}

}  // namespace toolkit
