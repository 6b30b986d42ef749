// Every answer reader of the JSON APIs behind one signature, so that the
// rules all of them share (and the fuzzing) run over each in turn.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "client/core/apis/cloudflare.h"
#include "client/core/apis/digitalocean.h"
#include "client/core/apis/gandi.h"
#include "client/core/apis/hetzner.h"
#include "client/core/apis/linode.h"
#include "client/core/apis/porkbun.h"

namespace qvr::dyndns::testing {

inline const RecordName kHome{"example.com", "home.example.com", Family::kIPv4};
inline const RecordName kHome6{"example.com", "home.example.com", Family::kIPv6};
inline constexpr const char* kNewV4 = "203.0.113.7";
inline constexpr const char* kNewV6 = "2001:db8:5::7";

// A reader's result as a step: a write's verdict never proceeds.
inline Step AsStep(Verdict verdict) {
  Step step;
  step.verdict = std::move(verdict);
  return step;
}

struct NamedReader {
  std::string name;  // "Cloudflare: find zone"
  std::function<Step(const Answer&)> read;
};

// Each reader, for the IPv4 record and the address kNewV4.
inline std::vector<NamedReader> AllReaders() {
  return {
      {"Cloudflare: find zone", [](const Answer& a) { return cloudflare::ReadFindZone(a, "example.com"); }},
      {"Cloudflare: find record",
       [](const Answer& a) { return cloudflare::ReadFindRecord(a, kHome, "z1", kNewV4); }},
      {"Cloudflare: set address",
       [](const Answer& a) { return AsStep(cloudflare::ReadSetAddress(a, kHome)); }},
      {"Porkbun: find record", [](const Answer& a) { return porkbun::ReadFindRecord(a, kHome, kNewV4); }},
      {"Porkbun: set address", [](const Answer& a) { return AsStep(porkbun::ReadSetAddress(a)); }},
      {"Gandi: find record", [](const Answer& a) { return gandi::ReadFindRecord(a, kHome, kNewV4); }},
      {"Gandi: set address", [](const Answer& a) { return AsStep(gandi::ReadSetAddress(a, kHome)); }},
      {"DigitalOcean: find record",
       [](const Answer& a) { return digitalocean::ReadFindRecord(a, kHome, kNewV4); }},
      {"DigitalOcean: set address",
       [](const Answer& a) { return AsStep(digitalocean::ReadSetAddress(a, kHome)); }},
      {"Hetzner: find record", [](const Answer& a) { return hetzner::ReadFindRecord(a, kHome, kNewV4); }},
      {"Hetzner: set address", [](const Answer& a) { return AsStep(hetzner::ReadSetAddress(a, kHome)); }},
      {"Linode: find domain", [](const Answer& a) { return linode::ReadFindDomain(a, "example.com"); }},
      {"Linode: find record",
       [](const Answer& a) { return linode::ReadFindRecord(a, kHome, kNewV4, 1); }},
      {"Linode: set address", [](const Answer& a) { return AsStep(linode::ReadSetAddress(a, kHome)); }},
  };
}

}  // namespace qvr::dyndns::testing
