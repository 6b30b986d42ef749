// Holds a file open, shared with nobody, until told to let go: another
// program that keeps an installed file busy.
//   qvr_test_file_holder PATH READY_EVENT RELEASE_EVENT
// Opens PATH, signals READY_EVENT, waits for RELEASE_EVENT (one minute at
// most) and exits 0; any other exit code says which step failed.
#include "platform/win32/owned.h"

int main(int argc, char** argv) {
  using platform::win32::UniqueHandle;
  if (argc != 4) return 2;
  UniqueHandle file(::CreateFileA(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return 3;
  UniqueHandle ready(::OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[2]));
  UniqueHandle release(::OpenEventA(SYNCHRONIZE, FALSE, argv[3]));
  if (!ready || !release) return 4;
  if (!::SetEvent(ready.Get())) return 5;
  return ::WaitForSingleObject(release.Get(), 60000) == WAIT_OBJECT_0 ? 0 : 6;
}
