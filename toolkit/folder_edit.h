// A text box for a folder with a browse button at its right edge that opens
// the shell's folder browser.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/control.h"

namespace toolkit {

class FolderEdit : public Control {
 public:
  static constexpr int kButtonWidth = 20;
  static constexpr int kVkDown = 0x28;

  // `spec.bounds` is the whole control; the text box takes all of it but
  // the last 20 pixels, where a kBrowseButton widget (named spec.name +
  // "Button", showing the bitmap named by spec.resource) sits beside it on
  // the same parent. The text box takes files dropped from the shell and
  // converts typed characters through the OEM code page, as edit boxes for
  // file names do.
  FolderEdit(Control& parent, const platform::WidgetSpec& spec);

  std::string Text() const { return Caption(); }
  // A text with a line break is cut before the first LF, else before the
  // first CR.
  void SetText(std::string_view text);
  platform::WidgetId ButtonWidget() const { return button_; }

  std::string DialogPrompt;  // shown above the browser's folder tree
  // Called after the browser closed: the chosen folder (changeable) and
  // whether the user accepted; leaving `action` true puts `name` into the
  // text.
  std::function<void(std::string& name, bool& action)> OnAfterDialog;
  // The folder last accepted in the browser ("" until then).
  const std::string& LastAccepted() const { return last_accepted_; }

  // What the browse button does: opens the browser on the folder in the
  // text (when empty, the folder last accepted here; when the folder does
  // not exist, the root of the current drive), then focuses the edit and
  // runs OnAfterDialog through the dispatch point.
  void Browse();

  platform::Rect Bounds() const override;
  void SetBounds(const platform::Rect& bounds) override;
  void HandleClick(platform::WidgetId widget) override;
  void HandleKeyDown(platform::WidgetId widget, int key, bool alt) override;
  // The first dropped item replaces the text: a file as the folder it lies
  // in, with a trailing backslash; anything else (a folder) as it is. No
  // after-dialog event: a drop is taken like typed text.
  void HandleDropFiles(platform::WidgetId widget, const std::vector<std::string>& paths) override;

 protected:
  void ChangeVisible(bool visible) override;
  void ApplyEnabled(bool enabled) override;

 private:
  std::string StartFolder() const;

  platform::WidgetId button_ = platform::kNoWidget;
  std::string last_accepted_;
};

}  // namespace toolkit
