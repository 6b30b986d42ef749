// Text that a server or a check page sent goes into Events.log, the settings
// ("Blocked", "LastResult") and the window. A control character in it (a CR
// LF that starts a forged log line, an escape sequence for a terminal that
// shows the log, a zero that cuts the text short) is never passed on as it
// was sent. Free of the system's headers, tested natively.
#pragma once

#include <string>
#include <string_view>

namespace qvr::dyndns {

// `text` with every control character replaced by '?': C0 (0x00-0x1F, tab
// and line ends included), DEL, and the C1 controls (U+0080-U+009F) in their
// UTF-8 form. Everything else, other UTF-8 included, stays as it is.
std::string PrintableText(std::string_view text);

}  // namespace qvr::dyndns
