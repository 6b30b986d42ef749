// The test-only operations on the simulated Windows: its own state, read and
// changed with the same rules and faults as its other calls.
#include "tests/support/test_operations.h"

#include "platform/sim/sim_platform.h"

namespace test_ops {
namespace {

// Precondition: `p` must really be a SimPlatform, because the static_cast does no check. Every
// operation below that needs the simulation's own state goes through it.
platform::sim::SimPlatform& Sim(platform::Platform& p) {
  return static_cast<platform::sim::SimPlatform&>(p);
}

}  // namespace

platform::Error ReadFile(platform::Platform& p, std::string_view path,
                         std::vector<std::uint8_t>& bytes) {
  // Platform has no whole-file read, so this reads the simulated file system directly.
  return Sim(p).sim_files().ReadFile(path, bytes);
}

// This operation and QueryAccess exist on Platform itself, so they go through p.files() just as
// the program's own calls do.
platform::Error RemoveDirectory(platform::Platform& p, std::string_view path) {
  return p.files().RemoveDirectory(path);
}

platform::Error QueryAccess(platform::Platform& p, std::string_view path,
                            platform::FolderAccess& access) {
  return p.files().QueryAccess(path, access);
}

platform::Error DeleteTree(platform::Platform& p, platform::Handle parent, std::string_view path) {
  // Platform has no tree delete, so this goes to the simulated registry directly.
  return Sim(p).sim_registry().DeleteTree(parent, path);
}

platform::HResult ReadShellLink(platform::Platform& p, std::string_view file, LinkFields& fields) {
  namespace hr = platform::hr;
  // This is refused before anything is read when the simulated shell has no COM on it, matching
  // the header's rule that COM must be initialised first.
  if (!Sim(p).sim_shell().com_initialized()) return hr::kNotInitialized;
  std::vector<std::uint8_t> bytes;
  // A Win32 read error is turned into an HRESULT, so a missing link file reports its file error,
  // not kFail.
  if (platform::Error e = Sim(p).sim_files().ReadFile(file, bytes)) return hr::FromWin32(e);
  const auto data = platform::sim::SimShell::Parse(bytes);
  // Bytes that SimShell::Parse rejects give the generic failure rather than any Win32 code.
  if (!data) return hr::kFail;
  fields = LinkFields{data->path, data->description, data->arguments, data->icon_path,
                      data->icon_index};
  return hr::kOk;
}

}  // namespace test_ops
