/*
 * Simulates the shell for tests. Each entry point first asks the fault injector, then records and
 * journals the call, and hands the started program to a runner the test supplies, but only when
 * the scripted result means success. CreateShellLink makes one LinkObject that a SimShellLink and
 * the SimPersistFile from QueryPersistFile share. The link's setters fill its LinkData, and Save
 * writes that data into the simulated file system in a length-prefixed format that Parse reads
 * back. COM must be initialised before a link can be created. Every LinkObject holds the
 * live_links_ counter, which it raises while it lives.
 */
#include "platform/sim/sim_shell.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <utility>

#include "platform/sim/broken_test.h"
#include "platform/sim/sim_platform.h"

namespace platform::sim {
namespace {

constexpr std::string_view kLinkMagic = "SIMLNK1\n";

// One COM object behind both interfaces; it lives while either is held.
struct LinkObject {
  // Each object raises the shared counter on construction and lowers it on destruction, so
  // live_link_objects counts the objects still held through either interface. The counter is
  // shared, so it stays valid even if the SimShell goes first.
  explicit LinkObject(std::shared_ptr<int> live) : live_count(std::move(live)) { ++*live_count; }
  ~LinkObject() { --*live_count; }
  // A copy would lower the counter twice.
  LinkObject(const LinkObject&) = delete;
  LinkObject& operator=(const LinkObject&) = delete;

  std::shared_ptr<int> live_count;
  SimShell::LinkData data;
  // The path a Save with remember set last wrote; Save with a null name writes here again.
  std::string current_file;
};

// The file name as the simulated file system spells it: the ANSI code page,
// "?" for what it cannot hold (as WideCharToMultiByte does).
std::string Narrow(SystemInfo& system, const char16_t* wide) {
  // Table of what each byte 0x80..0xFF becomes through the system's AnsiToWide, indexed by byte
  // minus 0x80; a byte whose conversion fails leaves u'\0'.
  std::u16string high(128, u'\0');
  for (int b = 0x80; b <= 0xFF; ++b) {
    const char c = static_cast<char>(b);
    char16_t out[2] = {};
    std::size_t written = 0;
    if (system.AnsiToWide(std::string_view(&c, 1), out, 2, written) == err::kSuccess)
      high[static_cast<std::size_t>(b - 0x80)] = out[0];
  }
  std::string narrow;
  // `wide` must be NUL-terminated. With the simulated Windows-1252 table, U+20AC is found at index
  // 0 and becomes byte 0x80, and U+4E2D is not found and becomes '?'. When two bytes convert to
  // the same character, the lower byte is used.
  for (const char16_t* p = wide; *p != u'\0'; ++p) {
    if (*p < 0x80) {
      narrow += static_cast<char>(*p);
      continue;
    }
    const auto at = high.find(*p);
    narrow += at == std::u16string::npos ? '?' : static_cast<char>(0x80 + at);
  }
  return narrow;
}

// One field as decimal length, colon, raw bytes, newline: "abc" becomes "3:abc\n". The length
// prefix lets a field hold colons and newlines.
void Put(std::string& out, std::string_view field) {
  out += std::to_string(field.size());
  out += ':';
  out += field;
  out += '\n';
}

// Reads one field written by Put and advances `in` past it. The digits must run right up to the
// colon, so "3x:" and an empty length both fail, and the byte after the data must be the newline.
// On failure `in` may be partly consumed; Parse then drops everything.
bool Take(std::string_view& in, std::string& field) {
  const auto colon = in.find(':');
  if (colon == std::string_view::npos) return false;
  std::size_t size = 0;
  auto [end, ec] = std::from_chars(in.data(), in.data() + colon, size);
  if (ec != std::errc() || end != in.data() + colon) return false;
  in.remove_prefix(colon + 1);
  if (in.size() < size + 1 || in[size] != '\n') return false;
  field.assign(in.substr(0, size));
  in.remove_prefix(size + 1);
  return true;
}

class SimShellLink : public ShellLink {
 public:
  SimShellLink(SimPlatform& sim, std::shared_ptr<LinkObject> object)
      : sim_(sim), object_(std::move(object)) {}

  // The path is kept even when it names nothing; an empty path counts as resolved.
  HResult SetPath(std::string_view path) override {
    object_->data.path = path;
    Log("SetPath", path);
    // The shell resolves the target; one it cannot find is kept, with S_FALSE.
    if (path.empty() || sim_.files().FileExists(path) || sim_.files().DirectoryExists(path))
      return hr::kOk;
    return hr::kFalse;
  }
  HResult SetDescription(std::string_view text) override {
    object_->data.description = text;
    Log("SetDescription", text);
    return hr::kOk;
  }
  HResult SetArguments(std::string_view args) override {
    object_->data.arguments = args;
    Log("SetArguments", args);
    return hr::kOk;
  }
  HResult SetIconLocation(std::string_view path, int index) override {
    object_->data.icon_path = path;
    object_->data.icon_index = index;
    // Journaled as "path,index".
    Log("SetIconLocation", std::string(path) + "," + std::to_string(index));
    return hr::kOk;
  }

  // Lets QueryPersistFile give its PersistFile this same LinkObject.
  const std::shared_ptr<LinkObject>& object() const { return object_; }

 private:
  void Log(std::string_view call, std::string_view value) {
    sim_.journal().Add("link." + std::string(call) + " " + std::string(value));
  }

  SimPlatform& sim_;
  std::shared_ptr<LinkObject> object_;
};

class SimPersistFile : public PersistFile {
 public:
  SimPersistFile(SimPlatform& sim, std::shared_ptr<LinkObject> object)
      : sim_(sim), object_(std::move(object)) {}

  // A null name reuses the remembered file; with none remembered the call fails with kInvalidArg.
  // The path is remembered only after a successful write, so a failed save keeps the earlier file.
  HResult Save(const char16_t* name, bool remember) override {
    std::string path;
    if (name != nullptr) {
      path = Narrow(sim_.system(), name);
    } else if (!object_->current_file.empty()) {
      path = object_->current_file;
    } else {
      return hr::kInvalidArg;
    }
    // An injected fault defaults to access denied as an HRESULT, carried through Error and cast
    // back.
    if (Error e = sim_.faults().Check(static_cast<Error>(hr::FromWin32(err::kAccessDenied)),
                                      [&] { return "link.Save " + path; }))
      return static_cast<HResult>(e);
    const std::vector<std::uint8_t> bytes = SimShell::Serialize(object_->data);
    if (Error e = sim_.files().WriteFile(path, bytes)) return hr::FromWin32(e);
    if (remember) object_->current_file = path;
    sim_.journal().Add("link.Save " + path);
    return hr::kOk;
  }

 private:
  SimPlatform& sim_;
  std::shared_ptr<LinkObject> object_;
};

// WinExec's reading of a command line: a quoted program, or up to the first
// blank.
std::pair<std::string, std::string> SplitCommandLine(std::string_view line) {
  // WinExec's split: "\"C:\A B\x.exe\" /q" gives "C:\A B\x.exe" and "/q". An unclosed quote makes
  // the rest of the line the program, with no arguments. "x.exe  /q" gives "x.exe" and "/q",
  // because leading blanks of the arguments are dropped.
  std::size_t end;
  std::string program;
  if (!line.empty() && line.front() == '"') {
    end = line.find('"', 1);
    program = line.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
    end = end == std::string_view::npos ? line.size() : end + 1;
  } else {
    // min turns npos (no blank) into the line's end.
    end = std::min(line.find(' '), line.size());
    program = line.substr(0, end);
  }
  std::string_view rest = line.substr(end);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  return {program, std::string(rest)};
}

}  // namespace

SimShell::SimShell(SimPlatform& sim) : sim_(sim) {}

HResult SimShell::InitializeCom() {
  constexpr auto kOutOfMemory = static_cast<HResult>(0x8007000Eu);
  // The fault check comes before the count, so an injected failure needs no uninitialise.
  if (Error e = sim_.faults().Check(static_cast<Error>(kOutOfMemory),
                                    [] { return "shell.InitializeCom"; }))
    return static_cast<HResult>(e);
  // Every successful call, also the S_FALSE of a repeated one, needs its
  // own uninitialise.
  return com_count_++ == 0 ? hr::kOk : hr::kFalse;
}

void SimShell::UninitializeCom() {
  // Extra uninitialise calls never drive the count below zero.
  if (com_count_ > 0) --com_count_;
}

void SimShell::Run(const std::string& program, const std::string& arguments) {
  // With no runner set, started programs are only recorded.
  if (runner_) runner_(program, arguments);
}

std::intptr_t SimShell::Execute(Handle owner, std::string_view verb, std::string_view file,
                                std::string_view parameters, std::string_view directory,
                                int show) {
  constexpr Error kSeErrAccessDenied = 5;
  // An injected fault returns before the call is recorded. ShellExecute reports success with
  // values above 32, so the default result of 42 runs the program. Lower results are recorded and
  // journaled but start nothing.
  if (Error e = sim_.faults().Check(kSeErrAccessDenied, [&] {
        return "shell.Execute " + std::string(verb) + " " + std::string(file);
      }))
    return static_cast<std::intptr_t>(e);
  executed_.push_back({owner, std::string(verb), std::string(file), std::string(parameters),
                       std::string(directory), show});
  sim_.journal().Add("shell.Execute " + std::string(verb) + " " + std::string(file));
  if (execute_result_ > 32) Run(std::string(file), std::string(parameters));
  return execute_result_;
}

std::uint32_t SimShell::Exec(std::string_view command_line, int show) {
  // WinExec succeeds above 31; the default of 33 runs the program. An injected fault returns
  // before anything is recorded.
  if (Error e = sim_.faults().Check(err::kFileNotFound, [&] {
        return "shell.Exec " + std::string(command_line);
      }))
    return e;
  execs_.push_back({std::string(command_line), show});
  sim_.journal().Add("shell.Exec " + std::string(command_line));
  if (exec_result_ > 31) {
    // WinExec gets program and arguments in one string, so they are split before the runner sees
    // them.
    auto [program, arguments] = SplitCommandLine(command_line);
    Run(program, arguments);
  }
  return exec_result_;
}

DesktopUserStartResult SimShell::StartForDesktopUser(const DesktopUserStart& request) {
  // The desktop shell's side of the start, handed to platform::StartForDesktopUser with the
  // elevation state. The route it reports is recorded below.
  const auto through_desktop_shell = [this](const DesktopUserStart& r) {
    DesktopShellAnswer answer;
    if (!desktop_shell_) {
      answer.result = hr::kFalse;  // FindWindowSW: no desktop window
      return answer;
    }
    // Set before the fault check, so an injected failure still reads as reaching the desktop
    // shell.
    answer.reached = true;
    if (Error e = sim_.faults().Check(static_cast<Error>(hr::kFail),
                                      [&] { return "shell.DesktopExecute " + r.file; })) {
      answer.result = static_cast<HResult>(e);
      return answer;
    }
    desktop_executes_.push_back({r.file, r.verb, r.show});
    sim_.journal().Add("shell.DesktopExecute " + r.verb + " " + r.file);
    answer.result = *desktop_shell_;
    // The program is started with no arguments, on S_OK or on a channel failure that stands for a
    // lost answer.
    if (answer.result == hr::kOk || ShellCallMayHaveRun(answer.result)) Run(r.file, "");
    return answer;
  };
  const DesktopUserStartResult result = platform::StartForDesktopUser(
      request, sim_.sim_security().IsElevated(), through_desktop_shell, *this);
  // Recorded whatever route the start took.
  user_starts_.push_back({request.file, result.route});
  return result;
}

bool SimShell::BrowseForFolder(const FolderBrowseRequest& request, std::string& chosen) {
  // The request is recorded and journaled before an answer is consumed, so even an unanswered
  // browser shows in browse_requests.
  browse_requests_.push_back(request);
  sim_.journal().Add("shell.BrowseForFolder " + request.start_folder);
  if (browse_answers_.empty()) {
    // Nobody scripted this browser: a person would have had to choose, and
    // calling that a Cancel would let a test pass on a path it never meant
    // to take.
    ReportBrokenTest("a folder browser opened on \"" + request.start_folder +
                     "\" that the test did not answer");
    return false;
  }
  std::optional<std::string> answer = std::move(browse_answers_.front());
  browse_answers_.pop_front();
  // A queued cancel returns false and leaves `chosen` untouched.
  if (!answer) return false;
  chosen = std::move(*answer);
  return true;
}

HResult SimShell::CreateShellLink(std::unique_ptr<ShellLink>& out) {
  // Checked in order: COM, the scripted failure, then an injected fault. Each success makes a new
  // LinkObject counted in live_links_.
  if (com_count_ == 0) return hr::kNotInitialized;
  if (!hr::Succeeded(create_link_result_)) return create_link_result_;
  if (Error e = sim_.faults().Check(static_cast<Error>(hr::kClassNotRegistered),
                                    [] { return "shell.CreateShellLink"; }))
    return static_cast<HResult>(e);
  out = std::make_unique<SimShellLink>(sim_, std::make_shared<LinkObject>(live_links_));
  sim_.journal().Add("shell.CreateShellLink");
  return hr::kOk;
}

HResult SimShell::QueryPersistFile(ShellLink& link, std::unique_ptr<PersistFile>& out) {
  // Only links made here carry a LinkObject; any other ShellLink gets kNoInterface.
  auto* sim_link = dynamic_cast<SimShellLink*>(&link);
  if (sim_link == nullptr) return hr::kNoInterface;
  if (!hr::Succeeded(query_persist_result_)) return query_persist_result_;
  if (Error e = sim_.faults().Check(static_cast<Error>(hr::kNoInterface),
                                    [] { return "shell.QueryPersistFile"; }))
    return static_cast<HResult>(e);
  // The same LinkObject, so what the link set is what Save writes, and the object lives while
  // either interface is held.
  out = std::make_unique<SimPersistFile>(sim_, sim_link->object());
  return hr::kOk;
}

std::vector<std::uint8_t> SimShell::Serialize(const LinkData& data) {
  // Magic line, then five fields in fixed order, with the icon index as decimal text. Path "a"
  // with the rest empty and index 0 gives "SIMLNK1\n1:a\n0:\n0:\n0:\n1:0\n".
  std::string text(kLinkMagic);
  Put(text, data.path);
  Put(text, data.description);
  Put(text, data.arguments);
  Put(text, data.icon_path);
  Put(text, std::to_string(data.icon_index));
  return {text.begin(), text.end()};
}

std::optional<SimShell::LinkData> SimShell::Parse(const std::vector<std::uint8_t>& bytes) {
  std::string_view in(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // Wrong magic, a malformed field, trailing bytes or an index that is not wholly an integer all
  // give nullopt. A negative index such as "-1" round-trips.
  if (in.substr(0, kLinkMagic.size()) != kLinkMagic) return std::nullopt;
  in.remove_prefix(kLinkMagic.size());
  LinkData data;
  std::string index;
  if (!Take(in, data.path) || !Take(in, data.description) || !Take(in, data.arguments) ||
      !Take(in, data.icon_path) || !Take(in, index) || !in.empty())
    return std::nullopt;
  auto [end, ec] = std::from_chars(index.data(), index.data() + index.size(), data.icon_index);
  if (ec != std::errc() || end != index.data() + index.size()) return std::nullopt;
  return data;
}

}  // namespace platform::sim
