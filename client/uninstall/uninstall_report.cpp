/*
 * Builds the report one line at a time. Both Failed overloads set failed_, which AnyFailed
 * returns; Failed("X", 5) adds "X: failed (error 5)".
 */
#include "client/uninstall/uninstall_report.h"

namespace qvr {

void UninstallReport::Add(const std::string& action, const std::string& outcome) {
  text_ += action + ": " + outcome + "\r\n";
}

void UninstallReport::Failed(const std::string& action, unsigned long error) {
  Failed(action, "error " + std::to_string(error));
}

void UninstallReport::Failed(const std::string& action, const std::string& why) {
  failed_ = true;
  Add(action, "failed (" + why + ")");
}

}  // namespace qvr
