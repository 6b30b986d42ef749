// The bounds of the Copy Files sequence's waits. An old client or service
// that never goes away must not hold the installer for ever; the numbers are
// generous for a client that is merely slow to save its state.
#pragma once

#include <cstdint>

namespace wizard {

// How long the shutdown request waits for the old client's window to answer;
// a hung client does not answer at all.
inline constexpr std::uint32_t kShutdownAnswerTimeoutMs = 5000;
// How long the old client gets to close its window, from the request on.
inline constexpr std::uint64_t kClientExitBoundMs = 30000;
inline constexpr std::uint32_t kClientPollIntervalMs = 10;
// How long the service manager gets to drop the deleted service; after that
// the extraction decides (a service that still holds its file makes it fail).
inline constexpr std::uint64_t kServiceRemovalBoundMs = 30000;
inline constexpr std::uint32_t kServicePollIntervalMs = 50;
// A refused registration of the service is tried this often, this far apart.
inline constexpr int kServiceCreateTries = 3;
inline constexpr std::uint32_t kServiceCreateRetryMs = 1000;
// How long the service gets to stop before it is deleted: a service marked
// for deletion that never stops could never be registered again.
inline constexpr std::uint64_t kServiceStopBoundMs = 30000;
// The old client's files need a moment after its process has gone.
inline constexpr std::uint32_t kSettleAfterShutdownMs = 5000;

}  // namespace wizard
