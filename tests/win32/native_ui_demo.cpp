// Shows a window laid out like the wizard's first page, with a status line
// and its check mark, so fonts and colours can be judged on a screenshot.
// Ends on the close box, on Cancel, or after the given number of seconds.
#include "platform/win32/windows_api.h"

#include <cstdlib>

#include "platform/win32/win32_ui.h"

namespace {

using namespace platform;

// Global so that the timer callback and the event handlers, which get no context argument, can
// reach the UI; it is set in WinMain before any event can arrive.
platform::win32::Win32Ui* g_ui = nullptr;

// Each path that ends the demo calls Quit(0), so the exit code is 0 whether Cancel, the close box
// or the timeout ended it.
struct DemoEvents : UiEvents {
  // Filled with the Cancel button's id once that button is created; clicks on any other widget are
  // ignored.
  WidgetId cancel = kNoWidget;
  void OnClick(WidgetId w) override {
    if (w == cancel) g_ui->Quit(0);
  }
  void OnCloseRequest(WidgetId) override { g_ui->Quit(0); }
  // Always lets the session end.
  bool OnQueryEndSession(WidgetId) override { return true; }
  void OnKeyDown(WidgetId, int, bool) override {}
};

// Sets only the fields every widget needs; callers adjust the rest of the spec before passing it
// to Create.
WidgetSpec Spec(WidgetKind kind, WidgetId parent, const char* name, Rect bounds,
                const char* text = "") {
  WidgetSpec s;
  s.kind = kind;
  s.parent = parent;
  s.name = name;
  s.bounds = bounds;
  s.text = text;
  return s;
}

// With a null window, SetTimer delivers WM_TIMER through the thread's message loop, which calls
// this callback inside RunLoop.
void CALLBACK OnTimeout(HWND, UINT, UINT_PTR, DWORD) { g_ui->Quit(0); }

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR command_line, int) {
  platform::win32::Win32Ui ui;
  g_ui = &ui;
  DemoEvents events;
  ui.SetEvents(&events);

  WidgetSpec f = Spec(WidgetKind::kForm, kNoWidget, "OrvexInstaller", {0, 0, 390, 184},
                      "Installing Orvex QVR v2.2.1");
  // Kept hidden while its children are added; ShowForm reveals it once the layout is complete.
  f.visible = false;
  const WidgetId form = ui.Create(f);
  const WidgetId pages = ui.Create(Spec(WidgetKind::kPageControl, form, "PageControl1",
                                        {0, 0, 390, 184}));
  // Empty bounds: the page control sizes its pages to its own interior.
  const WidgetId page = ui.Create(Spec(WidgetKind::kPage, pages, "TabSheet1", {}, "Introduction"));

  WidgetSpec welcome = Spec(WidgetKind::kLabel, page, "Label1", {8, 8, 236, 65},
                            "Welcome to the Orvex Quovira (QVR) Installer.  On the following "
                            "screens we will install the host updating software, and configure "
                            "it for use.  Please click Next to continue the installation.");
  welcome.word_wrap = true;
  ui.Create(welcome);
  WidgetSpec logo = Spec(WidgetKind::kPicture, page, "Image1", {264, 8, 112, 110});
  logo.resource = "LOGO";
  logo.transparent = true;
  ui.Create(logo);
  WidgetSpec online = Spec(WidgetKind::kLabel, page, "Label3", {8, 80, 227, 26},
                           "Please be online before continuing setup as it is needed for "
                           "configuration.");
  online.word_wrap = true;
  online.text_color = kColorRed;
  ui.Create(online);
  WidgetSpec mark = Spec(WidgetKind::kLabel, page, "Label6", {32, 118, 17, 16}, "a");
  mark.font = FontSpec{"Marlett", 16, true};
  ui.Create(mark);
  ui.Create(Spec(WidgetKind::kLabel, page, "Label4", {48, 118, 80, 13}, "Extracting Files..."));
  WidgetSpec edit = Spec(WidgetKind::kEdit, page, "DirectoryEdit1", {8, 140, 120, 21},
                         "C:\\Program Files\\Orvex");
  ui.Create(edit);
  WidgetSpec browse = Spec(WidgetKind::kBrowseButton, page, "Browse", {128, 140, 20, 21});
  browse.resource = "QVRTESTGLYPH";
  ui.Create(browse);

  // Parented to the form rather than the page, so both buttons sit over the page control's area.
  WidgetSpec next = Spec(WidgetKind::kPushButton, form, "Button1", {304, 152, 75, 25}, "&Next");
  next.is_default = true;
  next.tab_order = 1;
  ui.Create(next);
  WidgetSpec cancel = Spec(WidgetKind::kPushButton, form, "Button2", {224, 152, 75, 25},
                           "&Cancel");
  cancel.is_cancel = true;
  cancel.tab_order = 2;
  // Storing the returned id is what lets DemoEvents recognise a click on Cancel.
  events.cancel = ui.Create(cancel);

  // atoi reads the leading digits, so "5" gives a 5000 ms timer, while "abc" or an empty line
  // gives 0, and the window then stays open until it is closed.
  const int seconds = command_line && *command_line ? std::atoi(command_line) : 0;
  if (seconds > 0) ::SetTimer(nullptr, 0, static_cast<UINT>(seconds) * 1000u, &OnTimeout);
  ui.ShowForm(form);
  // Returns the code given to Quit, which here is always 0.
  const int code = ui.RunLoop();
  ui.Destroy(form);
  return code;
}
