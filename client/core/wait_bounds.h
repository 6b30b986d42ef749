// How long the installer and the client's own uninstaller wait for an old
// client to go, side by side. A client or service that never goes away must
// not hold either of them for ever; both allow the same time for the client
// to answer the shutdown request.
//
// Why they differ: the installer cannot replace a program that still runs,
// so giving up costs the whole upgrade (nothing is changed and the user is
// asked to try again); it waits generously for a client that is merely slow
// to save its state, and polls often because it keeps its window painted
// between polls. The uninstaller goes on without a client that will not go,
// lists that step as failed and leaves the rest for the next start of
// Windows, so it waits a third as long and has no window to keep painted.
#pragma once

#include <cstdint>

namespace qvr {

// The installer's upgrade (the Copy Files page).
namespace installer_waits {
// How long the shutdown request waits for the old client's window to
// answer; a hung client does not answer at all.
inline constexpr std::uint32_t kShutdownAnswerTimeoutMs = 5000;
// How long the old client gets to close its window, from the request on.
inline constexpr std::uint64_t kClientExitBoundMs = 30000;
inline constexpr std::uint32_t kClientPollIntervalMs = 10;
// How long the service gets to stop before it is deleted: a service marked
// for deletion that never stops could never be registered again.
inline constexpr std::uint64_t kServiceStopBoundMs = 30000;
// How long the service manager gets to drop the deleted service; after that
// the extraction decides (a service that still holds its file makes it
// fail). The same bound serves a registration refused because the old one
// is still on its way out.
inline constexpr std::uint64_t kServiceRemovalBoundMs = 30000;
inline constexpr std::uint32_t kServicePollIntervalMs = 50;
// Any other refusal of the registration is tried this often, this far apart.
inline constexpr int kServiceCreateTries = 3;
inline constexpr std::uint32_t kServiceCreateRetryMs = 1000;
// The old client's files need a moment after its process has gone.
inline constexpr std::uint32_t kSettleAfterShutdownMs = 5000;
}  // namespace installer_waits

// The client's uninstaller (QVR20.exe -uninstall).
namespace uninstall_waits {
inline constexpr std::uint32_t kShutdownAnswerTimeoutMs = installer_waits::kShutdownAnswerTimeoutMs;
// As the installer's, counted from the shutdown request on.
inline constexpr std::uint32_t kClientExitBoundMs = 10000;
inline constexpr std::uint32_t kServiceStopBoundMs = 10000;
inline constexpr std::uint32_t kPollIntervalMs = 100;
}  // namespace uninstall_waits

}  // namespace qvr
