// Gandi's LiveDNS API: the record set read first (a PUT would create one
// that is missing, and its TTL is kept), then replaced by one holding the
// address. The personal access token goes as a bearer token; such tokens
// expire, which a refusal says.
#pragma once

#include <cstdint>
#include <string_view>

#include "client/core/apis/api_step.h"

namespace qvr::dyndns::gandi {

inline constexpr std::string_view kHost = "api.gandi.net";
inline constexpr std::string_view kName = "Gandi";

Request FindRecord(std::string_view token, const RecordName& record);
Step ReadFindRecord(const Answer& answer, const RecordName& record, std::string_view address);

// `ttl` is the record set's own (Found::ttl); 0 leaves it out.
Request SetAddress(std::string_view token, const RecordName& record, std::string_view address,
                   std::int64_t ttl);
Verdict ReadSetAddress(const Answer& answer, const RecordName& record);

}  // namespace qvr::dyndns::gandi
