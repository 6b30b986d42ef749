// A provider's rate limit kept across every account that uses it: two
// accounts at one provider are one client to it. Counts the requests sent
// to each provider over the last minute against its most requests per cycle
// (a cycle may come every minute), and spaces them by its least gap.
// Milliseconds of a monotonic clock.
#pragma once

#include <cstdint>
#include <vector>

#include "client/core/providers.h"

namespace qvr::dyndns {

class ProviderPacing {
 public:
  // The window the per-cycle bound counts over.
  static constexpr std::uint64_t kWindowMs = 60 * 1000;

  // The requests the provider may still get at `now`: 0 when its bound is
  // used up; kUnbounded for a provider without one.
  static constexpr unsigned kUnbounded = ~0u;
  unsigned Room(const Provider& provider, std::uint64_t now) const;
  // How long to wait at `now` before the next request to the provider.
  std::uint64_t WaitBefore(const Provider& provider, std::uint64_t now) const;
  // A request went to the provider at `now`.
  void Sent(const Provider& provider, std::uint64_t now);

 private:
  struct Sends {
    const Provider* provider;
    std::vector<std::uint64_t> times;  // within the window, oldest first
  };
  const Sends* Find(const Provider& provider) const;
  std::vector<Sends> sends_;
};

}  // namespace qvr::dyndns
