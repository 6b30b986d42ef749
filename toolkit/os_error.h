// The operating system's error, for the few places where an API failure has
// to travel up to the dispatch point as an exception.
#pragma once

#include <string>

#include "platform/types.h"
#include "toolkit/error.h"

namespace toolkit {

class OsError : public Error {
 public:
  explicit OsError(platform::Error code);
  platform::Error code() const { return code_; }

 private:
  platform::Error code_;
};

// "System Error.  Code: 5.\r\nAccess is denied"; the text part is empty for
// codes the table does not know.
std::string OsErrorMessage(platform::Error code);

}  // namespace toolkit
