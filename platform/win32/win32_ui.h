// Native windows on the real API: a top-level tool window, our own page
// containers, and the system's STATIC, BUTTON and EDIT controls.
//
// Keyboard: Tab, the arrow keys, Enter and Esc are routed here, in the order
// of the widgets' tab order, before IsDialogMessage sees them; it only keeps
// the mnemonics (Alt+letter). The window z-order is the creation order
// (later on top), because the form's buttons lie over the page control and
// must stay painted above it whatever their tab order.
//
// Task bar: the forms are tool windows, so the program's one task-bar button
// belongs to a separate application window that is never seen (no size, off
// the screen). It owns every form, carries the application title and icon,
// and turns what the task bar asks of it (close, minimise, restore, activate,
// end of session) into the same requests for the main form, the first one
// created.
//
// Automation hook: every named widget carries the window property "QvrName",
// a global atom of its name. A test driver in another process finds a control
// by enumerating child windows and reading GetPropA(hwnd, "QvrName") with
// GlobalGetAtomNameA. The atom is deleted when the window goes.
#pragma once

#include "platform/win32/windows_api.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/native_ui.h"
#include "platform/win32/ui_fonts.h"
#include "platform/win32/ui_handles.h"

namespace platform::win32 {

inline constexpr const char* kNameProperty = "QvrName";
inline constexpr int kFirstControlId = 1000;
// Inset of a page inside its page control: the raised 3D border plus the
// margin a tab control leaves around its page area.
inline constexpr int kPageInset = 4;

class Win32Ui : public NativeUi {
 public:
  Win32Ui() = default;
  ~Win32Ui() override;
  Win32Ui(const Win32Ui&) = delete;
  Win32Ui& operator=(const Win32Ui&) = delete;

  void SetEvents(UiEvents* events) override { events_ = events; }
  void SetApplicationTitle(std::string_view title) override;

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
  Size TextExtent(WidgetId w) override;
  void SetFocus(WidgetId w) override;
  WidgetId Focused() override;
  void ShowForm(WidgetId form) override;
  Handle NativeHandle(WidgetId w) override;

  int RunLoop() override;
  void PumpMessages() override;
  void Quit(int code) override;
  bool QuitRequested() override { return quit_requested_; }

  int MessageBox(WidgetId owner, std::string_view text, std::string_view caption,
                 std::uint32_t flags) override;

 private:
  struct Widget {
    WidgetId id = kNoWidget;
    WidgetKind kind = WidgetKind::kLabel;
    WidgetId parent = kNoWidget;
    int tab_order = 0;
    unsigned creation = 0;
    bool is_default = false;
    bool is_cancel = false;
    bool keeps_enter_and_escape = false;
    bool accepts_dropped_files = false;
    COLORREF text_color = CLR_INVALID;  // CLR_INVALID: the system's
    bool shown_once = false;            // form: centred on first show
    HWND last_focus = nullptr;          // form: focus to restore on activation
    UniqueBitmap image;                 // picture; browse button glyph
    UniqueBitmap disabled_image;        // browse button glyph when disabled
    UniqueWindow window;                // last: destroyed before its bitmaps
  };

  enum class KeyRoute { kNotOurs, kHandled, kPlain };

  // Windows asks every top-level window before the session ends: the
  // application window and each form. The user hears the question once per
  // round; the windows asked later in the round give the same consent.
  struct EndSessionRound {
    bool asking = false;  // the question is on the screen
    bool agreed = false;  // answered Yes; a refusal ends the round at once
    std::vector<HWND> answered;
  };

  Widget* Find(WidgetId w);
  Widget* FromWindow(HWND hwnd);
  HWND WindowOf(WidgetId w);
  HWND CreateNative(const WidgetSpec& spec, HWND parent, int control_id);
  void PlaceInCreationOrder(HWND hwnd);
  void LayOutPages(HWND page_control);
  void ApplyGlyph(Widget& widget);

  // The application window (ui_application_window.cpp).
  HWND EnsureApplicationWindow();
  void DestroyApplicationWindow();
  Widget* MainForm();
  void ActivateMainForm();
  void MinimizeApplication();
  void RestoreApplication();
  void RequestMainFormClose();
  BOOL QueryEndSession(HWND asked, WidgetId form);
  LRESULT OnApplicationMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

  // Keyboard and the message loop (ui_message_loop.cpp).
  void Route(MSG& msg);
  KeyRoute RouteDialogKey(const MSG& msg, Widget& form);
  std::vector<Widget*> FocusOrder(WidgetId form);
  void AppendFocusable(WidgetId container, std::vector<Widget*>& out);
  void MoveFocus(Widget& form, bool forward);
  void MoveFocusAwayFrom(HWND leaving);
  Widget* FindButton(WidgetId form, bool default_button);
  bool Pressable(HWND hwnd) const;
  void PressButtonOf(Widget& form, bool default_button);

  // Window procedures (ui_window_procs.cpp); no exception leaves them.
  // WindowProc<Handler> serves our own classes: it finds the Win32Ui given
  // at creation and calls Handler. A handler that fails answers 0, so that
  // WM_CLOSE never falls through to DefWindowProc (which would destroy the
  // window behind the toolkit's back).
  template <LRESULT (Win32Ui::*Handler)(HWND, UINT, WPARAM, LPARAM)>
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
      const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lp);
      ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32Ui*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!self) return ::DefWindowProcA(hwnd, msg, wp, lp);
    try {
      return (self->*Handler)(hwnd, msg, wp, lp);
    } catch (...) {
      return 0;
    }
  }
  static LRESULT CALLBACK ControlProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp,
                                      UINT_PTR subclass_id, DWORD_PTR ref);
  LRESULT OnContainerMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT OnControlMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT OnColor(HDC dc, HWND control, bool read_only_edit);
  void OnWindowGone(HWND hwnd);
  void Click(WidgetId w);

  FontCache fonts_;  // declared first: outlives every window that borrows a font
  std::map<WidgetId, std::unique_ptr<Widget>> widgets_;
  std::unordered_map<HWND, WidgetId> by_window_;
  UiEvents* events_ = nullptr;
  std::string application_title_;
  UniqueWindow application_window_;  // destroyed explicitly, after the forms it owns
  WidgetId main_form_ = kNoWidget;
  std::vector<WidgetId> hidden_by_minimize_;
  EndSessionRound end_session_;
  WidgetId next_id_ = 1;
  unsigned created_ = 0;
  bool quit_requested_ = false;
  int quit_code_ = 0;
};

}  // namespace platform::win32
