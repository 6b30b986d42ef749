// Asking another program's window to close, and waiting within a bound until
// it has: what the installer does to an older client before it replaces its
// program, and the client's uninstaller before it removes it.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "platform/poll_pacer.h"

namespace platform {

struct WindowCloseBounds {
  // How long the request waits for the window to answer.
  std::uint32_t answer_timeout_ms = 0;
  // How long the window gets to go, counted from the request on.
  std::uint64_t exit_bound_ms = 0;
  std::uint32_t poll_ms = 0;
};

enum class WindowCloseResult {
  kClosed,
  kNoAnswer,   // the request was not answered, and it did not go within the bound
  kDidNotExit, // it answered, yet did not go within the bound
};

// Sends `message` with both parameters 0, then asks `gone` every poll until
// it holds or the exit bound has passed. A program that is hung does not
// answer the request; it is given the rest of the bound all the same.
template <class Gone>
WindowCloseResult CloseWindowWithin(WindowSystem& windows, PollPacer& pacer, Handle window,
                                    std::uint32_t message, const WindowCloseBounds& bounds,
                                    Gone gone) {
  const std::uint64_t start = pacer.Now();
  std::intptr_t answer = 0;
  const Error sent =
      windows.SendMessageWait(window, message, 0, 0, bounds.answer_timeout_ms, answer);
  const std::uint64_t spent = pacer.Now() - start;
  const std::uint64_t left = spent < bounds.exit_bound_ms ? bounds.exit_bound_ms - spent : 0;
  if (PollUntil(pacer, left, bounds.poll_ms, gone)) return WindowCloseResult::kClosed;
  return sent == err::kSuccess ? WindowCloseResult::kDidNotExit : WindowCloseResult::kNoAnswer;
}

}  // namespace platform
