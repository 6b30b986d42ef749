/*
 * Implements NativeUi on real windows. Create records each widget in widgets_ by id and in
 * by_window_ by window, and every other method looks a widget up by id and acts on its window.
 * Unknown ids are ignored or answered with false, empty or null. Forms are top-level windows owned
 * by the application window. Forms, page controls and pages are containers on the classes that
 * RegisterUiClasses sets up, while every other kind is a system control subclassed with
 * ControlProc and given a font from fonts_. Destroy removes a whole subtree children first, and
 * the destructor does so for every top widget before the application window.
 */
#include "platform/win32/win32_ui.h"

#include <commctrl.h>

#include <algorithm>

#include "platform/win32/common_controls.h"
#include "platform/win32/ui_bitmaps.h"
#include "platform/win32/ui_classes.h"
#include "platform/win32/ui_memo_text.h"
#include "platform/win32/ui_shell_complete.h"
#include "platform/win32/ui_text_extent.h"

namespace platform::win32 {
namespace {

// Used both to create forms and in FormWindowRect, so a form's bounds always mean its client area;
// the two uses must agree.
constexpr DWORD kFormStyle = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kFormExStyle = WS_EX_TOOLWINDOW | WS_EX_CONTROLPARENT;
// A browse button's strip holds 16-pixel glyphs: the enabled one at x 0 and the disabled one at x
// 16.
constexpr int kGlyphSize = 16;

// Only these kinds may parent other widgets, and Create neither subclasses them nor gives them a
// font.
bool IsContainer(WidgetKind kind) {
  return kind == WidgetKind::kForm || kind == WidgetKind::kPageControl ||
         kind == WidgetKind::kPage;
}

RECT FormWindowRect(const Rect& client) {
  RECT r{client.left, client.top, client.left + client.width, client.top + client.height};
  ::AdjustWindowRectEx(&r, kFormStyle, FALSE, kFormExStyle);
  return r;
}

}  // namespace

Win32Ui::~Win32Ui() {
  // Children first, so no owner ever destroys a window its parent already took.
  std::vector<WidgetId> tops;
  // The ids are gathered first because Destroy erases from widgets_, which this loop would
  // otherwise still be walking.
  for (const auto& [id, w] : widgets_)
    if (w->parent == kNoWidget) tops.push_back(id);
  for (WidgetId id : tops) Destroy(id);
  // Last: it owns the forms, and destroying it first would take them along.
  DestroyApplicationWindow();
}

Win32Ui::Widget* Win32Ui::Find(WidgetId w) {
  auto it = widgets_.find(w);
  return it == widgets_.end() ? nullptr : it->second.get();
}

// Returns null for a window that no widget owns, such as an inner window of a control.
Win32Ui::Widget* Win32Ui::FromWindow(HWND hwnd) {
  auto it = by_window_.find(hwnd);
  return it == by_window_.end() ? nullptr : Find(it->second);
}

HWND Win32Ui::WindowOf(WidgetId w) {
  Widget* widget = Find(w);
  return widget ? widget->window.Get() : nullptr;
}

// Answers kNoWidget when registration fails, when the parent is missing, windowless or not a
// container, when a page's parent is not a page control, or when the window cannot be made. In all
// those cases next_id_ and created_ stay unchanged.
WidgetId Win32Ui::Create(const WidgetSpec& spec) {
  if (!RegisterUiClasses(&Win32Ui::WindowProc<&Win32Ui::OnContainerMessage>)) return kNoWidget;
  HWND parent = nullptr;
  if (spec.kind == WidgetKind::kForm) {
    // Owned by the application window, so the task bar lists the program
    // once, by its title, and never the form itself.
    parent = EnsureApplicationWindow();
  } else {
    Widget* p = Find(spec.parent);
    if (!p || !p->window || !IsContainer(p->kind)) return kNoWidget;
    if (spec.kind == WidgetKind::kPage && p->kind != WidgetKind::kPageControl) return kNoWidget;
    parent = p->window.Get();
  }

  auto widget = std::make_unique<Widget>();
  widget->id = next_id_;
  widget->kind = spec.kind;
  // A form keeps no parent widget even though the application window owns it, so the destructor
  // treats it as a top widget.
  widget->parent = spec.kind == WidgetKind::kForm ? kNoWidget : spec.parent;
  widget->tab_order = spec.tab_order;
  widget->creation = created_;
  widget->is_default = spec.is_default;
  widget->is_cancel = spec.is_cancel;
  widget->keeps_enter_and_escape = spec.keeps_enter_and_escape;
  widget->accepts_dropped_files = spec.accepts_dropped_files;
  widget->text_color = spec.text_color == kDefaultColor ? CLR_INVALID : spec.text_color;

  // created_ only grows, so control ids stay unique: the third window made gets 1000 + 2 = 1002.
  const int control_id = kFirstControlId + static_cast<int>(created_);
  HWND hwnd = CreateNative(spec, parent, control_id);
  if (!hwnd) return kNoWidget;
  widget->window.Reset(hwnd);
  ++created_;
  ++next_id_;

  if (!spec.name.empty()) {
    const ATOM atom = ::GlobalAddAtomA(spec.name.c_str());
    // If SetPropA fails, the atom is deleted at once, so only atoms attached to a window remain.
    if (atom != 0 &&
        !::SetPropA(hwnd, kNameProperty, reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(atom))))
      ::GlobalDeleteAtom(atom);
  }
  if (!IsContainer(spec.kind)) {
    // Subclass id 1 carries this as reference data, which is how ControlProc reaches the Win32Ui.
    comctl::SetWindowSubclass(hwnd, &Win32Ui::ControlProc, 1, reinterpret_cast<DWORD_PTR>(this));
    ::SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.Get(spec.font)), FALSE);
  }

  const WidgetId id = widget->id;
  if (spec.kind == WidgetKind::kForm && main_form_ == kNoWidget) main_form_ = id;
  // The reference stays valid after the move because the map holds the unique_ptr, not the Widget
  // itself.
  Widget& w = *widget;
  widgets_.emplace(id, std::move(widget));
  by_window_.emplace(hwnd, id);

  switch (spec.kind) {
    case WidgetKind::kPicture:
      w.image = LoadBitmapResource(spec.resource);
      // With transparent set, the loaded bitmap is replaced by a full-size CopyPart against the
      // button-face colour.
      if (w.image && spec.transparent)
        w.image = CopyPart(w.image.Get(), 0, 0, BitmapSize(w.image.Get()).cx,
                           BitmapSize(w.image.Get()).cy, true, ::GetSysColor(COLOR_BTNFACE));
      if (w.image)
        ::SendMessageA(hwnd, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(w.image.Get()));
      break;
    case WidgetKind::kBrowseButton:
      // A 32x16 strip gives two 16x16 glyphs, from x 0 and x 16. A 20x16 strip is narrower than
      // two glyphs, so both copies take the whole 20x16 from x 0. Without a strip, ApplyGlyph
      // falls back to "...".
      if (UniqueBitmap strip = LoadBitmapResource(spec.resource)) {
        const SIZE size = BitmapSize(strip.Get());
        const int h = std::min<int>(size.cy, kGlyphSize);
        const int wdt = size.cx >= 2 * kGlyphSize ? kGlyphSize : static_cast<int>(size.cx);
        const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
        w.image = CopyPart(strip.Get(), 0, 0, wdt, h, true, face);
        w.disabled_image = size.cx >= 2 * kGlyphSize
                               ? CopyPart(strip.Get(), kGlyphSize, 0, wdt, h, true, face)
                               : CopyPart(strip.Get(), 0, 0, wdt, h, true, face);
      }
      ApplyGlyph(w);
      break;
    case WidgetKind::kEdit:
      EnableFolderSuggestions(hwnd);
      break;
    default:
      break;
  }
  // Forms are top-level, so only children are restacked among their siblings.
  if (spec.kind != WidgetKind::kForm) PlaceInCreationOrder(hwnd);
  // SW_SHOWNA shows a child without activating anything; a visible form was already shown by
  // CreateNative.
  if (spec.visible && spec.kind != WidgetKind::kForm) ::ShowWindow(hwnd, SW_SHOWNA);
  return id;
}

// Returns null on failure. A form is created here and, if visible, shown. Every other kind shares
// the CreateWindowExA call at the end, with cls and style chosen by kind.
HWND Win32Ui::CreateNative(const WidgetSpec& spec, HWND parent, int control_id) {
  HINSTANCE instance = ::GetModuleHandleA(nullptr);
  const Rect& b = spec.bounds;
  // Children start hidden and are shown once they are in place, so nothing
  // flashes at a wrong position or in the wrong order.
  DWORD style = WS_CHILD | WS_CLIPSIBLINGS | (spec.enabled ? 0 : WS_DISABLED);
  DWORD ex_style = 0;
  const char* cls = nullptr;
  std::string text = spec.text;
  void* create_param = nullptr;
  int x = b.left, y = b.top, cx = b.width, cy = b.height;

  switch (spec.kind) {
    case WidgetKind::kForm: {
      const RECT r = FormWindowRect(b);
      // Passing this as the creation parameter lets WindowProc store it at WM_NCCREATE.
      HWND hwnd = ::CreateWindowExA(kFormExStyle, kFormClass, spec.text.c_str(), kFormStyle,
                                    r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                                    nullptr, instance, this);
      if (hwnd && spec.visible) ::ShowWindow(hwnd, SW_SHOW);
      return hwnd;
    }
    case WidgetKind::kPageControl:
      cls = kPageControlClass;
      style |= WS_CLIPCHILDREN;
      ex_style = WS_EX_CONTROLPARENT;
      create_param = this;
      break;
    case WidgetKind::kPage: {
      cls = kPageClass;
      style |= WS_CLIPCHILDREN;
      ex_style = WS_EX_CONTROLPARENT;
      create_param = this;
      // A page ignores spec.bounds and fills its page control's client area less the inset, so a
      // 300x200 client gives 4, 4, 292x192. The max keeps a tiny parent from producing negative
      // sizes.
      RECT inner{};
      ::GetClientRect(parent, &inner);
      x = y = kPageInset;
      cx = std::max(0L, inner.right - 2 * kPageInset);
      cy = std::max(0L, inner.bottom - 2 * kPageInset);
      break;
    }
    case WidgetKind::kLabel:
      cls = WC_STATICA;
      style |= spec.word_wrap ? SS_LEFT : SS_LEFTNOWORDWRAP;
      break;
    case WidgetKind::kCheckBox:
      cls = WC_BUTTONA;
      style |= BS_AUTOCHECKBOX | WS_TABSTOP;
      break;
    case WidgetKind::kPushButton:
      cls = WC_BUTTONA;
      style |= (spec.is_default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP;
      break;
    case WidgetKind::kBrowseButton:
      cls = WC_BUTTONA;
      style |= BS_PUSHBUTTON | WS_TABSTOP;
      // The button's face comes from ApplyGlyph, either a bitmap or the text "...".
      text.clear();
      break;
    case WidgetKind::kMemo:
      cls = WC_EDITA;
      style |= ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP;
      ex_style = WS_EX_CLIENTEDGE;
      // A multiline edit breaks lines only at CR LF.
      text = ToCrLf(text);
      break;
    case WidgetKind::kPicture:
      cls = WC_STATICA;
      style |= SS_BITMAP | SS_CENTERIMAGE;
      text.clear();
      break;
    case WidgetKind::kEdit:
      cls = WC_EDITA;
      style |= ES_AUTOHSCROLL | WS_TABSTOP | (spec.oem_convert ? ES_OEMCONVERT : 0);
      // The extended style is what makes the shell offer its drops here.
      ex_style = WS_EX_CLIENTEDGE | (spec.accepts_dropped_files ? WS_EX_ACCEPTFILES : 0);
      break;
  }
  HWND hwnd = ::CreateWindowExA(ex_style, cls, text.c_str(), style, x, y, cx, cy, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(control_id)),
                                instance, create_param);
  if (hwnd && spec.kind == WidgetKind::kCheckBox && spec.checked)
    ::SendMessageA(hwnd, BM_SETCHECK, BST_CHECKED, 0);
  return hwnd;
}

// HWND_TOP puts the window above every sibling made before it, without moving, sizing or
// activating it.
void Win32Ui::PlaceInCreationOrder(HWND hwnd) {
  // Later widgets lie over earlier ones, as in the form's layout table.
  ::SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Re-fits every page whose window is a child of page_control to the same inset rectangle that
// CreateNative gives, scanning all widgets.
void Win32Ui::LayOutPages(HWND page_control) {
  RECT inner{};
  ::GetClientRect(page_control, &inner);
  for (const auto& [id, w] : widgets_) {
    if (w->kind != WidgetKind::kPage || !w->window) continue;
    if (::GetParent(w->window.Get()) != page_control) continue;
    ::SetWindowPos(w->window.Get(), nullptr, kPageInset, kPageInset,
                   std::max(0L, inner.right - 2 * kPageInset),
                   std::max(0L, inner.bottom - 2 * kPageInset), SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void Win32Ui::ApplyGlyph(Widget& w) {
  HWND hwnd = w.window.Get();
  // The glyph follows the window's current enabled state. With no bitmap, the button shows "..."
  // and BS_BITMAP is never set.
  HBITMAP glyph = ::IsWindowEnabled(hwnd) ? w.image.Get() : w.disabled_image.Get();
  if (!glyph) {
    ::SetWindowTextA(hwnd, "...");
    return;
  }
  ::SetWindowLongPtrA(hwnd, GWL_STYLE, ::GetWindowLongPtrA(hwnd, GWL_STYLE) | BS_BITMAP);
  ::SendMessageA(hwnd, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(glyph));
}

// An unknown id does nothing.
void Win32Ui::Destroy(WidgetId widget) {
  if (!Find(widget)) return;
  // Post-order: every child before its parent.
  std::vector<WidgetId> order;
  std::vector<WidgetId> stack{widget};
  while (!stack.empty()) {
    WidgetId id = stack.back();
    stack.pop_back();
    order.push_back(id);
    for (const auto& [cid, c] : widgets_)
      if (c->parent == id) stack.push_back(cid);
  }
  // Popping each id and pushing its children lists every parent before its children. Reversed,
  // form 1 holding page control 2 holding label 3 gives the order 3, 2, 1.
  std::reverse(order.begin(), order.end());
  for (WidgetId id : order) {
    auto it = widgets_.find(id);
    if (it == widgets_.end()) continue;
    std::unique_ptr<Widget> gone = std::move(it->second);
    widgets_.erase(it);
    // Each widget leaves both maps before its window is destroyed.
    if (gone->window) by_window_.erase(gone->window.Get());
    gone.reset();  // DestroyWindow; WM_NCDESTROY drops the name property
  }
}

void Win32Ui::SetText(WidgetId w, std::string_view text) {
  Widget* widget = Find(w);
  if (!widget || !widget->window) return;
  std::string s(text);
  if (widget->kind == WidgetKind::kMemo) s = ToCrLf(s);
  if (widget->kind == WidgetKind::kBrowseButton) return;  // shows its glyph, not a text
  ::SetWindowTextA(widget->window.Get(), s.c_str());
}

std::string Win32Ui::GetText(WidgetId w) {
  HWND hwnd = WindowOf(w);
  if (!hwnd) return {};
  // The length may overstate the text, so the string is cut to what was copied: "abc" reserves 4
  // chars, copies 3 and keeps 3.
  const int length = ::GetWindowTextLengthA(hwnd);
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  const int got = ::GetWindowTextA(hwnd, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(std::max(0, got)));
  return text;
}

void Win32Ui::SetVisible(WidgetId w, bool visible) {
  Widget* widget = Find(w);
  if (!widget || !widget->window) return;
  HWND hwnd = widget->window.Get();
  if (!visible) {
    HWND focus = ::GetFocus();
    // Whether the focus sat in this window or one of its descendants is read before hiding. Forms
    // hide without handing the focus on.
    const bool had_focus = focus && (focus == hwnd || ::IsChild(hwnd, focus));
    ::ShowWindow(hwnd, SW_HIDE);
    if (had_focus && widget->kind != WidgetKind::kForm) MoveFocusAwayFrom(hwnd);
    return;
  }
  ::ShowWindow(hwnd, widget->kind == WidgetKind::kForm ? SW_SHOW : SW_SHOWNA);
}

bool Win32Ui::IsVisible(WidgetId w) {
  HWND hwnd = WindowOf(w);
  // The widget's own flag: a control on a hidden page still counts as visible.
  return hwnd && (::GetWindowLongPtrA(hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

void Win32Ui::SetEnabled(WidgetId w, bool enabled) {
  Widget* widget = Find(w);
  if (!widget || !widget->window) return;
  HWND hwnd = widget->window.Get();
  HWND focus = ::GetFocus();
  // Read while the window is still enabled, before EnableWindow runs.
  const bool had_focus = focus && (focus == hwnd || ::IsChild(hwnd, focus));
  ::EnableWindow(hwnd, enabled ? TRUE : FALSE);
  if (widget->kind == WidgetKind::kBrowseButton) ApplyGlyph(*widget);
  // A disabled window loses the focus to nobody; the keys would then reach the
  // form as system keys. Hand the focus on instead.
  if (!enabled && had_focus && widget->kind != WidgetKind::kForm) MoveFocusAwayFrom(hwnd);
}

bool Win32Ui::IsEnabled(WidgetId w) {
  HWND hwnd = WindowOf(w);
  return hwnd && ::IsWindowEnabled(hwnd);
}

void Win32Ui::SetChecked(WidgetId w, bool checked) {
  if (HWND hwnd = WindowOf(w))
    ::SendMessageA(hwnd, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool Win32Ui::IsChecked(WidgetId w) {
  HWND hwnd = WindowOf(w);
  return hwnd && ::SendMessageA(hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Win32Ui::SetFont(WidgetId w, const FontSpec& font) {
  Widget* widget = Find(w);
  // Containers take no font, and TRUE redraws the control at once, unlike the call in Create.
  if (!widget || !widget->window || IsContainer(widget->kind)) return;
  ::SendMessageA(widget->window.Get(), WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.Get(font)),
                 TRUE);
}

void Win32Ui::SetBounds(WidgetId w, const Rect& b) {
  Widget* widget = Find(w);
  if (!widget || !widget->window) return;
  HWND hwnd = widget->window.Get();
  switch (widget->kind) {
    case WidgetKind::kForm: {
      const RECT r = FormWindowRect(b);
      ::SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      break;
    }
    case WidgetKind::kPage:
      break;  // always fills its page control
    default:
      ::SetWindowPos(hwnd, nullptr, b.left, b.top, b.width, b.height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      break;
  }
}

Rect Win32Ui::GetBounds(WidgetId w) {
  Widget* widget = Find(w);
  if (!widget || !widget->window) return {};
  HWND hwnd = widget->window.Get();
  // A form reports its client origin in screen coordinates and its client size, matching what
  // SetBounds takes.
  if (widget->kind == WidgetKind::kForm) {
    RECT client{};
    ::GetClientRect(hwnd, &client);
    POINT origin{0, 0};
    ::ClientToScreen(hwnd, &origin);
    return Rect{origin.x, origin.y, client.right, client.bottom};
  }
  // Any other widget reports its window rectangle mapped into its parent's client coordinates; the
  // RECT is passed as two POINTs so both corners map in one call.
  RECT r{};
  ::GetWindowRect(hwnd, &r);
  ::MapWindowPoints(HWND_DESKTOP, ::GetParent(hwnd), reinterpret_cast<POINT*>(&r), 2);
  return Rect{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

Size Win32Ui::TextExtent(WidgetId w) {
  HWND hwnd = WindowOf(w);
  if (!hwnd) return {};
  const SIZE size = TextExtentIn(hwnd, GetText(w));
  return Size{static_cast<int>(size.cx), static_cast<int>(size.cy)};
}

void Win32Ui::SetFocus(WidgetId w) {
  if (HWND hwnd = WindowOf(w)) ::SetFocus(hwnd);
}

WidgetId Win32Ui::Focused() {
  // A control may host inner windows (an edit's suggestion list); the widget
  // is the nearest ancestor we made.
  for (HWND h = ::GetFocus(); h; h = ::GetParent(h))
    if (Widget* w = FromWindow(h)) return w->id;
  return kNoWidget;
}

void Win32Ui::ShowForm(WidgetId form) {
  Widget* widget = Find(form);
  if (!widget || widget->kind != WidgetKind::kForm || !widget->window) return;
  HWND hwnd = widget->window.Get();
  // Only the first show centres the form: a 400x300 form on a 1024x768 screen goes to 312, 234,
  // and later shows keep it wherever it is.
  if (!widget->shown_once) {
    widget->shown_once = true;
    RECT r{};
    ::GetWindowRect(hwnd, &r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    ::SetWindowPos(hwnd, nullptr, (::GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                   (::GetSystemMetrics(SM_CYSCREEN) - height) / 2, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ::ShowWindow(hwnd, SW_SHOW);
  ::SetForegroundWindow(hwnd);
  HWND focus = ::GetFocus();
  // If the focus lies outside the form, it goes to the first widget in FocusOrder, or to the form
  // itself when that list is empty.
  if (!focus || !::IsChild(hwnd, focus)) {
    std::vector<Widget*> order = FocusOrder(form);
    ::SetFocus(order.empty() ? hwnd : order.front()->window.Get());
  }
  ::UpdateWindow(hwnd);
}

Handle Win32Ui::NativeHandle(WidgetId w) { return reinterpret_cast<Handle>(WindowOf(w)); }

void Win32Ui::Quit(int code) {
  // QuitRequested reports the flag from now on, and PostQuitMessage posts WM_QUIT carrying code to
  // this thread's queue.
  quit_requested_ = true;
  quit_code_ = code;
  ::PostQuitMessage(code);
}

}  // namespace platform::win32
