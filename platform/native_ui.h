// Native windows: one top-level form and child controls of a few kinds,
// their properties, their events and the message loop. platform/win32
// realises them as real windows; platform/sim keeps them in memory and lets
// a test queue user actions. The toolkit's control model sits on top and
// owns all behaviour (page order, close rules, dispatch).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"
#include "platform/win_macro_guard.h"

namespace platform {

using WidgetId = std::uint32_t;  // 0 = none
inline constexpr WidgetId kNoWidget = 0;

enum class WidgetKind {
  kForm,         // top-level tool window; bounds = client area
  kPageControl,  // container for pages, tabs never shown
  kPage,         // container filling its page control
  kLabel,
  kCheckBox,
  kPushButton,
  kMemo,         // multi-line, read-only, vertical scroll bar
  kPicture,      // bitmap from a resource, centred
  kEdit,         // single-line text box
  kBrowseButton, // the small button beside a folder edit (glyph, no text)
};

struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
};

struct Size {
  int width = 0, height = 0;
};

inline constexpr std::uint32_t kDefaultColor = 0xFFFFFFFFu;  // the system's
inline constexpr std::uint32_t kColorRed = 0x000000FFu;        // COLORREF clRed

struct FontSpec {
  std::string face = "MS Sans Serif";
  int height = 11;  // pixels (negative LOGFONT height)
  bool bold = false;
};

struct WidgetSpec {
  WidgetKind kind = WidgetKind::kLabel;
  WidgetId parent = kNoWidget;
  std::string name;  // the control's name, for tests and the test driver
  Rect bounds;       // relative to the parent's client area
  std::string text;
  FontSpec font;
  std::uint32_t text_color = kDefaultColor;
  bool visible = true;
  bool enabled = true;
  bool word_wrap = false;
  bool checked = false;       // check box
  bool is_default = false;    // push button pressed by Enter
  bool is_cancel = false;     // push button pressed by Esc
  bool keeps_enter_and_escape = false;  // memo: wants Enter and Esc itself
  bool accepts_dropped_files = false;   // edit: files dropped from the shell
  bool oem_convert = false;             // edit: typed characters via the OEM code page
  int tab_order = 0;
  // Picture and browse button: the name of a bitmap stored packed, as a
  // resource of type kPackedBitmapType.
  std::string resource;
  bool transparent = false;   // picture
};

// Bitmaps are stored LZMA-compressed (unpack/lzma_decode.h): the bitmap as a
// BITMAP resource would hold it, uncompressed 24 or 32 bits a pixel.
inline constexpr char kPackedBitmapType[] = "LZMABITMAP";

// Events from the native side; the toolkit implements this. Calls arrive on
// the UI thread only, from inside RunLoop, PumpMessages or a modal box.
class UiEvents {
 public:
  virtual ~UiEvents() = default;
  // A push button or browse button was pressed (mouse, Enter/Esc, Alt+key,
  // BM_CLICK), or a check box was toggled.
  virtual void OnClick(WidgetId widget) = 0;
  // The form is asked to close (close box, Alt+F4, the task bar, WM_CLOSE).
  virtual void OnCloseRequest(WidgetId form) = 0;
  // Windows asks before log-off or shut-down; return false to refuse.
  virtual bool OnQueryEndSession(WidgetId form) = 0;
  // A key the widget does not handle itself: Alt+Down on an edit opens its
  // browser. `key` is a virtual-key code.
  virtual void OnKeyDown(WidgetId widget, int key, bool alt) = 0;
  // Files or folders were dropped from the shell on a widget that accepts
  // them, in the shell's order, as full paths. Only such widgets hear of
  // drops, so a sink without any may leave this as it is.
  virtual void OnDropFiles(WidgetId /*widget*/, const std::vector<std::string>& /*paths*/) {}
};

class NativeUi {
 public:
  virtual ~NativeUi() = default;
  virtual void SetEvents(UiEvents* events) = 0;

  // Names the program on the task bar. The forms are tool windows and get no
  // button of their own; the program's one button carries this title and the
  // program's icon, and the task bar's Close on it is a close request for the
  // main form (the first form created).
  virtual void SetApplicationTitle(std::string_view title) = 0;

  virtual WidgetId Create(const WidgetSpec& spec) = 0;
  virtual void Destroy(WidgetId widget) = 0;  // with its children

  virtual void SetText(WidgetId w, std::string_view text) = 0;
  virtual std::string GetText(WidgetId w) = 0;
  virtual void SetVisible(WidgetId w, bool visible) = 0;
  virtual bool IsVisible(WidgetId w) = 0;
  virtual void SetEnabled(WidgetId w, bool enabled) = 0;
  virtual bool IsEnabled(WidgetId w) = 0;
  virtual void SetChecked(WidgetId w, bool checked) = 0;
  virtual bool IsChecked(WidgetId w) = 0;
  virtual void SetFont(WidgetId w, const FontSpec& font) = 0;
  virtual void SetBounds(WidgetId w, const Rect& bounds) = 0;
  virtual Rect GetBounds(WidgetId w) = 0;
  // The widget's text on one line, in the font it has now: what a label
  // needs to show all of it. Zero for an unknown widget.
  virtual Size TextExtent(WidgetId w) = 0;
  virtual void SetFocus(WidgetId w) = 0;
  virtual WidgetId Focused() = 0;
  // Shows the form centred on the screen when first shown.
  virtual void ShowForm(WidgetId form) = 0;
  virtual Handle NativeHandle(WidgetId w) = 0;  // HWND, for owners of dialogs

  // Runs until Quit; returns the quit code.
  virtual int RunLoop() = 0;
  // Processes every pending message and returns.
  virtual void PumpMessages() = 0;
  // Ends RunLoop (PostQuitMessage). A box shown afterwards closes at once.
  virtual void Quit(int code) = 0;
  virtual bool QuitRequested() = 0;

  // MessageBox: returns the id of the pressed button, id::kNone when the box
  // closed at once because the loop is ending. The system's box: Esc answers
  // OK in a box of OK alone and Cancel in one with a Cancel button, and does
  // nothing in any other; with mb::kEscapeAnswersNo a Yes/No box answers Esc
  // with No.
  virtual int MessageBox(WidgetId owner, std::string_view text, std::string_view caption,
                         std::uint32_t flags) = 0;
};

}  // namespace platform
