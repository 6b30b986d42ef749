// A password or a header that carries one: the text is overwritten when the
// owner lets go of it, on every path out of the function that holds it.
// Portable (no system headers), so the update rules can hold one too.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "client/core/wipe.h"

namespace qvr {

class Secret {
 public:
  Secret() = default;
  explicit Secret(std::string text) : text_(std::move(text)) {}
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
  Secret(Secret&& other) noexcept : text_(std::move(other.text_)) { WipeText(other.text_); }
  Secret& operator=(Secret&& other) noexcept {
    if (this != &other) {
      WipeText(text_);
      text_ = std::move(other.text_);
      WipeText(other.text_);
    }
    return *this;
  }
  ~Secret() { WipeText(text_); }

  const std::string& text() const { return text_; }
  // For readers that fill it in place (the settings, the dialog).
  std::string& mutable_text() { return text_; }
  bool empty() const { return text_.empty(); }
  void Clear() { WipeText(text_); }

 private:
  std::string text_;
};

}  // namespace qvr
