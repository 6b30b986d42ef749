#include "client/windows/address_watch.h"

namespace qvr {
namespace {

// Windows cancels at once; this only bounds a stop if it does not.
constexpr DWORD kCancelWaitMs = 500;

bool Ended(OVERLAPPED& o) { return HasOverlappedIoCompleted(&o); }

}  // namespace

AddressWatch::AddressWatch()
    : iphlpapi_(LoadSystemLibrary("iphlpapi.dll")),
      event_(::CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      overlapped_(new OVERLAPPED{}) {
  if (iphlpapi_) {
    notify_ = Export<NotifyFn>(iphlpapi_.Get(), "NotifyAddrChange");
    cancel_ = Export<CancelFn>(iphlpapi_.Get(), "CancelIPChangeNotify");
  }
  Arm();
}

AddressWatch::~AddressWatch() {
  if (!pending_) return;
  const bool cancelled = cancel_(overlapped_.get()) != FALSE;
  if (cancelled && !Ended(*overlapped_)) ::WaitForSingleObject(event_.Get(), kCancelWaitMs);
  if (Ended(*overlapped_)) return;
  // Still in the system's hands (Wine never ends it, and refuses the
  // cancel): the block and the library stay for the rest of the process,
  // which is one small block per loop.
  (void)overlapped_.release();
  (void)iphlpapi_.Release();
}

void AddressWatch::Arm() {
  pending_ = false;
  if (!notify_ || !cancel_ || !event_) return;
  ::ResetEvent(event_.Get());
  *overlapped_ = OVERLAPPED{};
  overlapped_->hEvent = event_.Get();
  // The handle it returns belongs to the IP helper: never closed here.
  HANDLE device = nullptr;
  pending_ = notify_(&device, overlapped_.get()) == ERROR_IO_PENDING;
}

void AddressWatch::Rearm() {
  if (pending_ && !Ended(*overlapped_)) {
    // Signalled with the request still open: not a change. Unsignalled
    // again, so that the loop does not spin on it.
    ::ResetEvent(event_.Get());
    return;
  }
  Arm();
}

}  // namespace qvr
