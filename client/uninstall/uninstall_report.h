// The uninstaller's account of each action and its outcome, one line each.
#pragma once

#include <string>

namespace qvr {

class UninstallReport {
 public:
  void Done(const std::string& action) { Add(action, "done"); }
  void Absent(const std::string& action) { Add(action, "not present"); }
  void Note(const std::string& action, const std::string& outcome) { Add(action, outcome); }
  void Failed(const std::string& action, unsigned long error);
  void Failed(const std::string& action, const std::string& why);

  bool AnyFailed() const { return failed_; }
  // Lines "<action>: <outcome>", CR LF after each.
  const std::string& Text() const { return text_; }

 private:
  void Add(const std::string& action, const std::string& outcome);
  std::string text_;
  bool failed_ = false;
};

}  // namespace qvr
