#include "client/uninstall/copy_exit_code.h"

#include <windows.h>

#include <cstdint>
#include <cstdlib>

#include "client/contract.h"
#include "common/command_line.h"

namespace qvr {

using platform::win32::UniqueHandle;

bool MakeExitCodePipe(UniqueHandle& read, UniqueHandle& write) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE raw_read = nullptr;
  HANDLE raw_write = nullptr;
  if (!::CreatePipe(&raw_read, &raw_write, &inherit, 0)) return false;
  read.Reset(raw_read);
  write.Reset(raw_write);
  return ::SetHandleInformation(read.Get(), HANDLE_FLAG_INHERIT, 0) != FALSE;
}

int AwaitExitCode(HANDLE read) {
  std::int32_t code = 0;
  DWORD got = 0;
  // Blocks until the copy writes or its end closes (ERROR_BROKEN_PIPE).
  if (!::ReadFile(read, &code, sizeof code, &got, nullptr) || got != sizeof code) {
    return kNoExitCode;
  }
  return code;
}

void SendExitCode(int argc, char** argv, int code) {
  const char* text = common::ValueAfter(argc, argv, kExitCodePipeSwitch);
  if (!text) return;
  const auto number = static_cast<std::uintptr_t>(std::strtoull(text, nullptr, 10));
  HANDLE given = reinterpret_cast<HANDLE>(number);
  // Inherited, and this copy's to close; a number that names no pipe is
  // left alone.
  if (given == nullptr || ::GetFileType(given) != FILE_TYPE_PIPE) return;
  UniqueHandle pipe(given);
  const std::int32_t value = code;
  DWORD written = 0;
  (void)::WriteFile(pipe.Get(), &value, sizeof value, &written, nullptr);
}

}  // namespace qvr
