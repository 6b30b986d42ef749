/*
 * Simulation side of the contract helpers. Each helper casts the Env's platform to the simulated
 * platform and seeds or queues what the simulation should do, instead of starting real windows or
 * programs. Windows are added to the simulated window list with a scripted behaviour and closed
 * again when their object goes. A held file is marked in use for the object's lifetime. Browse and
 * box answers are queued on the shell and UI before the call that consumes them, so the returned
 * answer objects carry no state.
 */
#include <string>

#include "platform/sim/sim_platform.h"
#include "tests/contract/helpers.h"

namespace contract {
namespace {

// Only valid when the contract run uses the simulated platform; the static_cast checks nothing.
platform::sim::SimPlatform& Sim(Env& env) {
  return static_cast<platform::sim::SimPlatform&>(env.platform());
}

class SimTestWindow : public TestWindow {
 public:
  SimTestWindow(platform::sim::SimWindows& windows, platform::Handle h)
      : windows_(windows), handle_(h) {}
  ~SimTestWindow() override { windows_.Close(handle_); }
  platform::Handle handle() const override { return handle_; }

 private:
  platform::sim::SimWindows& windows_;
  platform::Handle handle_;
};

// Strips one pair of surrounding double quotes, so "C:\T\m.txt" in quotes becomes C:\T\m.txt. Text
// shorter than two characters, or quoted on one side only, comes back unchanged.
std::string Unquoted(std::string text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
    text = text.substr(1, text.size() - 2);
  return text;
}

}  // namespace

std::unique_ptr<TestWindow> MakeAnsweringWindow(Env& env, const std::string& class_name,
                                                const std::string& caption,
                                                std::uint32_t close_message,
                                                std::intptr_t answer) {
  platform::sim::WindowBehaviour behaviour;
  behaviour.close_message = close_message;
  behaviour.result = answer;
  auto& windows = Sim(env).sim_windows();
  return std::make_unique<SimTestWindow>(windows,
                                         windows.AddWindow(class_name, caption, behaviour));
}

std::unique_ptr<TestWindow> MakeHungWindow(Env& env, const std::string& class_name,
                                           const std::string& caption) {
  platform::sim::WindowBehaviour behaviour;
  behaviour.answers = false;
  auto& windows = Sim(env).sim_windows();
  return std::make_unique<SimTestWindow>(windows,
                                         windows.AddWindow(class_name, caption, behaviour));
}

std::string HelperProgram(Env& env) {
  const std::string program = "C:\\Tests\\qvr_test_service.exe";
  auto& sim = Sim(env);
  // Seeding the file makes the program path exist in the simulated file system, as a shell start
  // of it expects.
  sim.sim_files().SeedFile(program, std::string_view("MZ"));
  // The helper's "-marker PATH" mode, acted out by the simulated shell.
  sim.sim_shell().set_program_runner([&sim, program](const std::string& started,
                                                     const std::string& arguments) {
    const std::string marker = "-marker ";
    // rfind from position 0 matches only a prefix. For arguments -marker "C:\T\m.txt" the text
    // after the 8-character prefix is unquoted and seeded with the content ran. Another program,
    // or any other argument string, leaves no trace.
    if (started != program || arguments.rfind(marker, 0) != 0) return;
    sim.sim_files().SeedFile(Unquoted(arguments.substr(marker.size())),
                             std::string_view("ran"));
  });
  return program;
}

namespace {
class SimHeldFile : public HeldFile {
 public:
  SimHeldFile(platform::sim::SimFiles& files, std::string path)
      : files_(files), path_(std::move(path)) {
    // The file is in use from construction to destruction, as the Windows helper's exclusive
    // handle keeps it.
    files_.SetInUse(path_, true);
  }
  ~SimHeldFile() override { files_.SetInUse(path_, false); }

 private:
  platform::sim::SimFiles& files_;
  std::string path_;
};
}  // namespace

std::unique_ptr<HeldFile> HoldFile(Env& env, const std::string& path) {
  return std::make_unique<SimHeldFile>(Sim(env).sim_files(), path);
}

std::unique_ptr<BrowseAnswer> AnswerNextBrowse(Env& env, bool accept,
                                               const std::string& start_folder) {
  auto& shell = Sim(env).sim_shell();
  if (accept) {
    shell.QueueBrowseFolder(start_folder);
  } else {
    shell.QueueBrowseCancel();
  }
  return std::make_unique<BrowseAnswer>();
}

std::unique_ptr<BoxAnswer> AnswerNextBox(Env& env, int button) {
  auto& ui = Sim(env).sim_ui();
  if (button == kEscapeKey) {
    ui.QueueEscape();
  } else {
    ui.QueueAnswer(button);
  }
  return std::make_unique<BoxAnswer>();
}

}  // namespace contract
