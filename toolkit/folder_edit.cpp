/*
 * Builds a folder text box as two native widgets on the same parent: an edit box that takes the
 * given bounds minus a kButtonWidth strip on the right, and a browse button that fills that strip.
 * Geometry, visibility and enabled changes are applied to both widgets, and Bounds reports the
 * pair as one rectangle. A button click or Alt with kVkDown runs Browse, which picks a start
 * folder, opens the shell's folder browser, refocuses the edit and passes the result through
 * OnAfterDialog before it writes the text. Dropped files set the text directly.
 */
#include "toolkit/folder_edit.h"

#include "platform/platform.h"
#include "toolkit/application.h"
#include "toolkit/form.h"

namespace toolkit {
namespace {

platform::NativeUi& Ui() { return platform::Current().ui(); }

// Splits one rectangle into the two widgets, for example whole {10, 5, 200, 21} gives the edit
// {10, 5, 180, 21} and ButtonRect gives {190, 5, 20, 21}.
platform::Rect EditRect(const platform::Rect& whole) {
  return {whole.left, whole.top, whole.width - FolderEdit::kButtonWidth, whole.height};
}
platform::Rect ButtonRect(const platform::Rect& whole) {
  return {whole.left + whole.width - FolderEdit::kButtonWidth, whole.top,
          FolderEdit::kButtonWidth, whole.height};
}

// A CR only counts when there is no LF at all: "a\rb" gives "a", and text without either break
// comes back whole, because substr with npos takes everything.
std::string CutAtLineBreak(std::string_view text) {
  std::size_t cut = text.find('\n');
  if (cut == std::string_view::npos) cut = text.find('\r');
  return std::string(text.substr(0, cut));
}

platform::WidgetSpec EditSpec(platform::WidgetSpec spec) {
  spec.kind = platform::WidgetKind::kEdit;
  spec.bounds = EditRect(spec.bounds);
  spec.text = CutAtLineBreak(spec.text);
  spec.accepts_dropped_files = true;
  spec.oem_convert = true;
  return spec;
}

// "C:\Setup" -> "C:\"; "\\server\share\dir" -> "\\server\share\"; else "\".
std::string RootOf(const std::string& dir) {
  // A UNC path with only a server part, such as "\\server", falls through to "\"; "\\server\share"
  // without a trailing backslash keeps the whole path and appends one.
  if (dir.size() >= 2 && dir[1] == ':') return dir.substr(0, 2) + "\\";
  if (dir.rfind("\\\\", 0) == 0) {
    std::size_t server_end = dir.find('\\', 2);
    if (server_end != std::string::npos) {
      std::size_t share_end = dir.find('\\', server_end + 1);
      return (share_end == std::string::npos ? dir : dir.substr(0, share_end)) + "\\";
    }
  }
  return "\\";
}

}  // namespace

// The base Control is built from the adjusted spec, so the edit widget exists before the button,
// which is created on the parent's widget rather than inside the edit.
FolderEdit::FolderEdit(Control& parent, const platform::WidgetSpec& spec)
    : Control(&parent, EditSpec(spec)) {
  platform::WidgetSpec button;
  button.kind = platform::WidgetKind::kBrowseButton;
  button.parent = parent.Widget();
  button.name = spec.name + "Button";
  button.bounds = ButtonRect(spec.bounds);
  button.resource = spec.resource;  // the glyph bitmap
  button.visible = spec.visible;
  button.enabled = spec.enabled;
  button_ = Ui().Create(button);
  RouteWidget(button_);
}

void FolderEdit::SetText(std::string_view text) { SetCaption(CutAtLineBreak(text)); }

// Control::Bounds covers only the edit, so adding the strip back makes Bounds return exactly what
// SetBounds was given.
platform::Rect FolderEdit::Bounds() const {
  platform::Rect r = Control::Bounds();
  r.width += kButtonWidth;
  return r;
}

void FolderEdit::SetBounds(const platform::Rect& bounds) {
  Control::SetBounds(EditRect(bounds));
  Ui().SetBounds(button_, ButtonRect(bounds));
}

void FolderEdit::ChangeVisible(bool visible) {
  Control::ChangeVisible(visible);
  Ui().SetVisible(button_, visible);
}

void FolderEdit::ApplyEnabled(bool enabled) {
  Control::ApplyEnabled(enabled);
  Ui().SetEnabled(button_, enabled);
}

// The fallbacks run in order: the text, then the last accepted folder, then the root of the
// current directory when the folder is empty or does not exist.
std::string FolderEdit::StartFolder() const {
  std::string folder = Text();
  if (folder.empty()) folder = last_accepted_;
  platform::Platform& p = platform::Current();
  if (folder.empty() || !p.files().DirectoryExists(folder))
    folder = RootOf(p.system().CurrentDirectory());
  return folder;
}

void FolderEdit::Browse() {
  platform::Platform& p = platform::Current();
  platform::FolderBrowseRequest request;
  Form* form = OwnerForm();
  request.owner = form ? Ui().NativeHandle(form->Widget()) : 0;
  request.prompt = DialogPrompt;
  request.start_folder = StartFolder();
  request.new_folder_button = true;
  request.centred = true;

  // On cancel, OnAfterDialog still receives the start folder as `name`, with `action` false.
  std::string name = request.start_folder;
  std::string chosen;
  bool action = p.shell().BrowseForFolder(request, chosen);
  if (action) {
    name = chosen;
    last_accepted_ = chosen;
  }

  SetFocus();
  // The handler can change `name` and `action` through the captured references; if TryDispatch
  // reports failure, the text is left untouched.
  if (OnAfterDialog &&
      !Application::Instance().TryDispatch([&] { OnAfterDialog(name, action); })) {
    return;
  }
  if (action) SetText(name);
}

void FolderEdit::HandleClick(platform::WidgetId widget) {
  if (widget == button_) Browse();
}

void FolderEdit::HandleDropFiles(platform::WidgetId widget,
                                 const std::vector<std::string>& paths) {
  // Only drops on the edit itself count, and only the first path is used.
  if (widget != Widget() || paths.empty()) return;
  const std::string& item = paths.front();
  if (platform::Current().files().FileExists(item))
    SetText(item.substr(0, item.find_last_of("\\:") + 1));  // npos + 1 == 0: no folder part
  else
    SetText(item);
}

void FolderEdit::HandleKeyDown(platform::WidgetId, int key, bool alt) {
  if (alt && key == kVkDown) Browse();
}

}  // namespace toolkit
