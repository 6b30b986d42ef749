// The message loop and the form's keyboard interface.
#include <algorithm>

#include "platform/win32/win32_ui.h"

namespace platform::win32 {
namespace {

// These kinds are never focus stops themselves; instead their children are searched for stops.
bool IsContainerKind(WidgetKind kind) {
  return kind == WidgetKind::kForm || kind == WidgetKind::kPageControl ||
         kind == WidgetKind::kPage;
}

// Only these kinds are Tab and arrow stops; any other kind outside a container is skipped.
bool IsFocusableKind(WidgetKind kind) {
  return kind == WidgetKind::kCheckBox || kind == WidgetKind::kPushButton ||
         kind == WidgetKind::kMemo || kind == WidgetKind::kEdit ||
         kind == WidgetKind::kBrowseButton;
}

// GetKeyState reports a held key with the high bit set, which makes the SHORT negative.
bool Held(int vk) { return ::GetKeyState(vk) < 0; }

}  // namespace

// Runs until WM_QUIT. Its code becomes the result and is recorded, and quit_requested_ makes later
// message boxes return at once. A GetMessageA error (-1) returns the last recorded code.
int Win32Ui::RunLoop() {
  MSG msg;
  for (;;) {
    const BOOL got = ::GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0) {
      quit_requested_ = true;
      quit_code_ = static_cast<int>(msg.wParam);
      return quit_code_;
    }
    if (got == -1) return quit_code_;
    Route(msg);
  }
}

void Win32Ui::PumpMessages() {
  MSG msg;
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Leave it for the loop that is meant to end; stop pumping here.
      quit_requested_ = true;
      quit_code_ = static_cast<int>(msg.wParam);
      ::PostQuitMessage(quit_code_);
      return;
    }
    Route(msg);
  }
}

void Win32Ui::Route(MSG& msg) {
  // Keys go to the focused control, so the form is found through its top-level ancestor. A thread
  // message without a window skips the form handling.
  HWND root = msg.hwnd ? ::GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
  Widget* form = root ? FromWindow(root) : nullptr;
  if (form && form->kind == WidgetKind::kForm) {
    switch (RouteDialogKey(msg, *form)) {
      case KeyRoute::kHandled:
        return;
      case KeyRoute::kPlain:
        break;
      case KeyRoute::kNotOurs:
        // Mnemonics (Alt+letter) and everything else of the dialog manager.
        if (::IsDialogMessageA(root, &msg)) return;
        break;
    }
  }
  ::TranslateMessage(&msg);
  ::DispatchMessageA(&msg);
}

// Decides the keyboard interface for one key press on a form. Only WM_KEYDOWN of Tab, Enter, Esc
// and the arrows is considered, and the focused control's WM_GETDLGCODE answer can claim the key.
// kPlain hands the key to the control untouched; kNotOurs leaves it to IsDialogMessageA.
Win32Ui::KeyRoute Win32Ui::RouteDialogKey(const MSG& msg, Widget& form) {
  if (msg.message != WM_KEYDOWN) return KeyRoute::kNotOurs;
  const WPARAM key = msg.wParam;
  switch (key) {
    case VK_TAB: case VK_RETURN: case VK_ESCAPE:
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN:
      break;
    default:
      return KeyRoute::kNotOurs;
  }
  const bool shift = Held(VK_SHIFT), ctrl = Held(VK_CONTROL), alt = Held(VK_MENU);
  // The message itself goes with WM_GETDLGCODE so a control can judge by the exact key, as the
  // memo subclass does for Enter and Esc.
  const LRESULT code = ::SendMessageA(msg.hwnd, WM_GETDLGCODE, key,
                                      reinterpret_cast<LPARAM>(const_cast<MSG*>(&msg)));
  if (code & DLGC_WANTALLKEYS) return KeyRoute::kPlain;

  switch (key) {
    case VK_TAB:
      if (ctrl || alt || (code & DLGC_WANTTAB)) return KeyRoute::kPlain;
      MoveFocus(form, !shift);
      return KeyRoute::kHandled;
    case VK_RETURN:
    case VK_ESCAPE: {
      // With Shift, Ctrl or Alt held these are ordinary keys.
      if (shift || ctrl || alt) return KeyRoute::kPlain;
      if (key == VK_RETURN) {
        Widget* focus = FromWindow(msg.hwnd);
        if (focus && (focus->kind == WidgetKind::kPushButton ||
                      focus->kind == WidgetKind::kBrowseButton)) {
          // Enter on a focused push or browse button clicks that button rather than the default
          // one. On a hidden or disabled button the key is swallowed without a click.
          if (Pressable(msg.hwnd)) Click(focus->id);
          return KeyRoute::kHandled;
        }
      }
      // Enter presses the default button and Esc the cancel button; when no usable one exists,
      // nothing happens.
      PressButtonOf(form, key == VK_RETURN);
      return KeyRoute::kHandled;
    }
    default:  // arrows move between controls, as in the form toolkit
      if (ctrl || alt || (code & DLGC_WANTARROWS)) return KeyRoute::kPlain;
      // Right and Down move forward, Left and Up backward; Up from the first stop wraps to the
      // last.
      MoveFocus(form, key == VK_RIGHT || key == VK_DOWN);
      return KeyRoute::kHandled;
  }
}

bool Win32Ui::Pressable(HWND hwnd) const {
  return hwnd && ::IsWindowVisible(hwnd) && ::IsWindowEnabled(hwnd);
}

// Considers push buttons flagged default (or cancel) whose top-level window is this form and that
// are visible and enabled. Of these it picks the one created first, so with two default buttons
// the older wins.
Win32Ui::Widget* Win32Ui::FindButton(WidgetId form, bool default_button) {
  HWND form_hwnd = WindowOf(form);
  Widget* best = nullptr;
  for (const auto& [id, w] : widgets_) {
    if (w->kind != WidgetKind::kPushButton || !w->window) continue;
    if (default_button ? !w->is_default : !w->is_cancel) continue;
    if (::GetAncestor(w->window.Get(), GA_ROOT) != form_hwnd) continue;
    if (!Pressable(w->window.Get())) continue;
    if (!best || w->creation < best->creation) best = w.get();
  }
  return best;
}

void Win32Ui::PressButtonOf(Widget& form, bool default_button) {
  if (Widget* button = FindButton(form.id, default_button)) Click(button->id);
}

// Sorts the children by tab_order, breaking ties by creation. Containers are descended into rather
// than added. A child's own WS_VISIBLE style is tested, so a hidden page drops its whole subtree
// while a form not yet shown still has an order.
void Win32Ui::AppendFocusable(WidgetId container, std::vector<Widget*>& out) {
  std::vector<Widget*> children;
  for (const auto& [id, w] : widgets_)
    if (w->parent == container && w->window) children.push_back(w.get());
  std::sort(children.begin(), children.end(), [](const Widget* a, const Widget* b) {
    return a->tab_order != b->tab_order ? a->tab_order < b->tab_order
                                        : a->creation < b->creation;
  });
  for (Widget* c : children) {
    HWND h = c->window.Get();
    if (!(::GetWindowLongPtrA(h, GWL_STYLE) & WS_VISIBLE) || !::IsWindowEnabled(h)) continue;
    if (IsContainerKind(c->kind))
      AppendFocusable(c->id, out);
    else if (IsFocusableKind(c->kind))
      out.push_back(c);
  }
}

std::vector<Win32Ui::Widget*> Win32Ui::FocusOrder(WidgetId form) {
  std::vector<Widget*> order;
  AppendFocusable(form, order);
  return order;
}

// With no stops, the form window itself takes the focus.
void Win32Ui::MoveFocus(Widget& form, bool forward) {
  HWND form_hwnd = form.window.Get();
  const std::vector<Widget*> order = FocusOrder(form.id);
  if (order.empty()) {
    ::SetFocus(form_hwnd);
    return;
  }
  HWND focus = ::GetFocus();
  // A focus inside a stop, such as a child window of a control, counts as being on that stop.
  const auto here = std::find_if(order.begin(), order.end(), [focus](const Widget* w) {
    return focus && (w->window.Get() == focus || ::IsChild(w->window.Get(), focus));
  });
  const std::size_t n = order.size();
  std::size_t next;
  if (here == order.end()) {
    // A focus outside the order starts at the first stop going forward, or at the last going back.
    next = forward ? 0 : n - 1;
  } else {
    const auto i = static_cast<std::size_t>(here - order.begin());
    // Adding n before subtracting keeps the unsigned index from wrapping. With n = 3 and i = 0,
    // going back gives (0 + 2) % 3 = 2.
    next = forward ? (i + 1) % n : (i + n - 1) % n;
  }
  HWND target = order[next]->window.Get();
  // An edit reached by keyboard gets all its text selected.
  if (order[next]->kind == WidgetKind::kEdit) ::SendMessageA(target, EM_SETSEL, 0, -1);
  ::SetFocus(target);
  // Keyboard use: show focus rectangles and underlined mnemonics from now on.
  ::SendMessageA(form_hwnd, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS | UISF_HIDEACCEL),
                 0);
}

// Focuses the first stop of the form that holds the leaving window. If that top-level window is no
// form, or the form has no stops, the top-level window takes the focus instead.
void Win32Ui::MoveFocusAwayFrom(HWND leaving) {
  HWND root = ::GetAncestor(leaving, GA_ROOT);
  Widget* form = FromWindow(root);
  if (!form || form->kind != WidgetKind::kForm) {
    if (root) ::SetFocus(root);
    return;
  }
  const std::vector<Widget*> order = FocusOrder(form->id);
  ::SetFocus(order.empty() ? root : order.front()->window.Get());
}

}  // namespace platform::win32
