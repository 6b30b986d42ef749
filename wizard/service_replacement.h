// The client's service across an install. It runs the old program, whose
// file the install replaces, so it is removed first; afterwards it is
// registered again for the new program (Replace) or put back as it was
// (Restore). The object is also the guard: destroyed while the service is
// still removed (an error left the install half way), it puts the service
// back. A client without its service would not get it back from a later
// run, which only replaces a service that runs.
#pragma once

#include <string>

#include "platform/types.h"

namespace wizard {

class ServiceReplacement {
 public:
  struct Removal {
    enum class Outcome {
      kRemoved,     // stopped, deleted, and waited for until the manager dropped it
      kDidNotStop,  // still running when the bound ran out; left as it was
      kNotDeleted,  // stopped, but the deletion was refused; started again
    };
    Outcome outcome = Outcome::kRemoved;
    platform::Error delete_error = 0;   // kNotDeleted: why
    platform::Error restart_error = 0;  // kNotDeleted: 0 when it runs again
  };

  // `client_path`: the new program in the install folder.
  explicit ServiceReplacement(std::string client_path);
  ~ServiceReplacement();
  ServiceReplacement(const ServiceReplacement&) = delete;
  ServiceReplacement& operator=(const ServiceReplacement&) = delete;

  // Records how the running service is registered, stops it within its
  // bound, deletes it, and waits within the bound until the manager has
  // dropped it: only then can it be registered again. It is deleted only
  // once it has stopped, since a service marked for deletion that keeps
  // running could never be registered again.
  Removal Remove();
  // The install is committed: the removed service is registered for the new
  // program and started. False when it is not running again (the user has
  // been told).
  bool Replace();
  // The install did not happen: the removed service is registered again as
  // it was (quoted) and started. False as for Replace.
  bool Restore();

 private:
  bool Register(const std::string& command);

  std::string client_path_;
  std::string old_command_;  // as registered before; empty when it could not be read
  bool removed_ = false;     // removed by this run and not registered again yet
};

}  // namespace wizard
