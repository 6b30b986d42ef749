// The plain controls: label, check box, push button, memo and picture.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "toolkit/control.h"

namespace toolkit {

// A label on one line sizes itself to its text whenever its caption or font
// changes, as the form toolkit's auto-size labels do: its left edge and top
// stay, its width becomes the text's in the font it has now (a status text
// made bold grows, and is never cut). The stored layout gives the first
// size. A word-wrapping label keeps its box; its text flows inside it.
class Label : public Control {
 public:
  Label(Control& parent, const platform::WidgetSpec& spec);
  bool AutoSize() const { return auto_size_; }

 protected:
  void TextOrFontChanged() override;

 private:
  bool auto_size_;
};

class CheckBox : public Control {
 public:
  CheckBox(Control& parent, const platform::WidgetSpec& spec);
  bool Checked() const;
  void SetChecked(bool checked);
  // After the user toggled the box.
  std::function<void()> OnClick;
  void HandleClick(platform::WidgetId widget) override;
};

class Button : public Control {
 public:
  Button(Control& parent, const platform::WidgetSpec& spec);
  std::function<void()> OnClick;
  // Runs OnClick through the dispatch point.
  void Click();
  void HandleClick(platform::WidgetId widget) override;
};

// Multi-line text; the widget holds the lines joined by CR LF.
class Memo : public Control {
 public:
  Memo(Control& parent, const platform::WidgetSpec& spec);
  void SetLines(const std::vector<std::string>& lines);
  // Split at CR LF, a lone CR or a lone LF; a final line break adds no line.
  std::vector<std::string> Lines() const;
};

class Picture : public Control {
 public:
  Picture(Control& parent, const platform::WidgetSpec& spec);
};

}  // namespace toolkit
