/*
 * Simulates the top-level windows of other programs for tests. AddWindow registers a window with a
 * scripted behaviour. FindTopLevel searches the windows newest first, and SendMessageWait records
 * each message and applies that behaviour. A close message starts a countdown in
 * closing_polls_left that each later FindTopLevel call lowers, so the window lingers for a set
 * number of searches before it is erased. A timeout, injected or from a window that never answers,
 * advances the simulated clock by the full timeout.
 */
#include "platform/sim/sim_windows.h"

#include <string>

#include "platform/sim/sim_platform.h"
#include "platform/sim/sim_text.h"

namespace platform::sim {
namespace {
// ERROR_INVALID_WINDOW_HANDLE
constexpr Error kInvalidWindowHandle = 1400;
}  // namespace

SimWindows::SimWindows(SimPlatform& sim) : sim_(sim) {}

Handle SimWindows::FindTopLevel(std::string_view class_name, std::string_view caption) {
  ++find_count_;
  // Each search is one poll for the windows that are on their way out.
  for (auto it = windows_.begin(); it != windows_.end();) {
    Window& w = it->second;
    // A countdown at zero is erased before this search can match it. Example: with
    // polls_before_gone 2, the next two searches still find the window (2→1, 1→0) and the third
    // removes it.
    if (w.closing_polls_left == 0) {
      it = windows_.erase(it);
      continue;
    }
    // Windows that are not closing hold -1 and are left alone.
    if (w.closing_polls_left > 0) --w.closing_polls_left;
    ++it;
  }
  // The most recently created window is the top of the Z order.
  for (auto it = windows_.rbegin(); it != windows_.rend(); ++it)
    if (SameName(it->second.class_name, class_name) && SameName(it->second.caption, caption))
      return it->first;
  return 0;
}

Error SimWindows::SendMessageWait(Handle window, std::uint32_t message, std::uintptr_t wparam,
                                  std::intptr_t lparam, std::uint32_t timeout_ms,
                                  std::intptr_t& result) {
  auto it = windows_.find(window);
  if (it == windows_.end()) return kInvalidWindowHandle;
  Window& w = it->second;
  // The window's thread was busy past the timeout this once.
  if (Error e = sim_.faults().Check(err::kTimeout, [&] {
        return "windows.SendMessage " + w.class_name + " " + std::to_string(message);
      })) {
    sim_.sim_system().Advance(timeout_ms);
    return e;
  }
  sim_.journal().Add("windows.SendMessage " + w.class_name + " " + std::to_string(message));
  // The message is recorded even when the window never answers, so a test can see what a hung
  // program was sent.
  received_[window].push_back({message, wparam, lparam, w.behaviour.answers, timeout_ms});
  if (!w.behaviour.answers) {
    // The sender waited the whole time in vain.
    sim_.sim_system().Advance(timeout_ms);
    return err::kTimeout;
  }
  // Only the first close message starts the countdown, because later ones find closing_polls_left
  // no longer negative. A polls_before_gone of 0 lets the very next search remove the window.
  if (message == w.behaviour.close_message && message != 0 && w.closing_polls_left < 0 &&
      w.behaviour.polls_before_gone != WindowBehaviour::kNever)
    w.closing_polls_left = w.behaviour.polls_before_gone;
  result = w.behaviour.result;
  return err::kSuccess;
}

Handle SimWindows::AddWindow(std::string_view class_name, std::string_view caption,
                             const WindowBehaviour& behaviour) {
  // Handles only increase, so the map's order is the creation order that FindTopLevel's reverse
  // walk treats as the Z order.
  const Handle h = ++next_handle_;
  windows_[h] = Window{std::string(class_name), std::string(caption), behaviour, -1, {}};
  return h;
}

// The messages the window received stay in received_ after it closes.
void SimWindows::Close(Handle window) { windows_.erase(window); }

void SimWindows::SetImage(Handle window, std::string path) {
  const auto it = windows_.find(window);
  if (it != windows_.end()) it->second.image = std::move(path);
}

std::vector<std::string> SimWindows::Images() const {
  std::vector<std::string> images;
  for (const auto& [h, w] : windows_)
    if (!w.image.empty()) images.push_back(w.image);
  return images;
}

std::vector<ReceivedMessage> SimWindows::Received(Handle window) const {
  auto it = received_.find(window);
  return it == received_.end() ? std::vector<ReceivedMessage>{} : it->second;
}

}  // namespace platform::sim
