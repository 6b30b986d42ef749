// Things a contract test needs from outside the interface under test: a
// window of another program, a program to start, a person answering the
// folder browser. Each has one implementation for the simulation
// (helpers_sim.cpp) and one for Windows (helpers_win32.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/types.h"
#include "tests/contract/contract_env.h"

namespace contract {

// A top-level window; gone with the object at the latest.
class TestWindow {
 public:
  virtual ~TestWindow() = default;
  virtual platform::Handle handle() const = 0;
};

// Answers messages from WM_USER up with `answer` and destroys itself on
// `close_message` (as the client does on its shutdown message).
std::unique_ptr<TestWindow> MakeAnsweringWindow(Env& env, const std::string& class_name,
                                                const std::string& caption,
                                                std::uint32_t close_message,
                                                std::intptr_t answer);
// Its program never answers: the thread that owns it does not take messages.
std::unique_ptr<TestWindow> MakeHungWindow(Env& env, const std::string& class_name,
                                           const std::string& caption);

// Full path of the helper program (tests/contract/service_program.cpp):
// "-marker PATH" writes PATH and exits; "-service" runs as a service that
// answers stop. On the simulation the shell and service manager act for it.
std::string HelperProgram(Env& env);

// Another program holds the file open and shares it with nobody (a running
// old client, say) until the object goes. The file must exist.
class HeldFile {
 public:
  virtual ~HeldFile() = default;
};
std::unique_ptr<HeldFile> HoldFile(Env& env, const std::string& path);

// Someone answers the next folder browser: OK on the folder it opened on, or
// Cancel. Keep the object until the browser has returned.
class BrowseAnswer {
 public:
  virtual ~BrowseAnswer() = default;
};
std::unique_ptr<BrowseAnswer> AnswerNextBrowse(Env& env, bool accept,
                                               const std::string& start_folder);

// Someone answers the next message box of this thread: a press of the
// button with this id, or Esc (kEscapeKey). Keep the object until the box has
// returned.
inline constexpr int kEscapeKey = -1;
class BoxAnswer {
 public:
  virtual ~BoxAnswer() = default;
};
std::unique_ptr<BoxAnswer> AnswerNextBox(Env& env, int button);

}  // namespace contract
