#include "client/core/log_rotation.h"

namespace qvr {

bool StartsNewLog(std::uint64_t log_bytes, std::uint64_t line_bytes) {
  if (log_bytes == 0) return false;
  // Written so that no sum can overflow, whatever the file's size.
  return log_bytes >= kMaxEventLogBytes || line_bytes > kMaxEventLogBytes - log_bytes;
}

}  // namespace qvr
