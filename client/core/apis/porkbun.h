// Porkbun's API: the record read by domain, type and sub-name, then edited
// by the same, the API key and secret key in the JSON body. The read comes
// first because an edit to the address the record already holds is
// refused, and an address the record holds is not sent again.
#pragma once

#include <cstdint>
#include <string_view>

#include "client/core/apis/api_step.h"

namespace qvr::dyndns::porkbun {

inline constexpr std::string_view kHost = "api.porkbun.com";
inline constexpr std::string_view kName = "Porkbun";
// Porkbun's least TTL, and the one it sets where none is given.
inline constexpr std::int64_t kMinTtl = 600;

struct Keys {
  std::string_view api_key;     // "pk1_..."
  std::string_view secret_key;  // "sk1_..."
};

Request FindRecord(const Keys& keys, const RecordName& record);
Step ReadFindRecord(const Answer& answer, const RecordName& record, std::string_view address);

// `ttl` is the record's own (Found::ttl), raised to kMinTtl, so that the
// edit changes the address alone.
Request SetAddress(const Keys& keys, const RecordName& record, std::string_view address,
                   std::int64_t ttl);
Verdict ReadSetAddress(const Answer& answer);

}  // namespace qvr::dyndns::porkbun
