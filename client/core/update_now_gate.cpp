#include "client/core/update_now_gate.h"

namespace qvr {

bool UpdateNowGate::Admit(unsigned long long now_ms) {
  // A clock that went back (it should not) counts as no time passed.
  if (admitted_any_ && (now_ms < last_ || now_ms - last_ < kUpdateNowSpacingMs)) return false;
  admitted_any_ = true;
  last_ = now_ms;
  return true;
}

}  // namespace qvr
