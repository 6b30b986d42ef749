/*
 * Keeps, for each provider object it has seen, the monotonic times of the requests sent to it that
 * still fall inside the window. Room counts those times against requests_per_cycle, and WaitBefore
 * spaces the next request after the newest one by request_gap_ms. Sent must be called after each
 * request so that both see it. Providers are matched by address, so callers must pass the same
 * Provider object each time.
 */
#include "client/core/provider_pacing.h"

#include <utility>

namespace qvr::dyndns {

const ProviderPacing::Sends* ProviderPacing::Find(const Provider& provider) const {
  for (const Sends& sends : sends_) {
    if (sends.provider == &provider) return &sends;
  }
  return nullptr;
}

unsigned ProviderPacing::Room(const Provider& provider, std::uint64_t now) const {
  if (provider.requests_per_cycle == 0) return kUnbounded;
  const Sends* sends = Find(provider);
  unsigned recent = 0;
  if (sends != nullptr) {
    for (std::uint64_t when : sends->times) {
      // A send counts while now is before when + kWindowMs: one at 1000 still counts at 60999 and
      // no longer counts at 61000.
      if (now < when + kWindowMs) ++recent;
    }
  }
  return recent >= provider.requests_per_cycle ? 0 : provider.requests_per_cycle - recent;
}

std::uint64_t ProviderPacing::WaitBefore(const Provider& provider, std::uint64_t now) const {
  const Sends* sends = Find(provider);
  if (provider.request_gap_ms == 0 || sends == nullptr || sends->times.empty()) return 0;
  // times.back() is the newest send, because Sent appends the current time last; a gap of 1000
  // after a send at 5000, asked at 5400, gives 600.
  const std::uint64_t free_at = sends->times.back() + provider.request_gap_ms;
  return now >= free_at ? 0 : free_at - now;
}

void ProviderPacing::Sent(const Provider& provider, std::uint64_t now) {
  Sends* sends = nullptr;
  for (Sends& entry : sends_) {
    if (entry.provider == &provider) sends = &entry;
  }
  if (sends == nullptr) {
    sends_.push_back(Sends{&provider, {}});
    sends = &sends_.back();
  }
  // Only what still counts is kept: the list stays as short as the bound.
  std::vector<std::uint64_t> kept;
  // Dropping sends that have left the window here keeps Room and WaitBefore from scanning times
  // that no longer matter.
  for (std::uint64_t when : sends->times) {
    if (now < when + kWindowMs) kept.push_back(when);
  }
  kept.push_back(now);
  sends->times = std::move(kept);
}

}  // namespace qvr::dyndns
