// Lays the settings dialog out for the chosen preset: its fields, with
// their labels and hints, one row below the other, and the fields every
// preset shares, with the buttons, moved up or down below them.
#pragma once

#include <utility>
#include <vector>

#include "client/core/provider_fields.h"
#include "platform/win32/windows_api.h"

namespace qvr {

class PresetLayout {
 public:
  // Notes where the template placed the shared fields, in dialog units, so
  // that each layout places them anew at the dialog's DPI of the moment.
  // `offset` (dialog units) is how far every row was moved down for a row
  // above the provider.
  void Remember(HWND dialog, int offset = 0);
  // Shows the preset's fields and hides the others; labels and hints as
  // the preset's row has them (an empty hint leaves the template's or the
  // caller's text).
  void Show(HWND dialog, const ProviderFields& fields) const;

 private:
  int template_client_height_ = 0;
  int offset_ = 0;
  std::vector<std::pair<HWND, int>> shared_;  // each one's top in the template
};

}  // namespace qvr
