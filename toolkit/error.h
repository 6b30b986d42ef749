// The base of the toolkit's errors: a message, shared between copies so that
// copying an error in flight cannot fail. Not std::runtime_error, whose
// message type brings a second, reference-counted string implementation
// (and with it the library's random-device code) into every program.
#pragma once

#include <exception>
#include <memory>
#include <string>

namespace toolkit {

class Error : public std::exception {
 public:
  explicit Error(const std::string& message)
      : message_(std::make_shared<const std::string>(message)) {}
  const char* what() const noexcept override { return message_->c_str(); }

 private:
  std::shared_ptr<const std::string> message_;
};

}  // namespace toolkit
