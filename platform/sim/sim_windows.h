// Simulated top-level windows of other programs: a class and a caption for
// FindTopLevel, and a scripted answer to messages (close after a number of
// window searches, never close, never answer).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace platform::sim {

class SimPlatform;

struct WindowBehaviour {
  static constexpr int kNever = -1;
  // The message that makes the window close; 0 = none does.
  std::uint32_t close_message = 0;
  // Window searches (FindTopLevel calls of any window) that still find the
  // window after it received close_message; kNever keeps it forever.
  int polls_before_gone = 0;
  // A hung program: sends time out and the window never processes them.
  bool answers = true;
  std::intptr_t result = 0;  // what the window procedure returns
};

struct ReceivedMessage {
  std::uint32_t message = 0;
  std::uintptr_t wparam = 0;
  std::intptr_t lparam = 0;
  bool answered = false;
  std::uint32_t timeout_ms = 0;  // how long the sender was prepared to wait
};

class SimWindows : public WindowSystem {
 public:
  explicit SimWindows(SimPlatform& sim);

  Handle FindTopLevel(std::string_view class_name, std::string_view caption) override;
  Error SendMessageWait(Handle window, std::uint32_t message, std::uintptr_t wparam,
                        std::intptr_t lparam, std::uint32_t timeout_ms,
                        std::intptr_t& result) override;

  // --- set-up and inspection for tests
  Handle AddWindow(std::string_view class_name, std::string_view caption,
                   const WindowBehaviour& behaviour = {});
  // The window closes now (its program exits on its own).
  void Close(Handle window);
  // The program that owns the window runs from `path`: the file is in use
  // until the window has gone.
  void SetImage(Handle window, std::string path);
  std::vector<std::string> Images() const;
  bool Exists(Handle window) const { return windows_.count(window) != 0; }
  // Messages sent to a window, also after it closed; empty for an unknown one.
  std::vector<ReceivedMessage> Received(Handle window) const;
  int find_count() const { return find_count_; }

 private:
  struct Window {
    std::string class_name;
    std::string caption;
    WindowBehaviour behaviour;
    int closing_polls_left = -1;  // -1: not closing
    std::string image;
  };

  SimPlatform& sim_;
  std::map<Handle, Window> windows_;  // in creation order: handles increase
  std::map<Handle, std::vector<ReceivedMessage>> received_;
  Handle next_handle_ = 0x10000;
  int find_count_ = 0;
};

}  // namespace platform::sim
