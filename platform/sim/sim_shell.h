// The simulated shell: COM initialisation of the thread, programs started
// (recorded, with a hook through which a test may act as the program), a
// desktop shell that an elevated process may ask to start them, the
// folder browser answering from a queue a test fills, and shell link objects
// that save into the simulated file system (in the format below, which tests
// read back).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace platform::sim {

class SimPlatform;

struct ExecuteCall {
  Handle owner = 0;
  std::string verb, file, parameters, directory;
  int show = 0;
};
struct ExecCall {
  std::string command_line;
  int show = 0;
};
// A file the desktop's shell was asked to start (IShellDispatch2::ShellExecute).
struct DesktopExecuteCall {
  std::string file, verb;
  int show = 0;
};
// One StartForDesktopUser: what, and which way it went.
struct DesktopUserStartRecord {
  std::string file;
  StartRoute route = StartRoute::kNotElevated;
};

class SimShell : public Shell {
 public:
  // Called for every program the shell starts: the program (a path, quotes
  // removed) and its arguments.
  using ProgramRunner = std::function<void(const std::string& program, const std::string& arguments)>;

  explicit SimShell(SimPlatform& sim);

  HResult InitializeCom() override;
  void UninitializeCom() override;
  std::intptr_t Execute(Handle owner, std::string_view verb, std::string_view file,
                        std::string_view parameters, std::string_view directory,
                        int show) override;
  std::uint32_t Exec(std::string_view command_line, int show) override;
  // Asks the desktop's shell when the process is elevated
  // (SimSecurity::IsElevated).
  DesktopUserStartResult StartForDesktopUser(const DesktopUserStart& request) override;
  bool BrowseForFolder(const FolderBrowseRequest& request, std::string& chosen) override;
  HResult CreateShellLink(std::unique_ptr<ShellLink>& out) override;
  HResult QueryPersistFile(ShellLink& link, std::unique_ptr<PersistFile>& out) override;

  // --- set-up and inspection for tests
  bool com_initialized() const { return com_count_ > 0; }
  void set_execute_result(std::intptr_t value) { execute_result_ = value; }
  void set_exec_result(std::uint32_t value) { exec_result_ = value; }
  void set_program_runner(ProgramRunner runner) { runner_ = std::move(runner); }
  const std::vector<ExecuteCall>& executed() const { return executed_; }
  const std::vector<ExecCall>& execs() const { return execs_; }
  // The logged-on user's desktop shell: nullopt when there is none to reach
  // (a service session, no desktop window), else what its ShellExecute
  // answers. None unless set, unlike an interactive Windows or Wine: what a
  // test of an elevated run starts then goes through Exec and Execute. With S_OK it starts the file; a
  // failure of the COM channel (ShellCallMayHaveRun) stands for an answer
  // lost after the shell had started it; any other answer starts nothing.
  void set_desktop_shell(std::optional<HResult> execute_answer) { desktop_shell_ = execute_answer; }
  const std::vector<DesktopExecuteCall>& desktop_executes() const { return desktop_executes_; }
  const std::vector<DesktopUserStartRecord>& desktop_user_starts() const { return user_starts_; }
  // The user's next answers in the folder browser, in order. A browser that
  // opens with no answer queued is a broken test (broken_test.h): it is
  // reported and returns as cancelled.
  void QueueBrowseFolder(std::string folder) { browse_answers_.emplace_back(std::move(folder)); }
  void QueueBrowseCancel() { browse_answers_.emplace_back(std::nullopt); }
  const std::vector<FolderBrowseRequest>& browse_requests() const { return browse_requests_; }
  // Failures the shell link object reports (kOk = none).
  void set_create_link_result(HResult hr) { create_link_result_ = hr; }
  void set_query_persist_result(HResult hr) { query_persist_result_ = hr; }
  int live_link_objects() const { return live_links_ ? *live_links_ : 0; }

  // The file format the simulated links use, for tests that read one back.
  struct LinkData {
    std::string path, description, arguments, icon_path;
    int icon_index = 0;
  };
  static std::vector<std::uint8_t> Serialize(const LinkData& data);
  static std::optional<LinkData> Parse(const std::vector<std::uint8_t>& bytes);

 private:
  void Run(const std::string& program, const std::string& arguments);

  SimPlatform& sim_;
  int com_count_ = 0;
  std::intptr_t execute_result_ = 42;
  std::uint32_t exec_result_ = 33;
  ProgramRunner runner_;
  std::vector<ExecuteCall> executed_;
  std::vector<ExecCall> execs_;
  std::optional<HResult> desktop_shell_;
  std::vector<DesktopExecuteCall> desktop_executes_;
  std::vector<DesktopUserStartRecord> user_starts_;
  std::deque<std::optional<std::string>> browse_answers_;
  std::vector<FolderBrowseRequest> browse_requests_;
  HResult create_link_result_ = hr::kOk;
  HResult query_persist_result_ = hr::kOk;
  std::shared_ptr<int> live_links_ = std::make_shared<int>(0);
};

}  // namespace platform::sim
