/*
 * Builds the installer window's controls once, as pairs of parent name and spec in creation order,
 * and serves them from a static list; LayoutOf finds one control by name. The small helpers each
 * take a spec by value and return a changed copy, so calls nest, as in
 * Hidden(WordWrap(Make(...))). A page control fills the window and holds four pages, of which only
 * the first starts visible. The Next and Cancel buttons belong to the window rather than to a
 * page, so they stay put while pages change.
 */
#include "wizard/form_layout.h"

#include <cstdlib>
#include <string>

namespace wizard {
namespace {

using platform::FontSpec;
using platform::Rect;
using platform::WidgetKind;
using platform::WidgetSpec;

// CheckMark labels draw their one-letter text in this font rather than the default one.
const FontSpec kCheckMarkFont{"Marlett", 16, true};
const FontSpec kMemoFont{"Lucida Console", 11, false};

WidgetSpec Make(WidgetKind kind, std::string_view name, Rect bounds, std::string_view text = {}) {
  WidgetSpec s;
  s.kind = kind;
  s.name = std::string(name);
  s.bounds = bounds;
  s.text = std::string(text);
  return s;
}

WidgetSpec Hidden(WidgetSpec s) {
  s.visible = false;
  return s;
}

WidgetSpec WordWrap(WidgetSpec s) {
  s.word_wrap = true;
  return s;
}

// A 17 by 16 label that starts hidden. It sits 16 pixels left of its status line at the same top,
// for example 32 against 48, and InstallFiles shows it once that step is done.
WidgetSpec CheckMark(std::string_view name, int left, int top) {
  WidgetSpec s = Hidden(Make(WidgetKind::kLabel, name, {left, top, 17, 16}, "a"));
  s.font = kCheckMarkFont;
  return s;
}

WidgetSpec Tab(WidgetSpec s, int order) {
  s.tab_order = order;
  return s;
}

WidgetSpec Checked(WidgetSpec s) {
  s.checked = true;
  return s;
}

// A page fills its page control inside the frame the control draws.
constexpr Rect kPageArea{4, 4, 382, 176};

// Each add appends, so a parent must be added before its children. The window comes first, with an
// empty parent.
std::vector<ControlLayout> Build() {
  std::vector<ControlLayout> l;
  auto add = [&l](std::string_view parent, WidgetSpec spec) { l.push_back({parent, std::move(spec)}); };

  add({}, Make(WidgetKind::kForm, "OrvexInstaller", {0, 0, 390, 184}, "Installing Orvex QVR "));
  add("OrvexInstaller", Tab(Make(WidgetKind::kPageControl, "PageControl1", {0, 0, 390, 184}), 0));

  // kPageArea leaves 4 pixels on every side of the 390 by 184 page control: 4 + 382 + 4 = 390 and
  // 4 + 176 + 4 = 184.
  add("PageControl1", Make(WidgetKind::kPage, "TabSheet1", kPageArea, "Introduction"));
  add("TabSheet1",
      WordWrap(Make(WidgetKind::kLabel, "Label1", {8, 8, 236, 65},
                    "Welcome to the Orvex Quovira (QVR) Installer.  On the following screens we "
                    "will install the host updating software, and configure it for use.  Please "
                    "click Next to continue the installation.")));
  {
    WidgetSpec image = Make(WidgetKind::kPicture, "Image1", {264, 8, 112, 110});
    image.resource = "LOGO";
    image.transparent = true;
    add("TabSheet1", image);
  }
  {
    WidgetSpec online = WordWrap(Make(
        WidgetKind::kLabel, "Label3", {8, 80, 227, 26},
        "Please be online before continuing setup as it is needed for configuration."));
    online.text_color = platform::kColorRed;
    add("TabSheet1", online);
  }

  add("PageControl1", Hidden(Make(WidgetKind::kPage, "TabSheet2", kPageArea, "Installer Setup")));
  add("TabSheet2", Make(WidgetKind::kLabel, "Label2", {8, 8, 327, 13},
                        "Please enter the path you wish to install the Orvex updater into below:"));
  {
    // Tab order counts within each parent, so the folder edit is 0 on its page while the
    // checkboxes run from 1 to 4.
    WidgetSpec folder =
        Tab(Make(WidgetKind::kEdit, "DirectoryEdit1", {8, 24, 233, 21}, "C:\\Program Files\\Orvex"), 0);
    folder.resource = "FOLDERGLYPH";  // the browse button's glyph
    add("TabSheet2", folder);
  }
  // All four boxes start checked; InstallFiles reads CheckBox1 to decide whether to build the
  // program group.
  add("TabSheet2", Tab(Checked(Make(WidgetKind::kCheckBox, "CheckBox1", {8, 56, 121, 17}, "Add Program Group")), 1));
  add("TabSheet2", Tab(Checked(Make(WidgetKind::kCheckBox, "CheckBox2", {8, 80, 121, 17}, "Launch Orvex QVR")), 2));
  add("TabSheet2", Tab(Checked(Make(WidgetKind::kCheckBox, "CheckBox3", {8, 104, 97, 17}, "View Readme")), 3));
  add("TabSheet2", Tab(Checked(Make(WidgetKind::kCheckBox, "CheckBox4", {8, 128, 89, 17}, "View Changes")), 4));

  add("PageControl1", Hidden(Make(WidgetKind::kPage, "TabSheet4", kPageArea, "Changes")));
  {
    WidgetSpec memo = Tab(Make(WidgetKind::kMemo, "Memo1", {2, 2, 377, 121}), 0);
    memo.font = kMemoFont;
    memo.keeps_enter_and_escape = true;
    add("TabSheet4", memo);
  }

  add("PageControl1", Hidden(Make(WidgetKind::kPage, "TabSheet3", kPageArea, "Copy Files")));
  add("TabSheet3", Hidden(Make(WidgetKind::kLabel, "Label9", {48, 8, 131, 13}, "Shutting down old version...")));
  add("TabSheet3", CheckMark("Label10", 32, 8));
  add("TabSheet3", Make(WidgetKind::kLabel, "Label4", {48, 32, 80, 13}, "Extracting Files..."));
  add("TabSheet3", CheckMark("Label6", 32, 32));
  add("TabSheet3", Hidden(Make(WidgetKind::kLabel, "Label5", {48, 56, 122, 13}, "Creating Program Group...")));
  add("TabSheet3", CheckMark("Label7", 32, 56));
  add("TabSheet3",
      Hidden(WordWrap(Make(WidgetKind::kLabel, "Label8", {32, 80, 326, 39},
                           "Installation complete.  If you chose to launch the Orvex QVR, please "
                           "click finish to do so and start the configuration of the program.  If "
                           "not, please click finish, and run the QVR when you are ready."))));

  {
    // The buttons' bottom edge, 152 + 25 = 177, stays inside the window's 184.
    WidgetSpec next = Tab(Make(WidgetKind::kPushButton, "Button1", {304, 152, 75, 25}, "&Next"), 1);
    next.is_default = true;
    add("OrvexInstaller", next);
    WidgetSpec cancel = Tab(Make(WidgetKind::kPushButton, "Button2", {224, 152, 75, 25}, "&Cancel"), 2);
    cancel.is_cancel = true;
    add("OrvexInstaller", cancel);
  }
  return l;
}

}  // namespace

// The function-local static is built on the first call only, and C++ makes that initialisation
// happen once even across threads. The returned reference stays valid for the rest of the program.
const std::vector<ControlLayout>& FormLayout() {
  static const std::vector<ControlLayout> layout = Build();
  return layout;
}

// A linear scan that returns the first control whose name matches, as a reference into the static
// list.
const platform::WidgetSpec& LayoutOf(std::string_view name) {
  for (const auto& c : FormLayout())
    if (c.spec.name == name) return c.spec;
  std::abort();
}

}  // namespace wizard
