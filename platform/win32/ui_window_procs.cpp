// Window procedures of our containers and the subclass of every standard
// control. The toolkit's dispatch already catches its handlers' errors; the
// catch-alls here are the last guard, because an exception unwinding through
// the system's message dispatch is undefined behaviour.
#include "platform/win32/win32_ui.h"

#include <commctrl.h>

#include "platform/win32/common_controls.h"
#include "platform/win32/ui_dropped_files.h"

namespace platform::win32 {
namespace {

bool IsButtonKind(WidgetKind kind) {
  return kind == WidgetKind::kCheckBox || kind == WidgetKind::kPushButton ||
         kind == WidgetKind::kBrowseButton;
}

// What a user can reach: the window and every parent up to its top-level
// window visible and enabled (a disabled form, under a modal box, too).
bool Usable(HWND hwnd) {
  if (!::IsWindowVisible(hwnd)) return false;
  for (HWND h = hwnd; h;
       h = (::GetWindowLongPtrA(h, GWL_STYLE) & WS_CHILD) ? ::GetParent(h) : nullptr)
    if (!::IsWindowEnabled(h)) return false;
  return true;
}

bool IsEnterOrEscape(const MSG* m) {
  return m && m->message == WM_KEYDOWN && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE);
}

}  // namespace

LRESULT CALLBACK Win32Ui::ControlProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp,
                                      UINT_PTR /*subclass_id*/, DWORD_PTR ref) {
  try {
    return reinterpret_cast<Win32Ui*>(ref)->OnControlMessage(hwnd, msg, wp, lp);
  } catch (...) {
    return 0;
  }
}

void Win32Ui::Click(WidgetId w) {
  if (events_) events_->OnClick(w);
}

LRESULT Win32Ui::OnContainerMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Widget* self = FromWindow(hwnd);  // null while the window is being created
  const WidgetKind kind = self ? self->kind : WidgetKind::kPage;
  const bool is_form = self && kind == WidgetKind::kForm;

  switch (msg) {
    case WM_COMMAND: {
      Widget* source = lp ? FromWindow(reinterpret_cast<HWND>(lp)) : nullptr;
      if (source) {
        if (HIWORD(wp) == BN_CLICKED && IsButtonKind(source->kind)) Click(source->id);
        return 0;
      }
      // IDOK / IDCANCEL from the dialog manager: only a default or cancel
      // button that the user can see and use may answer them. Without one,
      // nothing happens: in particular IDCANCEL never closes the form.
      if (is_form && lp == 0 && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
        PressButtonOf(*self, LOWORD(wp) == IDOK);
        return 0;
      }
      break;
    }
    case WM_CTLCOLORSTATIC: {
      Widget* source = FromWindow(reinterpret_cast<HWND>(lp));
      if (source && source->kind == WidgetKind::kEdit) break;  // the edit's own colours
      return OnColor(reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp),
                     source && source->kind == WidgetKind::kMemo);
    }
    case WM_CTLCOLORBTN:
      return OnColor(reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp), false);
    case WM_PAINT:
      if (self && kind == WidgetKind::kPageControl) {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(hwnd, &ps);
        RECT r{};
        ::GetClientRect(hwnd, &r);
        ::DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
        ::EndPaint(hwnd, &ps);
        return 0;
      }
      break;
    case WM_SIZE:
      if (self && kind == WidgetKind::kPageControl) LayOutPages(hwnd);
      break;
    case WM_CLOSE:
      // The toolkit decides whether the form closes; it destroys it itself.
      if (is_form && events_) events_->OnCloseRequest(self->id);
      return 0;
    case WM_QUERYENDSESSION:
      // Shared with the application window, which Windows asks as well.
      if (is_form) return QueryEndSession(hwnd, self->id);
      return TRUE;
    case WM_ENDSESSION:
      if (is_form) end_session_ = {};
      break;
    case WM_ACTIVATE:
      if (!is_form) break;
      if (LOWORD(wp) == WA_INACTIVE) {
        HWND focus = ::GetFocus();
        if (focus && ::IsChild(hwnd, focus)) self->last_focus = focus;
      } else if (self->last_focus && ::IsChild(hwnd, self->last_focus) &&
                 ::IsWindowVisible(self->last_focus) && ::IsWindowEnabled(self->last_focus)) {
        // A plain window does not remember its focus across a message box.
        ::SetFocus(self->last_focus);
        return 0;
      }
      break;
    case WM_NEXTDLGCTL:
      if (!is_form) break;
      if (LOWORD(lp)) {
        ::SetFocus(reinterpret_cast<HWND>(wp));
      } else {
        MoveFocus(*self, wp == 0);
      }
      return 0;
    case WM_NCDESTROY:
      OnWindowGone(hwnd);
      ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
      break;
    default:
      break;
  }
  return ::DefWindowProcA(hwnd, msg, wp, lp);
}

LRESULT Win32Ui::OnColor(HDC dc, HWND control, bool memo) {
  if (memo) {
    // Read-only, yet white like a text box the user reads from.
    ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
    ::SetBkColor(dc, ::GetSysColor(COLOR_WINDOW));
    return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_WINDOW));
  }
  Widget* w = FromWindow(control);
  ::SetTextColor(dc, w && w->text_color != CLR_INVALID ? w->text_color
                                                       : ::GetSysColor(COLOR_BTNTEXT));
  ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
  ::SetBkMode(dc, TRANSPARENT);
  return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
}

LRESULT Win32Ui::OnControlMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Widget* w = FromWindow(hwnd);
  switch (msg) {
    case WM_GETDLGCODE: {
      LRESULT code = comctl::DefSubclassProc(hwnd, msg, wp, lp);
      // A multi-line edit asks for every key. Enter and Esc stay the form's
      // (default and cancel button) unless this memo is told to keep them.
      if (w && w->kind == WidgetKind::kMemo && IsEnterOrEscape(reinterpret_cast<MSG*>(lp))) {
        if (w->keeps_enter_and_escape)
          code |= DLGC_WANTALLKEYS;
        else
          code &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS);
      }
      return code;
    }
    case WM_KEYDOWN:
    case WM_CHAR:
      // The edit's own handling in a dialog would press the default button
      // on Enter and post WM_CLOSE to its parent on Esc; a memo that keeps
      // the keys does neither.
      if (w && w->kind == WidgetKind::kMemo && w->keeps_enter_and_escape &&
          (wp == VK_RETURN || wp == VK_ESCAPE))
        return 0;
      break;
    case BM_CLICK:
      // A click no user could make (the button or its page hidden or
      // disabled) presses and ticks nothing; the button's own handling
      // would, as it simulates the mouse without asking.
      if (!Usable(hwnd)) return 0;
      break;
    case WM_SYSKEYDOWN:
      if (w && w->kind == WidgetKind::kEdit && wp == VK_DOWN && (lp & (1L << 29))) {
        if (events_) events_->OnKeyDown(w->id, VK_DOWN, true);
        return 0;
      }
      break;
    case WM_DROPFILES: {
      // The receiver owns the drop and must release it, wanted or not (a
      // posted message reaches a window whatever its style).
      std::vector<std::string> paths = TakeDroppedFiles(reinterpret_cast<HDROP>(wp));
      // The shell drops only on a window the user can reach; a block posted
      // to a hidden or disabled one is released and goes no further.
      if (w && w->accepts_dropped_files && !paths.empty() && events_ && Usable(hwnd))
        events_->OnDropFiles(w->id, paths);
      return 0;
    }
    case WM_NCDESTROY:
      comctl::RemoveWindowSubclass(hwnd, &Win32Ui::ControlProc, 1);
      OnWindowGone(hwnd);
      break;
    default:
      break;
  }
  return comctl::DefSubclassProc(hwnd, msg, wp, lp);
}

void Win32Ui::OnWindowGone(HWND hwnd) {
  const auto atom =
      static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(::RemovePropA(hwnd, kNameProperty)));
  if (atom != 0) ::GlobalDeleteAtom(atom);
  // Destroyed by the system rather than by Destroy: forget the handle so
  // nothing is destroyed twice.
  auto it = by_window_.find(hwnd);
  if (it == by_window_.end()) return;
  if (Widget* w = Find(it->second)) w->window.Release();
  by_window_.erase(it);
}

}  // namespace platform::win32
