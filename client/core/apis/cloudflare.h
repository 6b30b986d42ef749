// Cloudflare's API: the zone's id from its name (or the Zone ID the user
// pasted), the record's id by type and full name, then a PATCH of the
// record's content alone, so that its proxy flag and TTL stay as the user
// set them. Every request carries the API token as a bearer token.
#pragma once

#include <string_view>

#include "client/core/apis/api_step.h"

namespace qvr::dyndns::cloudflare {

inline constexpr std::string_view kHost = "api.cloudflare.com";
inline constexpr std::string_view kName = "Cloudflare";

// The zone by its name; the token needs Zone Read for it.
Request FindZone(std::string_view token, std::string_view zone);
Step ReadFindZone(const Answer& answer, std::string_view zone);

// The record of the family's type and the full name; kUnchanged when it
// already holds `address`.
Request FindRecord(std::string_view token, std::string_view zone_id, const RecordName& record);
Step ReadFindRecord(const Answer& answer, const RecordName& record, std::string_view zone_id,
                    std::string_view address);

Request SetAddress(std::string_view token, std::string_view zone_id, std::string_view record_id,
                   std::string_view address);
Verdict ReadSetAddress(const Answer& answer, const RecordName& record);

}  // namespace qvr::dyndns::cloudflare
