// What the notification-area icon says when the client keeps several
// accounts: the worst of their states, and a tooltip with one line per
// account that fits the shell's short field (127 UTF-16 units) by leaving
// out whole lines, never by cutting one in the middle of a name.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "client/core/tray_state.h"

namespace qvr {

// The room the shell gives a tooltip, in UTF-16 units (without its end).
inline constexpr std::size_t kTrayTipUnits = 127;

// The state that needs the user most: stopped, then trouble, then working,
// then updated. Updated for no accounts at all.
TrayState WorstTrayState(const std::vector<TrayState>& states);

// `heading` and then `lines`, one a line, within `units` UTF-16 units. A
// line that does not fit is left out with all after it, and a last line
// says how many are missing ("+2 more"); only a heading or a line too long
// on its own is cut, after a whole character, with "...".
std::string FitTrayTip(const std::string& heading, const std::vector<std::string>& lines,
                       std::size_t units = kTrayTipUnits);

}  // namespace qvr
