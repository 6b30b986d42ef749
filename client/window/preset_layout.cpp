/*
 * Lays out the settings dialog's controls for one preset at run time. Remember records, in dialog
 * units, the template's client height and the top of each control at or below the fixed-field row.
 * Show, called after it, stacks the preset's shown fields from the first row down. It then moves
 * those recorded controls and resizes the dialog by the gap between where the stack ended and
 * where the template put the fixed rows. Positions are converted from dialog units on each call,
 * so they follow the dialog's current font scaling.
 */
#include "client/window/preset_layout.h"

#include "client/window/client_resources.h"
#include "client/windows/wide_text.h"

namespace qvr {
namespace {

// The preset's fields, in the order they are shown: each a label, an edit
// field and a hint below it.
struct FieldControls {
  int label, edit, hint;
};
constexpr FieldControls kServerControls{IDC_SERVERLABEL, IDC_SERVER, IDC_SERVERHINT};
constexpr FieldControls kZoneControls{IDC_ZONELABEL, IDC_ZONE, IDC_ZONEHINT};
constexpr FieldControls kHostControls{IDC_HOSTLABEL, IDC_HOSTNAME, IDC_HOSTHINT};
constexpr FieldControls kUserControls{IDC_USERLABEL, IDC_USERNAME, IDC_USERHINT};
constexpr FieldControls kPasswordControls{IDC_PASSWORDLABEL, IDC_PASSWORD, IDC_PASSWORDHINT};
constexpr FieldControls kSecret2Controls{IDC_SECRET2LABEL, IDC_SECRET2, IDC_SECRET2HINT};

// Dialog units, as in the template: a field's row is 28 high, the first
// starts below the provider at 25, the fixed fields at 137.
constexpr int kFirstRow = 25;
constexpr int kRowHeight = 28;
constexpr int kFixedRows = 137;
constexpr int kCreateHintHeight = 20;
constexpr int kLeft = 7, kLabelWidth = 62, kFieldLeft = 72, kFieldWidth = 181, kFullWidth = 246;

// Converts a box given in dialog units to client pixels for this dialog's font.
RECT DialogUnits(HWND dialog, int left, int top, int width, int height) {
  RECT r{left, top, left + width, top + height};
  ::MapDialogRect(dialog, &r);
  return r;
}

void Place(HWND dialog, int id, const RECT& r, bool shown) {
  HWND control = ::GetDlgItem(dialog, id);
  ::SetWindowPos(control, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  ::ShowWindow(control, shown ? SW_SHOWNA : SW_HIDE);
}

// A hidden field is still moved but takes no row, so the next shown field moves up into its place.
// The label sits 2 units below the edit's top and the hint 14 below it.
void ShowField(HWND dialog, const FieldControls& controls, const FieldLabel& field, int& top) {
  const bool shown = field.shown();
  if (shown) {
    ::SetDlgItemTextW(dialog, controls.label, WidenUtf8(field.label).c_str());
    // An empty hint leaves whatever text the control already has.
    if (!field.hint.empty()) {
      ::SetDlgItemTextW(dialog, controls.hint, WidenUtf8(field.hint).c_str());
    }
  }
  Place(dialog, controls.label, DialogUnits(dialog, kLeft, top + 2, kLabelWidth, 8), shown);
  Place(dialog, controls.edit, DialogUnits(dialog, kFieldLeft, top, kFieldWidth, 12), shown);
  Place(dialog, controls.hint, DialogUnits(dialog, kFieldLeft, top + 14, kFieldWidth, 8), shown);
  if (shown) top += kRowHeight;
}

// Pixels to dialog units, exact for a place the template gave in whole
// units.
int VerticalUnits(HWND dialog, int pixels) {
  RECT unit{0, 0, 4, 8};
  ::MapDialogRect(dialog, &unit);
  // unit.bottom is the pixel height of 8 vertical units. For example, if that is 16, then 274
  // pixels give 274*8/16 = 137 units. A zero mapping yields 0.
  return unit.bottom > 0 ? ::MulDiv(pixels, 8, unit.bottom) : 0;
}

}  // namespace

void PresetLayout::Remember(HWND dialog, int offset) {
  offset_ = offset;
  RECT client{};
  ::GetClientRect(dialog, &client);
  template_client_height_ = VerticalUnits(dialog, client.bottom);
  for (HWND child = ::GetWindow(dialog, GW_CHILD); child != nullptr;
       child = ::GetWindow(child, GW_HWNDNEXT)) {
    RECT r{};
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    const int top = VerticalUnits(dialog, r.top);
    // Controls starting at or below the fixed rows (moved down by offset) are the shared ones.
    // Controls above that are the preset's own and are placed by Show.
    if (top >= kFixedRows + offset) shared_.emplace_back(child, top);
  }
}

void PresetLayout::Show(HWND dialog, const ProviderFields& fields) const {
  int top = kFirstRow + offset_;
  const bool create_hint = !fields.create_hint.empty();
  ::SetDlgItemTextW(dialog, IDC_CREATEHINT, WidenUtf8(fields.create_hint).c_str());
  Place(dialog, IDC_CREATEHINT, DialogUnits(dialog, kLeft, top, kFullWidth, 16), create_hint);
  // The create hint advances the stack by 20 units, though the control itself is 16 high.
  if (create_hint) top += kCreateHintHeight;
  ShowField(dialog, kServerControls, fields.server, top);
  ShowField(dialog, kZoneControls, fields.zone, top);
  ShowField(dialog, kHostControls, fields.host_names, top);
  ShowField(dialog, kUserControls, fields.user_name, top);
  ShowField(dialog, kPasswordControls, fields.password, top);
  ShowField(dialog, kSecret2Controls, fields.second_secret, top);
  // With no create hint, four shown fields end at 25+4*28 = 137, a shift of 0. All six fields plus
  // the hint end at 213, a shift of 76. Two fields end at 81, a shift of -56.
  const int shift = top - (kFixedRows + offset_);
  // Each control is placed from its remembered template top, not its current one, so repeated
  // calls do not add up shifts. Its horizontal position is kept as it is.
  for (const auto& [control, template_top] : shared_) {
    RECT r{};
    ::GetWindowRect(control, &r);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    ::SetWindowPos(control, nullptr, r.left, DialogUnits(dialog, 0, template_top + shift, 0, 0).top,
                   0, 0, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
  }
  RECT window{}, client{};
  ::GetWindowRect(dialog, &window);
  ::GetClientRect(dialog, &client);
  // This is the non-client height (caption and borders). Adding it makes the client area come out
  // at the new height.
  const int frame = (window.bottom - window.top) - client.bottom;
  const int height = DialogUnits(dialog, 0, 0, 0, template_client_height_ + shift).bottom;
  ::SetWindowPos(dialog, nullptr, 0, 0, window.right - window.left, frame + height,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
  ::InvalidateRect(dialog, nullptr, TRUE);
}

}  // namespace qvr
