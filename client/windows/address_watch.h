// Signals an event when the computer's addresses change (a new network, a
// new lease), through the IP helper's change notification. iphlpapi.dll is
// not a known DLL: it is loaded from the system folder at run time.
#pragma once

#include "platform/win32/windows_api.h"

#include <memory>

#include "platform/win32/owned.h"
#include "client/windows/system_library.h"

namespace qvr {

class AddressWatch {
 public:
  AddressWatch();
  ~AddressWatch();  // cancels the notification
  AddressWatch(const AddressWatch&) = delete;
  AddressWatch& operator=(const AddressWatch&) = delete;

  // Signalled on a change while watching; null when the system cannot
  // notify (then nothing is watched and nothing is lost but promptness).
  HANDLE event() const { return pending_ ? event_.Get() : nullptr; }
  // After the event: asks for the next change.
  void Rearm();

 private:
  using NotifyFn = DWORD(WINAPI*)(PHANDLE, LPOVERLAPPED);
  using CancelFn = BOOL(WINAPI*)(LPOVERLAPPED);

  void Arm();

  UniqueModule iphlpapi_;
  NotifyFn notify_ = nullptr;
  CancelFn cancel_ = nullptr;
  platform::win32::UniqueHandle event_;
  // The system writes into it until the request ends, so it lives apart
  // from this object and is given up, not freed, when a request cannot be
  // seen to end.
  std::unique_ptr<OVERLAPPED> overlapped_;
  bool pending_ = false;
};

}  // namespace qvr
